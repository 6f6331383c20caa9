#pragma once

#include "ai/SearchPool.h"

// The two ordered sets of a search, balanced binary trees whose links live in the records, so no
// operation allocates. A set is its root record, null when empty; every change returns the new
// root.

// Records not yet expanded, by f, then by key; a record equal to one present goes after it.
SearchNode* openSetInsert(SearchNode* root, SearchNode* node);
// Takes that very record out (it must be in the set).
SearchNode* openSetRemove(SearchNode* root, SearchNode* node);
SearchNode* openSetLeast(SearchNode* root);

// Every record of a search, by key.
SearchNode* nodeSetInsert(SearchNode* root, SearchNode* node);
SearchNode* nodeSetFind(SearchNode* root, int32_t key);

// Files the successors of an expanded record. A key not yet on the tree goes in through add; a
// successor whose key is there is freed for the record there, to which improve may give the
// expanded record as a cheaper parent. The slot then names that record, so that a later
// propagation through the expanded record never walks a freed one. all is the node set, which
// add may change.
template <typename Add, typename Improve>
void mergeSuccessors(SearchNode* current, SearchNode* const& all, Add add, Improve improve)
{
    for (int i = 0; i < current->successorCount; ++i)
    {
        SearchNode* successor = current->successors[i];
        SearchNode* existing = nodeSetFind(all, successor->key);
        if (existing == nullptr)
        {
            add(successor);
            continue;
        }
        if (successor->g < existing->g)
        {
            improve(existing);
        }
        searchNodeFree(successor);
        current->successors[i] = existing;
    }
}
