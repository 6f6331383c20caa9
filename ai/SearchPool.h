#pragma once

#include <cstdint>

struct SearchNode;

// A record's place in one of the two ordered sets of a search.
struct SearchSetLinks
{
    int32_t height = 0; // of the subtree below the record, 1 for a leaf
    SearchNode* left = nullptr;
    SearchNode* right = nullptr;
};

// One record of the path searches: a mesh node or a 16-unit grid point on the path tree.
struct SearchNode
{
    static constexpr int MAX_SUCCESSORS = 9;

    int32_t x = 0; // grid point (grid search only)
    int32_t z = 0;
    int32_t successorCount = -1; // -1 until expanded
    int32_t key = 0;             // mesh node index, or z * 100000 + x for a grid point
    int32_t onRoad = 0;
    int32_t secondKind = 0;
    float f = 0.0f;    // total estimate
    float g = 0.0f;    // cost of the path to the node
    float step = 0.0f; // grid search: cost of entering the node from its parent
    float h = 0.0f;    // heuristic, computed once
    SearchNode* parent = nullptr;
    SearchNode* successors[MAX_SUCCESSORS] = {};
    SearchNode* freeLink = nullptr;
    SearchSetLinks setLinks[2]; // open set, node set
};

// The one pool every search takes its records from: SEARCH_POOL_SIZE records, of which one fewer
// can be in use at a time. Taking never allocates.
constexpr int SEARCH_POOL_SIZE = 1500;

// A cleared record from the free list, else the next never-used one; null when the pool is spent.
SearchNode* searchNodeAlloc();
void searchNodeFree(SearchNode* node);
// Empties the pool at once; every record taken is given back.
void resetSearchPool();

// A record's place in the pool, -1 for none or a record outside it; and back, null for an index
// that names no record.
int32_t searchPoolIndex(const SearchNode* node);
SearchNode* searchPoolRecord(int32_t index);
