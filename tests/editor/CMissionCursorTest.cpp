#include "editor/CMissionCursor.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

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

namespace
{
// The next token as the C library's white space bounds it: from the first byte after from that is
// not white space to the next white space or the text's end.
std::pair<size_t, size_t> isspaceToken(const std::string& text, size_t from)
{
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    size_t begin = from;
    while (begin < text.size() && space(text[begin]))
    {
        ++begin;
    }
    size_t end = begin;
    while (end < text.size() && !space(text[end]))
    {
        ++end;
    }
    return {begin, end};
}

// The match of a keyword as strcasecmp in the C locale has it, where that token lies.
bool strcasecmpMatch(const std::string& text,
                     size_t from,
                     const std::string& keyword,
                     size_t& after)
{
    const auto [begin, end] = isspaceToken(text, from);
    if (end == begin || end - begin > KEYWORD_LIMIT)
    {
        return false;
    }
    const std::string token = text.substr(begin, end - begin);
    if (strcasecmp(token.c_str(), keyword.c_str()) != 0)
    {
        return false;
    }
    after = end;
    return true;
}
} // namespace

// Generated texts of keywords in both cases, their prefixes and extensions, zero bytes, runs of
// every white space byte short and long, and high bytes: from every position in the text each
// keyword matches where strcasecmp says it does and leaves the position where the token ends, and
// a token reads as the C library's white space bounds it, and a number as strtof reads it.
TEST(CMissionCursor, MatchAgreesWithStrcasecmpOverGeneratedTexts)
{
    std::mt19937 random(20261228);
    const std::string keywords[] = {"Name:",
                                    "name",
                                    "Driver:",
                                    "Driver_ID:",
                                    "Driver_Cash:",
                                    "}",
                                    "{",
                                    "Fog_Min:",
                                    "a",
                                    "",
                                    "Underground_Light_Ambiant:"};
    const std::string pieces[] = {"Name:",
                                  "NAME:",
                                  "nAmE",
                                  "Driver",
                                  "driver_id:",
                                  "DRIVER_CASH:",
                                  "}",
                                  "{",
                                  "fog_min:",
                                  "UNDERGROUND_LIGHT_AMBIANT:",
                                  "Underground_Light_Ambiant:x",
                                  "A",
                                  std::string("Name:\0x", 7),
                                  std::string("\0", 1),
                                  std::string(20, 'a') + std::string("\0b", 2),
                                  "\xC9",
                                  "\x80"
                                  "a",
                                  std::string(KEYWORD_LIMIT, 'a'),
                                  std::string(KEYWORD_LIMIT + 1, 'a'),
                                  "2224.000000;",
                                  "-0.5",
                                  "1e3"};
    const char spaces[] = {' ', '\t', '\n', '\v', '\f', '\r'};
    for (int sample = 0; sample < 300; ++sample)
    {
        std::string text;
        const int count = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < count; ++i)
        {
            const int gap = random() % 3 == 0 ? static_cast<int>(random() % 40) : 1;
            for (int j = 0; j < gap; ++j)
            {
                text += spaces[random() % std::size(spaces)];
            }
            text += pieces[random() % std::size(pieces)];
        }
        SCOPED_TRACE(testing::PrintToString(text));
        CMissionCursor in(text);
        for (size_t from = 0; from <= text.size(); ++from)
        {
            for (const std::string& keyword : keywords)
            {
                in.restore(from);
                size_t after = from;
                const bool expected = strcasecmpMatch(text, from, keyword, after);
                ASSERT_EQ(in.match(keyword.c_str()), expected) << from << " " << keyword;
                ASSERT_EQ(in.position(), after) << from << " " << keyword;
            }
            in.restore(from);
            const auto [begin, end] = isspaceToken(text, from);
            std::string token;
            ASSERT_EQ(in.readToken(token, SIZE_MAX), end > begin) << from;
            EXPECT_EQ(token, text.substr(begin, end - begin)) << from;
            EXPECT_EQ(in.position(), end > begin ? end : from) << from;
            in.restore(from);
            char* stop = nullptr;
            const float expected = std::strtof(text.c_str() + from, &stop);
            float value = 0.0f;
            ASSERT_EQ(in.readFloat(value), stop != text.c_str() + from) << from;
            EXPECT_EQ(value, stop != text.c_str() + from ? expected : 0.0f) << from;
            EXPECT_EQ(in.position(), std::max<size_t>(from, stop - text.c_str())) << from;
        }
    }
}

namespace
{
// Decimals of every length and shape, written the way missions write them and otherwise.
std::vector<std::string> generatedDecimals()
{
    std::mt19937 random(20261227);
    const char* const integers[] = {"0",
                                    "1",
                                    "7",
                                    "2224",
                                    "65535",
                                    "16777215",
                                    "16777216",
                                    "16777217",
                                    "33554433",
                                    "999999999",
                                    "00012",
                                    "4294967297",
                                    "9007199254740993",
                                    "123456789012345678901"};
    const char* const endings[] = {"", ";", " ", "\n", "e3", "E-2", "x", ".5", "f", "}"};
    std::vector<std::string> texts;
    for (const char* integer : integers)
    {
        for (int fraction = -1; fraction <= 24; ++fraction)
        {
            for (int sample = 0; sample < 12; ++sample)
            {
                std::string text = sample % 3 == 0 ? "-" : "";
                text += integer;
                if (fraction >= 0)
                {
                    text += '.';
                    for (int i = 0; i < fraction; ++i)
                    {
                        // Some fractions end in zeros, as "%f" writes them.
                        const bool zero = sample % 2 == 0 && i >= fraction / 2;
                        text += zero ? '0' : static_cast<char>('0' + random() % 10);
                    }
                }
                texts.push_back(text + endings[random() % std::size(endings)]);
            }
        }
    }
    for (int i = 0; i < 4000; ++i)
    {
        // "%f" and shortest forms of numbers across the magnitudes a mission holds.
        const double number = std::ldexp(static_cast<double>(random() % 1000000) / 1000000.0,
                                         static_cast<int>(random() % 40) - 20);
        char text[64];
        std::snprintf(text, sizeof text, i % 2 == 0 ? "%f;" : "%.17g;",
                      i % 4 < 2 ? number : -number);
        texts.emplace_back(text);
    }
    return texts;
}
} // namespace

// Those decimals read as strtof and strtod read them, bit for bit, with the position where they
// stop: the short plain ones take a path of their own, the rest the general one.
TEST(CMissionCursor, GeneratedDecimalsReadAsStrtofAndStrtodReadThem)
{
    for (const std::string& text : generatedDecimals())
    {
        SCOPED_TRACE(text);
        CMissionCursor floats(std::string(1, ' ').append(text));
        CMissionCursor doubles(std::string(1, ' ').append(text));
        float single = 0.0f;
        double twice = 0.0;
        ASSERT_TRUE(floats.readFloat(single));
        ASSERT_TRUE(doubles.readDouble(twice));
        char* singleEnd = nullptr;
        char* twiceEnd = nullptr;
        const float expectedSingle = std::strtof(text.c_str(), &singleEnd);
        const double expectedTwice = std::strtod(text.c_str(), &twiceEnd);
        ASSERT_EQ(std::memcmp(&single, &expectedSingle, sizeof single), 0) << single;
        ASSERT_EQ(std::memcmp(&twice, &expectedTwice, sizeof twice), 0) << twice;
        ASSERT_EQ(floats.position(), 1 + static_cast<size_t>(singleEnd - text.c_str()));
        ASSERT_EQ(doubles.position(), 1 + static_cast<size_t>(twiceEnd - text.c_str()));
    }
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

// Integers with signs, leading zeros, base prefixes and long digit runs read as strtol reads them
// in base 10 and in base 0, held at the int32_t limits, with the position where strtol stops.
TEST(CMissionCursor, IntegersReadAsStrtolReadsThem)
{
    std::mt19937 random(20261228);
    const char* const starts[] = {"", "-", "+", "0", "00", "0x", "0b", "\t\n ", "-0"};
    const char* const endings[] = {"", ";", " 5", "x", "}", ".5"};
    for (const char* start : starts)
    {
        for (int length = 0; length <= 12; ++length)
        {
            for (const char* ending : endings)
            {
                std::string text = std::string(" ") + start;
                for (int i = 0; i < length; ++i)
                {
                    text += static_cast<char>('0' + random() % 10);
                }
                text += ending;
                SCOPED_TRACE(testing::PrintToString(text));
                for (const int base : {10, 0})
                {
                    CMissionCursor in(text);
                    int32_t value = -7;
                    const bool read = base == 10 ? in.readDecimal(value) : in.readAnyBase(value);
                    char* end = nullptr;
                    const long expected = std::strtol(text.c_str(), &end, base);
                    ASSERT_EQ(read, end != text.c_str()) << base;
                    EXPECT_EQ(value, read ? std::clamp<long>(expected, INT32_MIN, INT32_MAX) : -7)
                        << base;
                    EXPECT_EQ(in.position(), read ? static_cast<size_t>(end - text.c_str()) : 0)
                        << base;
                }
            }
        }
    }
}
