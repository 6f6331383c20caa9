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
    node->freeLink = gSearchFreeList;
    gSearchFreeList = node;
}

void resetSearchPool()
{
    gSearchNextUnused = 0;
    gSearchFreeList = nullptr;
}
