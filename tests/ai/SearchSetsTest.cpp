/*
 * Checks the two balanced trees a search keeps its records in: the open set, ordered by f and then
 * key, and the set of all nodes, found by key. The links live in the records themselves, so one
 * record can be in both, and each insert or remove returns the new root.
 */
#include "ai/SearchSets.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

// The vector never grows after construction, so pointers into it stay valid while trees link its
// elements.
struct Records
{
    explicit Records(int count) : nodes(count) {}
    std::vector<SearchNode> nodes;
};

// Takes the least record out until the set is empty; the records in the order taken.
std::vector<SearchNode*> drain(SearchNode* root)
{
    std::vector<SearchNode*> order;
    while (root != nullptr)
    {
        SearchNode* least = openSetLeast(root);
        order.push_back(least);
        root = openSetRemove(root, least);
    }
    return order;
}

TEST(SearchSets, OpenSetGivesTheLeastFThenKeyThenFirstInserted)
{
    // f, key of each record, inserted in this order.
    const struct
    {
        float f;
        int32_t key;
    } records[] = {{5.0f, 3}, {2.0f, 9}, {5.0f, 1}, {2.0f, 4}, {7.0f, 0},
                   {5.0f, 1}, {1.0f, 8}, {5.0f, 1}, {2.0f, 4}};
    Records pool(9);
    SearchNode* root = nullptr;
    for (int i = 0; i < 9; ++i)
    {
        pool.nodes[i].f = records[i].f;
        pool.nodes[i].key = records[i].key;
        root = openSetInsert(root, &pool.nodes[i]);
    }
    // With f 2, records 3 and 8 share key 4 and come out as inserted, before record 1 with key 9.
    const int expected[] = {6, 3, 8, 1, 2, 5, 7, 0, 4};
    const std::vector<SearchNode*> order = drain(root);
    ASSERT_EQ(order.size(), 9u);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(order[i], &pool.nodes[expected[i]]) << i;
    }
}

TEST(SearchSets, StayBalancedAndFindWhatTheyHold)
{
    constexpr int COUNT = 1000;
    Records pool(COUNT);
    SearchNode* open = nullptr;
    SearchNode* all = nullptr;
    for (int i = 0; i < COUNT; ++i)
    {
        pool.nodes[i].key = (i * 7919) % COUNT; // every key once, out of order
        // Only 50 values for 1000 records, so 20 share each f and the key has to decide.
        pool.nodes[i].f = static_cast<float>((i * 31) % 50);
        open = openSetInsert(open, &pool.nodes[i]);
        all = nodeSetInsert(all, &pool.nodes[i]);
    }
    EXPECT_LE(open->setLinks[0].height, 15); // 1.44 log2(1000)
    EXPECT_LE(all->setLinks[1].height, 15);
    for (int i = 0; i < COUNT; i += 3) // records leave the open set from anywhere in it
    {
        open = openSetRemove(open, &pool.nodes[i]);
    }
    const std::vector<SearchNode*> order = drain(open);
    // Indices 0, 3, ... 999 were removed: 334 records, leaving 666.
    ASSERT_EQ(order.size(), static_cast<size_t>(COUNT - (COUNT + 2) / 3));
    for (size_t i = 1; i < order.size(); ++i)
    {
        const bool ordered = order[i - 1]->f < order[i]->f ||
                             (order[i - 1]->f == order[i]->f && order[i - 1]->key < order[i]->key);
        EXPECT_TRUE(ordered) << i;
    }
    for (int i = 0; i < COUNT; ++i)
    {
        // Leaving the open set must not disturb a record's links in the other.
        ASSERT_EQ(nodeSetFind(all, pool.nodes[i].key), &pool.nodes[i]);
    }
    EXPECT_EQ(nodeSetFind(all, COUNT), nullptr);
    EXPECT_EQ(nodeSetFind(nullptr, 0), nullptr);
}

} // namespace
