/*
 * Serves search records from one static array, reusing freed ones first through a list threaded
 * along freeLink and only then advancing a counter into untouched ones. Resetting rewinds both
 * without visiting the records, so a pointer kept across a reset may name a record that is handed
 * out again.
 */
#include "ai/SearchPool.h"

namespace
{

SearchNode gSearchRecords[SEARCH_POOL_SIZE];
int gSearchNextUnused = 0;
SearchNode* gSearchFreeList = nullptr;

} // namespace

SearchNode* searchNodeAlloc()
{
    SearchNode* node = gSearchFreeList;
    if (node != nullptr)
    {
        gSearchFreeList = node->freeLink;
    }
    else if (gSearchNextUnused < SEARCH_POOL_SIZE - 1)
    {
        node = &gSearchRecords[gSearchNextUnused++];
    }
    else
    {
        return nullptr;
    }
    *node = SearchNode();
    return node;
}

void searchNodeFree(SearchNode* node)
{
    // The record must be in use: freed twice in a row, it would link to itself.
    node->freeLink = gSearchFreeList;
    gSearchFreeList = node;
}

void resetSearchPool()
{
    gSearchNextUnused = 0;
    gSearchFreeList = nullptr;
}

int32_t searchPoolIndex(const SearchNode* node)
{
    if (node == nullptr || node < gSearchRecords || node >= gSearchRecords + SEARCH_POOL_SIZE)
    {
        return -1;
    }
    return static_cast<int32_t>(node - gSearchRecords);
}

SearchNode* searchPoolRecord(int32_t index)
{
    return index >= 0 && index < SEARCH_POOL_SIZE ? &gSearchRecords[index] : nullptr;
}
