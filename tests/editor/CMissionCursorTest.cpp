#include "editor/CMissionCursor.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

TEST(CMissionCursor, MatchComparesTheWholeTokenIgnoringCase)
{
    const struct
    {
        std::string text;
        std::string keyword;
        bool matches;
        size_t after; // the position after the call
    } cases[] = {
        {"  Sky {", "Sky", true, 5},
        {"\r\nSKY\t{", "sky", true, 5},
        {"Skyline {", "Sky", false, 0},
        {"Sk {", "Sky", false, 0},
        {std::string("Sky\0line {", 10), "Sky", true, 8},         // compared as far as the zero
        {std::string(200, 'a'), std::string(200, 'a'), false, 0}, // above the limit
        {std::string(199, 'a'), std::string(199, 'a'), true, 199},
        {"   ", "Sky", false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.text));
        CMissionCursor in(c.text);
        EXPECT_EQ(in.match(c.keyword.c_str()), c.matches);
        EXPECT_EQ(in.position(), c.after);
    }
}

// Keywords tried in turn at one place, then at the places other reads and restores lead to, each
// meet the token that lies there.
TEST(CMissionCursor, MatchSeesTheTokenWhereverThePositionMoves)
{
    CMissionCursor in("Name: car  File: dart.vdf\nCash: 12 }");
    EXPECT_FALSE(in.match("File:"));
    EXPECT_TRUE(in.match("Name:"));
    std::string token;
    ASSERT_TRUE(in.readToken(token, 40));
    const size_t file = in.position();
    EXPECT_FALSE(in.match("Name:"));
    EXPECT_TRUE(in.match("file:"));
    EXPECT_FALSE(in.match("dart.vdf2"));
    in.restore(file);
    EXPECT_FALSE(in.match("Cash:"));
    EXPECT_TRUE(in.match("FILE:"));
    in.skipLine();
    EXPECT_TRUE(in.match("Cash:"));
    float cash = 0.0f;
    ASSERT_TRUE(in.readFloat(cash));
    EXPECT_EQ(cash, 12.0f);
    EXPECT_TRUE(in.match("}"));
    EXPECT_FALSE(in.match("}"));
    EXPECT_TRUE(in.atEnd());
}

// Every number reads as strtof reads it, bit for bit, and leaves the position where strtof stops.
TEST(CMissionCursor, FloatsReadAsStrtofReadsThem)
{
    const char* const texts[] = {
        "1.000000;", "-2.5 x", "2240.000000;", "+2.5", "0x1p3;", "1e-50",
        "3.5e39",    "-1e-40", "inf",          "nan;", "1.5e",   "1.5e+",
        ".5",        "5.",     "0x",           "10x3", "1.0f",   "0.1000000015",
    };
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        CMissionCursor in(std::string("\t") + text);
        float value = 0.0f;
        ASSERT_TRUE(in.readFloat(value));
        char* end = nullptr;
        const float expected = std::strtof(text, &end);
        EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << value << " " << expected;
        EXPECT_EQ(in.position(), 1 + static_cast<size_t>(end - text));
    }
    for (const char* text : {"", "  ", "x1", "-", ";"})
    {
        SCOPED_TRACE(text);
        CMissionCursor in(text);
        float value = 7.0f;
        EXPECT_FALSE(in.readFloat(value));
        EXPECT_EQ(value, 7.0f);
        EXPECT_EQ(in.position(), 0u);
    }
}
