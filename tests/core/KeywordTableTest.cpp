/*
 * Checks how keyword tables hash and find words, step a cursor from keyword to keyword, and read
 * the value behind one. nextKeyword and readString both move the same cursor, so a test that mixes
 * them has to call them in the order of the text. Two tests feed generated texts to plain
 * reference routines, which state the rules the slow way, and demand equal answers. The random
 * seeds are fixed, so a failing text comes up again on the next run.
 */
#include "core/KeywordTable.h"

#include "core/CRecordCursor.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{

// The row with the null keyword ends the table, and its code is what nextKeyword gives when the
// data runs out. "a" and "Entity_Data" both hash to bucket 194, so finding each of them needs a
// bucket that can hold more than one entry.
const KeywordEntry BLOCK_KEYWORDS[] = {
    {"}", 1}, {"{", 2},     {"Block", 3}, {"Name", 4}, {"Count", 5}, {"Entity_Data", 107},
    {"a", 6}, {nullptr, 0},
};
const KeywordTable gBlockTable(BLOCK_KEYWORDS);

// The cursor points into the caller's string, so the string must outlive it; a temporary must not
// be passed here. The size is given explicitly, so zero bytes inside the text stay part of the
// record.
CRecordCursor cursorOver(const std::string& text)
{
    return CRecordCursor(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Collects codes up to and including the default code, which marks the end of the data. No keyword
// in the table may therefore use that code.
std::vector<int32_t> codesOf(const std::string& text)
{
    CRecordCursor cursor = cursorOver(text);
    std::vector<int32_t> codes;
    for (;;)
    {
        codes.push_back(gBlockTable.nextKeyword(cursor));
        // The size limit ends the loop if a broken search never reports the end.
        if (codes.back() == gBlockTable.defaultCode() || codes.size() > 20)
        {
            return codes;
        }
    }
}

} // namespace

// Null and the empty string share bucket 0. The \xe9 row covers a byte that is negative where char
// is signed and must still give a bucket in range.
TEST(KeywordTable, HashesWithoutRegardToCase)
{
    const struct
    {
        const char* text;
        uint8_t bucket;
    } cases[] = {
        {nullptr, 0}, {"", 0},          {"a", 194},       {"A", 194},           {"}", 250},
        {"{", 246},   {"Max_Ammo", 62}, {"MAX_AMMO", 62}, {"Entity_Data", 194}, {"\xe9", 211},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text == nullptr ? "null" : c.text);
        EXPECT_EQ(KeywordTable::hash(c.text), c.bucket);
    }
}

TEST(KeywordTable, FindsWholeWordsInAnyCaseAndTheLaterOfTwoEqualKeywords)
{
    // "Burst" and "burst" are the same keyword without regard to case, so "BURST" has to give 5,
    // not 3. "NextBurst" is there for the near misses: "Next" is only its start and "NextBurstX"
    // runs past it.
    const KeywordEntry entries[] = {
        {"Burst", 3}, {"NextBurst", 4}, {"Max_Ammo", 0x53}, {"burst", 5}, {nullptr, 27},
    };
    const KeywordTable table(entries);
    EXPECT_EQ(table.defaultCode(), 27);

    const struct
    {
        // find compares the word as it stands, so "Max_Ammo:" is a miss; dropping the colon is
        // left to nextKeyword.
        const char* text;
        int32_t code; // -1: not found
    } cases[] = {
        {"max_ammo", 0x53}, {"MAX_AMMO", 0x53}, {"Max_Ammo:", -1}, {"BURST", 5},
        {"Next", -1},       {"NextBurstX", -1}, {"}", -1},         {"", -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The result starts at a known entry, so that a failed search can be seen to leave it
        // alone.
        const KeywordEntry* untouched = &entries[0];
        const KeywordEntry* entry = untouched;
        EXPECT_EQ(table.find(c.text, entry), c.code >= 0);
        EXPECT_EQ(c.code >= 0 ? entry->code : -1, c.code);
        if (c.code < 0)
        {
            EXPECT_EQ(entry, untouched);
        }
    }
}

// The less obvious rows: "NAME::" loses one colon and is then the unknown word "NAME:", so three
// names give two codes. In "5}" and "Block{" the brace is part of an unknown word and is skipped
// with it. A comment with nothing but blanks after its slashes also swallows the following line,
// so "//\nName\nCount" gives only Count. A single slash starts no comment.
TEST(KeywordTable, NextKeywordSkipsUnknownWordsCommentsAndOneColon)
{
    const struct
    {
        std::string text;
        std::vector<int32_t> codes;
    } cases[] = {
        {"", {0}},
        {"   \r\n\t", {0}},
        {"Block { Name x Count 5 }", {3, 2, 4, 5, 1, 0}},
        {"name: NAME:: Name", {4, 4, 0}},
        {"Count 5}", {5, 0}},
        {"Block{ x }", {1, 0}},
        {"// a comment\nName", {4, 0}},
        {"//\nName\nCount", {5, 0}},
        {"//   \nName\nCount", {5, 0}},
        {"/Name Name", {4, 0}},
        {"Name\r\nCount\r\n", {4, 5, 0}},
        {"Entity_Data a", {107, 6, 0}},
        {std::string(300, 'x') + " Name", {4, 0}},
        {std::string("Name\0Count", 10), {4, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(codesOf(c.text), c.codes);
    }
}

TEST(KeywordTable, NextKeywordStopsInsideTheRecord)
{
    const std::string text = "Name Count";
    // The record ends after "Name C": the rest must stay unread.
    CRecordCursor cursor(reinterpret_cast<const uint8_t*>(text.data()), 6);
    EXPECT_EQ(gBlockTable.nextKeyword(cursor), 4);
    // The cut word "C" is no keyword, so the search runs out and gives the default code, with the
    // cursor exactly on the end of the record.
    EXPECT_EQ(gBlockTable.nextKeyword(cursor), 0);
    EXPECT_EQ(cursor.position, cursor.end);
}

// nextCode shows where readString leaves the cursor. An unclosed quoted value ends before a brace,
// and "5}" gives its brace back, so in both cases the next keyword is 1. Control characters inside
// quotes are dropped. "(x)" starts no value: the result is empty and the cursor stays put, and
// nextKeyword then skips it as an unknown word.
TEST(KeywordTable, ReadStringTakesQuotedAndBareValues)
{
    const struct
    {
        std::string text;
        std::string value;
        int32_t nextCode;
    } cases[] = {
        {"\"a  b\"  }", "a  b", 1},
        {"\"cut } Name", "cut ", 1},
        {"\"tab\there\r\nx\" Name", "tabherex", 4},
        {"\"open to the end", "open to the end", 0},
        {"5}", "5", 1},
        {"-3.5 Name", "-3.5", 4},
        {"(x) Name", "", 4},
        {"", "", 0},
        {"word\nCount", "word", 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        CRecordCursor cursor = cursorOver(c.text);
        // A leftover text shows that the value is replaced even when nothing is read.
        std::string value = "stale";
        KeywordTable::readString(cursor, value);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(gBlockTable.nextKeyword(cursor), c.nextCode);
    }
}

namespace
{
// readString's rule taken a character at a time: the value and where the cursor is left.
std::pair<std::string, size_t> valueByCharacter(const std::string& text)
{
    // Blanks are the space and the codes 9 to 13, tab to carriage return.
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    size_t at = 0;
    while (at < text.size() && text[at] != 0 && blank(text[at]))
    {
        ++at;
    }
    std::string value;
    if (at == text.size() || text[at] == 0)
    {
        return {value, at};
    }
    if (text[at] == '"')
    {
        for (++at; at < text.size(); ++at)
        {
            const auto c = static_cast<unsigned char>(text[at]);
            if (c == 0 || c == '"')
            {
                // The closing quote is consumed, and so is a zero byte that ends the value in its
                // place.
                return {value, at + 1};
            }
            if (c == '}')
            {
                // The brace is not consumed, so the enclosing block can still be closed by the
                // next keyword search.
                return {value, at};
            }
            // Control characters and 127 are left out. Since c is unsigned, bytes from 128 up pass
            // this test and are kept.
            if (c >= 32 && c != 127)
            {
                value += static_cast<char>(c);
            }
        }
        return {value, at};
    }
    const char first = text[at];
    // A bare value has to start with a letter, a digit or a minus sign; otherwise nothing is
    // consumed.
    if (!std::isalnum(static_cast<unsigned char>(first)) && first != '-')
    {
        return {value, at};
    }
    for (; at < text.size() && text[at] != 0 && !blank(text[at]); ++at)
    {
        value += text[at];
    }
    // Only one brace is handed back: "x}" gives "x" with the cursor on the brace, and "x}}" gives
    // "x}". The value holds at least its accepted first character, so back() has something to
    // read.
    if (value.back() == '}')
    {
        value.pop_back();
        --at;
    }
    return {value, at};
}
} // namespace

// Over generated values, quoted and bare, with control characters, high bytes, zero bytes,
// braces and ends of the data anywhere, the value and the place after it are as a character by
// character reading gives them.
TEST(KeywordTable, ReadStringAgreesWithAReadingByCharacter)
{
    // The zero byte needs the counted constructor, because the literal "\0" would convert to an
    // empty string.
    const std::string pieces[] = {"\"",   "a b",  "\t",   "\r\n", "}", "{",    "x}",
                                  "\x7f", "\x80", "\xC9", "-2.5", "(", "Name", std::string(1, '\0'),
                                  "\x1f", "  ",   "\"\""};
    // The generator's sequence is set by the standard, and plain remainders are used instead of a
    // distribution, whose results differ between libraries.
    std::mt19937 random(20261228);
    for (int round = 0; round < 3000; ++round)
    {
        std::string text;
        const int count = static_cast<int>(random() % 7);
        for (int i = 0; i < count; ++i)
        {
            text += pieces[random() % std::size(pieces)];
        }
        SCOPED_TRACE(testing::PrintToString(text));
        const auto [value, after] = valueByCharacter(text);
        CRecordCursor cursor = cursorOver(text);
        std::string read = "stale";
        KeywordTable::readString(cursor, read);
        ASSERT_EQ(read, value);
        // Both cursors point into the same string, so the difference of their positions is the
        // offset reached.
        ASSERT_EQ(static_cast<size_t>(cursor.position - cursorOver(text).position), after);
    }
}

TEST(KeywordTable, KeywordThenValue)
{
    const std::string text = "Block {\n  Name: \"Big Tank\"\n  Count 3\n}\n";
    CRecordCursor cursor = cursorOver(text);
    std::string name;
    EXPECT_EQ(gBlockTable.nextKeyword(cursor), 3);
    EXPECT_EQ(gBlockTable.nextKeyword(cursor), 2);
    EXPECT_EQ(gBlockTable.nextKeyword(cursor), 4);
    KeywordTable::readString(cursor, name);
    EXPECT_EQ(name, "Big Tank");
    EXPECT_EQ(gBlockTable.nextKeyword(cursor), 5);
    int count = 0;
    // recScanf goes on from the same cursor, right behind "Count", and leaves it where the closing
    // brace can be found.
    EXPECT_EQ(recScanf(cursor, "%i", &count), 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(gBlockTable.nextKeyword(cursor), 1);
    EXPECT_EQ(gBlockTable.nextKeyword(cursor), 0);
}

namespace
{

// The code a search over every entry in turn finds for a word: the later of two equal keywords.
bool plainFind(const KeywordEntry* entries, const std::string& word, int32_t& code)
{
    // The loop does not stop at a match, so a later equal entry overwrites the code: "MASS" gives
    // 5, not 3. Without a match, code is left unchanged.
    bool found = false;
    for (const KeywordEntry* e = entries; e->keyword != nullptr; ++e)
    {
        const std::string keyword = e->keyword;
        // The sizes are compared first, since std::equal would otherwise read past a shorter word.
        // The casts keep negative characters away from tolower, which is undefined for them.
        if (keyword.size() == word.size() &&
            std::equal(keyword.begin(), keyword.end(), word.begin(),
                       [](char a, char b)
                       { return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b)); }))
        {
            code = e->code;
            found = true;
        }
    }
    return found;
}

} // namespace

// Over texts of keywords in any case, with and without their ':', among words and values that
// fall into buckets with and without keywords, every search finds what a search of every entry
// finds.
TEST(KeywordTable, NextKeywordFindsWhatASearchOfEveryEntryFinds)
{
    const KeywordEntry entries[] = {
        {"}", 1},      {"{", 2},          {"Mass", 3}, {"Wheel_Base", 4},   {"mass", 5},
        {"Gun", 6},    {"Front_Left", 7}, {"x", 8},    {"Engine_Power", 9}, {"Max_Speed", 10},
        {nullptr, -1},
    };
    const KeywordTable table(entries);
    const char* const words[] = {
        "MASS",         "mass:",      "Wheel_base", "gun",
        "GUN:",         "front_left", "X",          "engine_power:",
        "max_SPEED",    "1.5",        "-20",        "0x10",
        "wheel",        "Masses",     "mas",        "Gunner",
        "Front_Left::", "{",          "}",          "y",
        "Engine",       "12345678",   "true",       "\"quoted\"",
        "ma:ss",        "\xC9t\xE9:", "Gun\x80",    ":",
        "::",           "x:",
    };
    const char* const gaps[] = {" ", "\n", "\t", "\r\n", "\v", "\f", "  \t"};
    std::mt19937 random(5);
    for (int round = 0; round < 400; ++round)
    {
        std::string text;
        std::vector<int32_t> expected;
        for (int i = 0; i < 12; ++i)
        {
            std::string word = words[random() % std::size(words)];
            text += word + gaps[random() % std::size(gaps)];
            // Mirrors nextKeyword: one colon goes, so "Front_Left::" still ends in one and matches
            // nothing, and ":" becomes an empty word. The colon inside "ma:ss" stays.
            if (!word.empty() && word.back() == ':')
            {
                word.pop_back();
            }
            int32_t code = 0;
            if (plainFind(entries, word, code))
            {
                expected.push_back(code);
            }
        }
        expected.push_back(table.defaultCode());
        SCOPED_TRACE(text);
        CRecordCursor cursor = cursorOver(text);
        std::vector<int32_t> codes;
        do
        {
            codes.push_back(table.nextKeyword(cursor));
        } while (codes.back() != table.defaultCode() && codes.size() <= expected.size());
        // The loop above may read one code more than expected, so a search that finds too much
        // shows up as a difference here instead of running on.
        EXPECT_EQ(codes, expected);
    }
}

// A brace is a keyword only where the table has it, and then with the code of the later of two
// equal entries, as any other keyword.
TEST(KeywordTable, BracesAreKeywordsOnlyWhereTheTableHasThem)
{
    const KeywordEntry closeOnly[] = {{"}", 1}, {"Name", 4}, {"}", 9}, {nullptr, -1}};
    const KeywordEntry neither[] = {{"Name", 4}, {nullptr, -1}};
    const KeywordTable withClose(closeOnly);
    const KeywordTable without(neither);
    // A brace at the start of a word stands alone even where the table lacks it. In "{}" the
    // unknown "{" is skipped by itself and withClose still finds the "}" behind it, with code 9
    // from the later entry.
    const std::string text = "{ Name } {} Name";
    const struct
    {
        const KeywordTable* table;
        std::vector<int32_t> codes;
    } cases[] = {{&withClose, {4, 9, 9, 4, -1}},
                 {&without, {4, 4, -1}},
                 {&gBlockTable, {2, 4, 1, 2, 1, 4, 0}}};
    for (const auto& c : cases)
    {
        CRecordCursor cursor = cursorOver(text);
        std::vector<int32_t> codes;
        do
        {
            codes.push_back(c.table->nextKeyword(cursor));
        } while (codes.back() != c.table->defaultCode() && codes.size() < 10);
        EXPECT_EQ(codes, c.codes);
    }
}
