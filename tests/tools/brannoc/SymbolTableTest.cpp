/*
 * Checks a hash table of named entries: which bucket a name falls in, how names sharing a bucket
 * stay apart, and in what order a walk visits them. Inserting a name and giving it a value are
 * separate steps. An entry can therefore exist without a value.
 */
#include "tools/brannoc/SymbolTable.h"

#include "tools/brannoc/CompileRecords.h"

#include <gtest/gtest.h>

namespace
{

TEST(SymbolTable, HashesOnTheFirstAndFifthCharacter)
{
    // a, ab and abx share bucket 42 because they have no fifth character, while abcde and abcdz
    // part there. $label0 and $label1 differ in the seventh alone, so they collide.
    const struct
    {
        const char* name;
        uint32_t bucket;
    } cases[] = {
        {"start", 94}, {"main", 6},    {"a", 42},     {"ab", 42},
        {"abx", 42},   {"abcde", 103}, {"abcdz", 34}, {"$label0", symtabHash("$label1")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(symtabHash(c.name), c.bucket);
    }
}

TEST(SymbolTable, FindsEachNameOfASharedChain)
{
    SymbolTable<StateRecord> table;
    const char* const names[] = {"a", "ab", "abx", "abcdefgh", "abcdefgh1234"};
    int32_t address = 0;
    for (const char* name : names)
    {
        symtabInsert(table, name, 0);
        auto record = std::make_unique<StateRecord>();
        record->address = address++;
        EXPECT_TRUE(symtabSet(table, name, 0, std::move(record)));
    }
    EXPECT_EQ(symtabHash("abcdefgh"), symtabHash("abcdefgh1234"));
    address = 0;
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        ASSERT_NE(symtabGet(table, name, 0), nullptr);
        EXPECT_EQ(symtabGet(table, name, 0)->address, address++);
    }
    EXPECT_FALSE(symtabContains(table, "abc", 0));
    EXPECT_FALSE(symtabContains(table, "a", 1));
    // A set on a name that was not inserted fails and adds no entry, so the count stays at 5.
    EXPECT_FALSE(symtabSet(table, "abc", 0, std::make_unique<StateRecord>()));
    EXPECT_EQ(symtabCount(table), 5);
}

TEST(SymbolTable, FindsTheNewestOfANameAndWalksBucketsInOrder)
{
    SymbolTable<StateRecord> table;
    for (const char* name : {"start", "main", "a", "main"})
    {
        symtabInsert(table, name, 0);
    }
    symtabSet(table, "main", 0, std::make_unique<StateRecord>());
    std::string walk;
    symtabForEach(table, [&](SymbolEntry<StateRecord>& entry, StateRecord* value)
                  { walk += entry.name + (value != nullptr ? "* " : " "); });
    // Buckets come in ascending order (6, 42, 94), the newest entry first within one.
    EXPECT_EQ(walk, "main* main a start ");
    symtabClear(table);
    EXPECT_EQ(symtabCount(table), 0);
    EXPECT_FALSE(symtabContains(table, "main", 0));
}

} // namespace
