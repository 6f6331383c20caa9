#include "core/DecimalFloat.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

// Where the quick read answers, it answers as strtof does, bit for bit and to the same stop; what
// it leaves alone is what strtof alone reads right.
TEST(DecimalFloat, ReadsAsStrtofOrLeavesTheNumberToIt)
{
    const struct
    {
        const char* text;
        bool quick;
    } cases[] = {
        {"1.000000", true}, {"-2.5", true},  {"0.1", true},       {"-0.0", true},
        {".5", true},       {"5.", true},    {"7;", true},        {"1.5abc", true},
        {"1e5", true},      {"1e", true},    {"1e+", true},       {"3.4028235e38", true},
        {"16777217", true}, {"inf", true},   {"-infinity", true}, {"+2.5", false},
        {"0x1p3", false},   {"0X10", false}, {"1e50", false},     {"-1e39", false},
        {"abc", false},     {"", false},     {" 1", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        float value = -7.0f;
        const char* stop = nullptr;
        const bool quick = readDecimalFloat(text.data(), text.data() + text.size(), value, stop);
        EXPECT_EQ(quick, c.quick);
        if (!quick)
        {
            EXPECT_EQ(value, -7.0f);
            EXPECT_EQ(stop, nullptr);
            continue;
        }
        char* end = nullptr;
        const float expected = std::strtof(text.c_str(), &end);
        EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << value << " " << expected;
        EXPECT_EQ(stop, end);
    }
}

TEST(DecimalFloat, ReadsNothingPastTheEnd)
{
    const char text[] = "12345";
    float value = 0.0f;
    const char* stop = nullptr;
    ASSERT_TRUE(readDecimalFloat(text, text + 3, value, stop));
    EXPECT_EQ(value, 123.0f);
    EXPECT_EQ(stop, text + 3);
}

namespace
{
template <typename T> T readWithLibrary(const char* text, char** end);
template <> float readWithLibrary<float>(const char* text, char** end)
{
    return std::strtof(text, end);
}
template <> double readWithLibrary<double>(const char* text, char** end)
{
    return std::strtod(text, end);
}

// Where the short read answers, it answers as the library reader does, bit for bit and to the same
// stop; otherwise it leaves value and stop alone.
template <typename T> void expectShortDecimalReadsAsLibrary(const std::string& text, bool quick)
{
    T value = T(-7);
    const char* stop = nullptr;
    ASSERT_EQ(readShortDecimal(text.data(), text.data() + text.size(), value, stop), quick);
    if (!quick)
    {
        EXPECT_EQ(value, T(-7));
        EXPECT_EQ(stop, nullptr);
        return;
    }
    char* end = nullptr;
    const T expected = readWithLibrary<T>(text.c_str(), &end);
    EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << value << " " << expected;
    EXPECT_EQ(stop, end);
}
} // namespace

TEST(DecimalFloat, ShortDecimalsReadAsStrtofAndStrtodOrAreLeftToThem)
{
    const struct
    {
        const char* text;
        bool quickFloat;
        bool quickDouble;
    } cases[] = {
        {"2224.000000", true, true},
        {"-0.5;", true, true},
        {"-0", true, true},
        {"-0.000000", true, true},
        {"5.", true, true},
        {"7}", true, true},
        {"1.5abc", true, true},
        {"0.1", true, true},
        {"00012.250", true, true},
        {"16777216", true, true},
        {"16777217", false, true},         // above 2^24: a float would round it
        {"0.0000000001", true, true},      // 10^-10
        {"0.00000000001", false, true},    // 10^-11: finer than a float's exact powers
        {"9007199254740992", false, true}, // 2^53
        {"9007199254740993", false, false},
        {"1234567890123456789", false, false},   // 19 digits, above 2^53
        {"12345678901234567890", false, false},  // 20 digits
        {"1.0000000000000000000", false, false}, // 20 digits, the fraction all zeros
        {"1e5", false, false},
        {"1.5E-2", false, false},
        {"1..5", false, false},
        {"0x10", false, false},
        {"+2.5", false, false},
        {".5", false, false},
        {"-", false, false},
        {"-.5", false, false},
        {"inf", false, false},
        {"", false, false},
        {" 1", false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        expectShortDecimalReadsAsLibrary<float>(c.text, c.quickFloat);
        expectShortDecimalReadsAsLibrary<double>(c.text, c.quickDouble);
    }
}

TEST(DecimalFloat, ShortDecimalReadsNothingPastTheEnd)
{
    const char text[] = "12.5e3";
    double value = 0.0;
    const char* stop = nullptr;
    ASSERT_TRUE(readShortDecimal(text, text + 3, value, stop));
    EXPECT_EQ(value, 12.0);
    EXPECT_EQ(stop, text + 3);
    ASSERT_TRUE(readShortDecimal(text, text + 4, value, stop));
    EXPECT_EQ(value, 12.5);
    EXPECT_EQ(stop, text + 4);
}

// Generated decimals of every length up to past the limit, with runs of zeros where "%f" writes
// them: the short read answers as the library reader does or leaves the number to it.
TEST(DecimalFloat, GeneratedShortDecimalsReadAsStrtofAndStrtod)
{
    std::mt19937 random(3);
    int quickFloats = 0;
    int quickDoubles = 0;
    for (int round = 0; round < 20000; ++round)
    {
        std::string text = random() % 4 == 0 ? "-" : "";
        const int whole = static_cast<int>(random() % 12);
        const int fraction = static_cast<int>(random() % 15) - 1;
        const auto digit = [&]()
        { return static_cast<char>(random() % 3 == 0 ? '0' + random() % 10 : '0'); };
        for (int i = 0; i < whole; ++i)
        {
            text += digit();
        }
        if (fraction >= 0)
        {
            text += '.';
            for (int i = 0; i < fraction; ++i)
            {
                text += digit();
            }
        }
        // What follows: the end, or a line's rest that leaves 8 bytes to read at once.
        const char* const rests[] = {"",
                                     ";",
                                     " ",
                                     "e",
                                     "; 1.000000;",
                                     "\n\tName: Tower\n",
                                     "}\n}\n",
                                     ".5",
                                     "\xB5x",
                                     "\x80\xFF\x01 .."};
        text += rests[random() % std::size(rests)];
        SCOPED_TRACE(text);
        const char* const begin = text.data();
        const char* const end = text.data() + text.size();
        float f = -7.0f;
        double d = -7.0;
        const char* fStop = nullptr;
        const char* dStop = nullptr;
        char* libraryStop = nullptr;
        if (readShortDecimal(begin, end, f, fStop))
        {
            ++quickFloats;
            const float expected = std::strtof(text.c_str(), &libraryStop);
            EXPECT_EQ(std::memcmp(&f, &expected, sizeof f), 0) << f << " " << expected;
            EXPECT_EQ(fStop, libraryStop);
        }
        if (readShortDecimal(begin, end, d, dStop))
        {
            ++quickDoubles;
            const double expected = std::strtod(text.c_str(), &libraryStop);
            EXPECT_EQ(std::memcmp(&d, &expected, sizeof d), 0) << d << " " << expected;
            EXPECT_EQ(dStop, libraryStop);
        }
    }
    EXPECT_GT(quickFloats, 5000); // a third of them or more read quickly
    EXPECT_GT(quickDoubles, quickFloats);
}

namespace
{
// Integers of every length with signs, leading zeros, base prefixes and what may follow them.
std::vector<std::string> generatedIntegers()
{
    std::mt19937 random(20261228);
    const char* const starts[] = {"", "-", "+", "0", "-0", "00", "0x", "0X", "0b", "0B", " ", "--"};
    const char* const endings[] = {"", ";", " ", ",5", "x", "b", "9", ".5", "e2", "\n", "a"};
    std::vector<std::string> texts;
    for (const char* start : starts)
    {
        for (int length = 0; length <= 12; ++length)
        {
            for (const char* ending : endings)
            {
                std::string text = start;
                for (int i = 0; i < length; ++i)
                {
                    text += static_cast<char>('0' + random() % 10);
                }
                texts.push_back(text + ending);
            }
        }
    }
    return texts;
}
} // namespace

// Where the quick read answers it answers as strtol does in base 10 and in base 0, to the same
// stop; it answers for the plain numbers of up to nine digits.
TEST(DecimalFloat, ShortIntegersReadAsStrtolReadsThem)
{
    for (const std::string& text : generatedIntegers())
    {
        for (const bool anyBase : {false, true})
        {
            SCOPED_TRACE(text + (anyBase ? " base 0" : " base 10"));
            int32_t value = -7;
            const char* stop = nullptr;
            const bool quick =
                readShortInteger(text.data(), text.data() + text.size(), anyBase, value, stop);
            char* end = nullptr;
            const long expected = std::strtol(text.c_str(), &end, anyBase ? 0 : 10);
            if (!quick)
            {
                EXPECT_EQ(value, -7);
                EXPECT_EQ(stop, nullptr);
                continue;
            }
            EXPECT_EQ(value, expected);
            EXPECT_EQ(stop, end);
        }
    }
    const struct
    {
        const char* text;
        bool anyBase;
        int32_t value;
        size_t stop;
    } usual[] = {
        {"255", false, 255, 3},
        {"-3;", true, -3, 2},
        {"0", true, 0, 1},
        {"0 12", true, 0, 1},
        {"+7", false, 7, 2},
        {"007", false, 7, 3},
        {"999999999,", true, 999999999, 9},
        {"60,60,64", false, 60, 2},
    };
    for (const auto& c : usual)
    {
        SCOPED_TRACE(c.text);
        int32_t value = 0;
        const char* stop = nullptr;
        ASSERT_TRUE(readShortInteger(c.text, c.text + std::strlen(c.text), c.anyBase, value, stop));
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(static_cast<size_t>(stop - c.text), c.stop);
    }
}

// Nothing is read at or past end: a number cut by end stops there.
TEST(DecimalFloat, ShortIntegersStopAtTheEnd)
{
    const char text[] = "12345";
    int32_t value = 0;
    const char* stop = nullptr;
    ASSERT_TRUE(readShortInteger(text, text + 2, false, value, stop));
    EXPECT_EQ(value, 12);
    EXPECT_EQ(stop, text + 2);
    EXPECT_FALSE(readShortInteger(text, text, false, value, stop));
    const char hexadecimal[] = "0x1";
    ASSERT_TRUE(readShortInteger(hexadecimal, hexadecimal + 1, true, value, stop));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(stop, hexadecimal + 1);
}
