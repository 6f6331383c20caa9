#include "core/QuickScan.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

constexpr size_t SLOT = 300;

// Four outputs, each a slot of bytes that starts out the same for both readers.
struct Outputs
{
    Outputs() { std::memset(bytes, 0xA5, sizeof bytes); }
    char bytes[4][SLOT];
};

bool quickWith(const std::string& line, const char* format, int& result, ...)
{
    va_list args;
    va_start(args, result);
    const bool read = quickScan(line.c_str(), line.size(), format, args, result);
    va_end(args);
    return read;
}

bool quick(const std::string& line, const char* format, int& result, Outputs& out)
{
    return quickWith(line, format, result, out.bytes[0], out.bytes[1], out.bytes[2], out.bytes[3]);
}

int slow(const std::string& line, const char* format, Outputs& out)
{
    return std::sscanf(line.c_str(), format, out.bytes[0], out.bytes[1], out.bytes[2],
                       out.bytes[3]);
}

// Where the quick read answers, it answers as sscanf does: the count and every byte of every
// output. Answers how many it read.
int expectSscanfsReading(const std::vector<std::string>& lines,
                         const std::vector<const char*>& formats)
{
    int answered = 0;
    for (const char* format : formats)
    {
        for (const std::string& line : lines)
        {
            SCOPED_TRACE(testing::PrintToString(line) + " " + format);
            Outputs fast;
            Outputs plain;
            int result = -7;
            if (!quick(line, format, result, fast))
            {
                EXPECT_EQ(result, -7);
                EXPECT_EQ(std::memcmp(fast.bytes, Outputs().bytes, sizeof fast.bytes), 0);
                continue;
            }
            ++answered;
            EXPECT_EQ(result, slow(line, format, plain));
            EXPECT_EQ(std::memcmp(fast.bytes, plain.bytes, sizeof fast.bytes), 0);
        }
    }
    return answered;
}

const char* const NUMBERS[] = {
    "0",           "-0",
    "+0",          "00",
    "7",           "-12",
    "+12",         "123456789",
    "-123456789",  "1234567890",
    "2147483648",  "99999999999",
    "012",         "08",
    "0x1A",        "0X1a",
    "-0x10",       "0x",
    "1.5",         "-2.25",
    "0.000001",    "1e5",
    "1.5e",        "1.5e+3",
    "inf",         "-nan",
    "infinity",    ".5",
    "5.",          "1.5.2",
    "-.5",         "+2.5",
    "16777217",    "3.4028235e38",
    "1e39",        "0x1p3",
    "2224.000000", "-",
    "+",           "--5",
    "+-5",         "",
    "abc",         "5abc",
    "7x",          "12345678901234567890123",
    "0b101",       "0B1",
};
const char* const BEFORE[] = {"", " ", "\t\v", "= ", " = ", "=", "==", "x"};
const char* const AFTER[] = {"", " ", ",", ", 2.5", ";", "}", "\t// note", "  rest 9"};

} // namespace

// One number in every setting: a blank or an '=' before it, a separator, a comment or more
// values after it, under each conversion and the formats the data files use.
TEST(QuickScan, ReadsOneNumberAsSscanfOrLeavesItToSscanf)
{
    std::vector<std::string> lines;
    for (const char* before : BEFORE)
    {
        for (const char* number : NUMBERS)
        {
            for (const char* after : AFTER)
            {
                lines.push_back(std::string(before) + number + after);
            }
        }
    }
    const int answered = expectSscanfsReading(lines, {"%i", "%d", "%f", " = %f", " = %d", " = %i",
                                                      "= %f", "%f\n", "%i;", "%d,%d", "%f;"});
    EXPECT_GT(answered, 2000);
}

// Words and numbers together: widths that cut a word, a word ending the line early, several
// numbers with their separators, and formats the quick read leaves to sscanf.
TEST(QuickScan, ReadsWordsAndNumberListsAsSscanf)
{
    std::vector<std::string> lines = {
        "Mass = 1500.0",
        "Mass=1500.0",
        "Mass =",
        "Mass",
        "",
        "   ",
        "Wheel = 0.5, 1.25, -3",
        "= 0.5, 1.25, -3.0",
        "= 0.5,1.25, -3.0, 4",
        "= 0.5, 1.25",
        "= 0.5 1.25 3",
        "= 1, 2, 3, 4, 5",
        "LongerThanThreeCharacters = 2",
        "ab\vcd = 3",
        "\x85word = 1",
        "word = 0x10",
        "word = 010",
        "name = -7 // seven",
        "Name = 12abc",
        "a b c d e",
        "100% = 5",
        "= 1e3, 2, 3",
    };
    const int answered = expectSscanfsReading(lines, {"%255s = %f",
                                                      "%255s = %i",
                                                      "%127s = %f",
                                                      "%3s = %d",
                                                      "%32s",
                                                      "%255s",
                                                      "%1s%1s%1s",
                                                      " = %f, %f, %f",
                                                      " = %f, %f, %f, %f",
                                                      "%255s = %f, %f, %f",
                                                      "%s = %f",
                                                      "%255[^\n]",
                                                      "%c",
                                                      "%lld",
                                                      "%%",
                                                      "%255s %n",
                                                      "%*d %d",
                                                      "%e",
                                                      "%u",
                                                      "%x",
                                                      "%0s",
                                                      "%5000s",
                                                      "%f%f%f%f%f%f%f%f%f"});
    EXPECT_GT(answered, 100);
}

// Negated sets of characters after numbers, words and blanks, cut by their width, empty, at the
// line's end, and the sets the quick read leaves to sscanf (a ']' or a range in the set, no width).
TEST(QuickScan, ReadsCharacterSetsAsSscanf)
{
    const char* const starts[] = {"", " ", "= ", " = ", "12", "-3.5", "word", "7x", "=\t"};
    const char* const rests[] = {"",          " rest of it", "a,b c", "\r",       "tail\r",
                                 "  // note", ",",           "]x-y",  "\x85 high"};
    std::vector<std::string> lines;
    for (const char* start : starts)
    {
        for (const char* rest : rests)
        {
            lines.push_back(std::string(start) + rest);
        }
    }
    const int answered = expectSscanfsReading(
        lines, {" = %255[^\r\n]", " = %255[^\n\r]", "%255[^\n]", "%i%255[^\n]", "%f%255[^\n]",
                "%255s%255[^\n]", " = %3[^\n\r]", "%5[^,],%d", "%2[^ ]%2[^ ]", "%[^\n]", "%5[^]x]",
                "%5[^a-c]", "%5[abc]", "%5[^"});
    EXPECT_GT(answered, 300);
}

// The usual lines of the data files are read without sscanf.
TEST(QuickScan, TakesTheUsualLines)
{
    const struct
    {
        const char* line;
        const char* format;
    } usual[] = {
        {"0", "%i"},
        {"16\t\t// bits per pixel", "%i"},
        {"= 0.75", " = %f"},
        {"1.0", "%f"},
        {"Mass = 1500.0", "%255s = %f"},
        {"= 4", " = %d"},
        {"= 1.5, 2, -0.25", " = %f, %f, %f"},
        {"", "%i"},
        {"dart.six", "%255s"},
        {" = Dart Runabout", " = %255[^\r\n]"},
        {"3 // three", "%i%1023[^\n]"},
    };
    for (const auto& u : usual)
    {
        SCOPED_TRACE(std::string(u.line) + " " + u.format);
        Outputs out;
        int result = 0;
        EXPECT_TRUE(quick(u.line, u.format, result, out));
    }
}
