#include "core/DecimalFloat.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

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
