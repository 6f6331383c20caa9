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
