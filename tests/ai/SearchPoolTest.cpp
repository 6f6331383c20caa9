/*
 * Checks the shared pool of search records: how many it gives out, and how freed ones return.
 */
#include "ai/SearchPool.h"

#include <gtest/gtest.h>
#include <set>

namespace
{

TEST(SearchPool, HoldsOneRecordFewerThanItsSize)
{
    for (int round = 0; round < 2; ++round) // a reset gives every record back
    {
        resetSearchPool();
        // A set, so a record given out twice would show as a smaller size.
        std::set<SearchNode*> taken;
        for (int i = 0; i < SEARCH_POOL_SIZE - 1; ++i)
        {
            SearchNode* node = searchNodeAlloc();
            ASSERT_NE(node, nullptr) << i;
            taken.insert(node);
        }
        EXPECT_EQ(taken.size(), 1499u);
        EXPECT_EQ(searchNodeAlloc(), nullptr);
    }
    // The pool outlives the test, so it is handed on full.
    resetSearchPool();
}

TEST(SearchPool, ReusesFreedRecordsCleared)
{
    resetSearchPool();
    SearchNode* first = searchNodeAlloc();
    SearchNode* second = searchNodeAlloc();
    first->successorCount = 4;
    first->parent = second;
    first->g = 12.0f;
    searchNodeFree(first);
    searchNodeFree(second);
    EXPECT_EQ(searchNodeAlloc(), second); // the free list gives the last freed first
    SearchNode* again = searchNodeAlloc();
    ASSERT_EQ(again, first);
    EXPECT_EQ(again->successorCount, -1);
    EXPECT_EQ(again->parent, nullptr);
    EXPECT_EQ(again->g, 0.0f);
    // Both records are taken again, so the next must be a different one.
    EXPECT_NE(searchNodeAlloc(), second);
    resetSearchPool();
}

} // namespace
