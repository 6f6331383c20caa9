/*
 * Checks the crc32 functions, the untyped CHashTable and the typed CHashTableOf through their
 * visible results. The walking tests use a known hash and four buckets, so the exact order of
 * values can be compared. A walk's position lives inside the table, so walks, inserts, removals
 * and clear all act on one shared cursor. Ownership is checked by counting blocks on the heap
 * named "Hash Table" before, during and after a table's life.
 */
#include "core/CHashTable.h"

#include "core/CNamedHeap.h"
#include "core/Crc32.h"

#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace
{

// With four buckets, keys 1 and 5 fall into bucket 1, keys 2 and 6 into bucket 2 and key 3 into
// bucket 3.
uint32_t identityHash(uintptr_t key) { return static_cast<uint32_t>(key); }

std::vector<int> walk(CHashTable& table)
{
    std::vector<int> values;
    // Null marks the end, so a stored null value would cut the walk short.
    for (void* v = table.first(); v != nullptr; v = table.next())
    {
        values.push_back(*static_cast<int*>(v));
    }
    return values;
}

} // namespace

TEST(Crc32, GivesTheKnownAnswers)
{
    EXPECT_EQ(crc32("", 0), 0u);
    EXPECT_EQ(crc32("abc", -1), 0u);
    EXPECT_EQ(crc32("123456789", 9), 0xFC891918u);
    EXPECT_EQ(crc32String("abc"), 0x648CBB73u);
    EXPECT_EQ(crc32Int(1), 0xE496B833u);

    const CHashTable strings(CHashTable::BORROWED_STRING, 256);
    const CHashTable integers(CHashTable::INTEGER, 256);
    // The bucket is the hash reduced to the table size: 0x648CBB73 ends in 0x73, which is 115, and
    // 0xE496B833 ends in 0x33, which is 51.
    EXPECT_EQ(strings.bucketOf("abc"), 115u);
    EXPECT_EQ(integers.bucketOf(1), 51u);
}

TEST(CHashTable, EmptyTableFindsNothing)
{
    CHashTable table(CHashTable::COPIED_STRING, 16);
    EXPECT_EQ(table.first(), nullptr);
    EXPECT_EQ(table.find("x"), nullptr);
    EXPECT_EQ(table.remove("x"), nullptr);
    table.clear();
    EXPECT_EQ(table.count(), 0u);
}

TEST(CHashTable, StringKeysMatchExactly)
{
    int tank = 1, jeep = 2;
    CHashTable table(CHashTable::COPIED_STRING, 16);
    EXPECT_TRUE(table.insert(&tank, "Tank"));
    EXPECT_TRUE(table.insert(&jeep, "tank"));
    // The refused insert must leave the first value in place; the lookup of "Tank" below still
    // gives tank, not jeep.
    EXPECT_FALSE(table.insert(&jeep, "Tank"));
    EXPECT_EQ(table.count(), 2u);
    EXPECT_EQ(table.find("Tank"), &tank);
    EXPECT_EQ(table.find("tank"), &jeep);
    EXPECT_EQ(table.find("TANK"), nullptr);
    EXPECT_EQ(table.remove("Tank"), &tank);
    EXPECT_EQ(table.find("Tank"), nullptr);
    EXPECT_EQ(table.count(), 1u);
}

TEST(CHashTable, CopiedKeysSurviveTheCallersBufferBorrowedOnesDoNot)
{
    int value = 1;
    char name[] = "alpha";
    CHashTable copied(CHashTable::COPIED_STRING, 1);
    CHashTable borrowed(CHashTable::BORROWED_STRING, 1);
    copied.insert(&value, name);
    borrowed.insert(&value, name);
    // Both words have five letters, so the new one fits the array and only the text behind the
    // borrowed pointer changes.
    std::strcpy(name, "omega");
    EXPECT_EQ(copied.find("alpha"), &value);
    EXPECT_EQ(copied.find("omega"), nullptr);
    EXPECT_EQ(borrowed.find("alpha"), nullptr);
    EXPECT_EQ(borrowed.find("omega"), &value); // one bucket: the old hash's bucket is the same
}

TEST(CHashTable, WalksBucketsInOrderAndEachChainNewestFirst)
{
    int values[] = {0, 1, 2, 3, 4, 5, 6};
    CHashTable table(CHashTable::INTEGER, 4, identityHash);
    for (int key : {1, 5, 2, 6, 3})
    {
        table.insert(&values[key], key);
    }
    // Each insert goes to the head of its chain: bucket 1 holds 5 then 1, bucket 2 holds 6 then 2,
    // bucket 3 holds 3.
    EXPECT_EQ(walk(table), (std::vector<int>{5, 1, 6, 2, 3}));

    std::vector<int> chain;
    for (void* v = table.firstInBucket(2); v != nullptr; v = table.nextInBucket())
    {
        chain.push_back(*static_cast<int*>(v));
    }
    EXPECT_EQ(chain, (std::vector<int>{6, 2}));
    EXPECT_EQ(table.firstInBucket(0), nullptr);
    EXPECT_EQ(table.nextInBucket(), nullptr);
}

TEST(CHashTable, InsertAndRemoveMoveTheCursor)
{
    int values[] = {0, 1, 2, 3, 4, 5, 6};
    CHashTable table(CHashTable::INTEGER, 4, identityHash);
    for (int key : {1, 2, 3})
    {
        table.insert(&values[key], key);
    }
    // A walk that inserts goes on from the new entry.
    EXPECT_EQ(*static_cast<int*>(table.first()), 1);
    // Key 6 lands at the head of bucket 2, ahead of 2, and takes the cursor; the next step
    // therefore gives 2.
    table.insert(&values[6], 6);
    EXPECT_EQ(*static_cast<int*>(table.next()), 2);
    // A present key changes nothing, the cursor included.
    EXPECT_FALSE(table.insert(&values[5], 2));
    EXPECT_EQ(*static_cast<int*>(table.next()), 3);
    // A removal restarts the walk at bucket 0.
    EXPECT_EQ(table.remove(3), &values[3]);
    EXPECT_EQ(*static_cast<int*>(table.next()), 1);
    // Clearing frees everything; walks start again.
    table.clear();
    EXPECT_EQ(table.nextInBucket(), nullptr);
    EXPECT_EQ(table.next(), nullptr);
    EXPECT_EQ(table.first(), nullptr);
    EXPECT_EQ(table.count(), 0u);
}

TEST(CHashTable, KeylessSetsCompareTheValueItself)
{
    int a = 1, b = 2;
    CHashTable table(CHashTable::KEYLESS | CHashTable::OWNS_VALUES, 8);
    EXPECT_TRUE(table.insert(&a, &a));
    EXPECT_FALSE(table.insert(&a, &a));
    EXPECT_TRUE(table.insert(&b, &b));
    // The untyped table gives back the very pointer it was handed, even with OWNS_VALUES; copies
    // appear in the CHashTableOf tests.
    EXPECT_EQ(table.find(&b), &b);
    EXPECT_EQ(table.remove(&a), &a);
    EXPECT_EQ(table.find(&a), nullptr);
}

namespace
{

struct Point
{
    float x, z;
};

// Searches the global heap list by name and throws if nothing matches, so a test stops with an
// error instead of counting on the wrong heap.
const CNamedHeap& hashTableHeap()
{
    for (const CNamedHeap* heap : *gHeapList)
    {
        if (std::strcmp(heap->name(), "Hash Table") == 0)
        {
            return *heap;
        }
    }
    throw std::logic_error("no \"Hash Table\" heap");
}

// The cell of a point on a 4-cell strip, as the keyless users hash their values.
uint32_t cellOf(uintptr_t key)
{
    // The fraction is dropped, so x 1.0 gives cell 1. x must stay above -1, because a lower float
    // has no uint32_t value.
    return static_cast<uint32_t>(reinterpret_cast<const Point*>(key)->x);
}

} // namespace

TEST(CHashTableOf, OwnedValuesAreCopiesOnTheHashTableHeap)
{
    const uint32_t blocksBefore = hashTableHeap().blockCount();
    {
        CHashTableOf<Point> table(CHashTable::INTEGER | CHashTable::OWNS_VALUES, 16);
        Point point{1.0f, 2.0f};
        EXPECT_TRUE(table.insert(&point, 7));
        point.x = 5.0f;
        EXPECT_TRUE(table.insert(&point, 8));
        EXPECT_FALSE(table.insert(&point, 8));
        // Two values accepted, two blocks: the refused duplicate leaves no block behind.
        EXPECT_EQ(hashTableHeap().blockCount(), blocksBefore + 2);
        ASSERT_NE(table.find(7), nullptr);
        EXPECT_NE(table.find(7), &point);
        EXPECT_FLOAT_EQ(table.find(7)->x, 1.0f);
        table.remove(8);
        EXPECT_EQ(table.find(8), nullptr);
        EXPECT_EQ(hashTableHeap().blockCount(), blocksBefore + 1);
    }
    EXPECT_EQ(hashTableHeap().blockCount(), blocksBefore);
}

TEST(CHashTableOf, KeylessCopiesAreWalkedByBucket)
{
    CHashTableOf<Point> table(CHashTable::KEYLESS | CHashTable::OWNS_VALUES, 4, cellOf);
    const Point points[] = {{1.0f, 0.0f}, {2.0f, 0.0f}, {1.0f, 9.0f}};
    for (const Point& point : points)
    {
        EXPECT_TRUE(table.insert(&point, &point));
    }
    EXPECT_EQ(table.find(&points[0]), nullptr); // the table holds copies, not these values
    std::vector<float> zs;
    for (Point* p = table.firstInBucket(1); p != nullptr; p = table.nextInBucket())
    {
        zs.push_back(p->z);
    }
    // Points 0 and 2 both have x 1 and share bucket 1; the later one, with z 9, comes first.
    EXPECT_EQ(zs, (std::vector<float>{9.0f, 0.0f}));

    CHashTableOf<Point> borrowed(CHashTable::INTEGER, 4);
    EXPECT_TRUE(borrowed.insert(&points[1], 1));
    EXPECT_EQ(borrowed.find(1), &points[1]);
}
