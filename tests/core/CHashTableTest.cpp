#include "core/CHashTable.h"

#include "core/Crc32.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{

uint32_t identityHash(uintptr_t key) { return static_cast<uint32_t>(key); }

std::vector<int> walk(CHashTable& table)
{
    std::vector<int> values;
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
    EXPECT_EQ(table.find(&b), &b);
    EXPECT_EQ(table.remove(&a), &a);
    EXPECT_EQ(table.find(&a), nullptr);
}
