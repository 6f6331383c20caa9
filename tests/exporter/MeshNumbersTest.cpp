/*
 * Checks the exporter's fast float printing and read-back against std::to_chars and
 * std::from_chars. The reference helpers produce the expected text and bits, and
 * expectLikeReference compares both for one value. Two tests feed it, one with chosen edge values
 * and one with a repeatable stream of bit patterns. The last test compares printDecimal with
 * std::to_string.
 */
#include "exporter/MeshNumbers.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace
{

// The reference: the standard library's "%6.6f" and its reading back.
std::string referenceText(float value)
{
    char text[FIXED_SIX_MAX];
    const auto result = std::to_chars(text, text + sizeof(text), static_cast<double>(value),
                                      std::chars_format::fixed, 6);
    return std::string(text, result.ptr);
}

uint32_t referenceBits(float value)
{
    // Six decimals lose small values: 0.0000004 prints as 0.000000 and reads back as zero. If
    // parsing failed, from_chars would leave printed at the value itself.
    const std::string text = referenceText(value);
    float printed = value;
    std::from_chars(text.data(), text.data() + text.size(), printed);
    return std::bit_cast<uint32_t>(printed);
}

void expectLikeReference(float value)
{
    char text[FIXED_SIX_MAX];
    char* end = printFixedSix(text, value);
    ASSERT_EQ(std::string(text, end), referenceText(value)) << std::bit_cast<uint32_t>(value);
    // Bits are compared because == would call -0.0 and 0.0 equal.
    ASSERT_EQ(std::bit_cast<uint32_t>(printedFloat(value)), referenceBits(value))
        << referenceText(value);
}

} // namespace

TEST(MeshNumbers, EdgeValuesPrintAndReadBackAsTheStandardLibrary)
{
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 1.0f,
                                 -2.5f,
                                 0.0000004f,
                                 -0.0000004f,
                                 0.0000005f,
                                 -0.0000005f,
                                 0.0000015f,
                                 1e-7f,
                                 123456.789f,
                                 8388607.5f,
                                 std::numeric_limits<float>::max(),
                                 -std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity()};
    // Exact halves at the seventh decimal round to the even sixth: k / 128 has seven decimals.
    for (int k = -300; k <= 300; ++k)
    {
        // Odd k gives the tie: 1 / 128 = 0.0078125 prints as 0.007812, and 3 / 128 = 0.0234375 as
        // 0.023438.
        values.push_back(static_cast<float>(k) / 128.0f);
        values.push_back(static_cast<float>(k) / 64.0f + 0.0078125f);
    }
    // Around the powers of two where the fast path hands over to the standard library.
    for (int e = 0; e < 64; ++e)
    {
        const float p = std::ldexp(1.0f, e);
        values.insert(values.end(), {p, std::nextafter(p, 0.0f), std::nextafter(p, 1e38f), -p});
    }
    for (const float v : values)
    {
        SCOPED_TRACE(v);
        expectLikeReference(v);
    }
}

TEST(MeshNumbers, ScatteredBitPatternsPrintAndReadBackAsTheStandardLibrary)
{
    // The fixed seed repeats the same values on each run. It must not be zero, since shifts and
    // xors would keep it zero.
    uint32_t seed = 2463534242u;
    for (int i = 0; i < 300000; ++i)
    {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        // Every exponent now and then; mostly the modest ones meshes hold.
        const uint32_t bits =
            i % 4 == 0 ? seed : (seed & 0x807FFFFFu) | ((100u + seed % 60u) << 23);
        // The masked patterns keep sign and mantissa and take an exponent field of 100 to 159, so
        // magnitudes run from 2^-27 to just below 2^33.
        const float v = std::bit_cast<float>(bits);
        // Text does not carry a NaN's payload, so its bits could not be compared.
        if (std::isnan(v))
        {
            continue;
        }
        expectLikeReference(v);
    }
}

TEST(MeshNumbers, DecimalDigits)
{
    // Exactly fits the 20 digits of the largest 64-bit value; there is no terminator, as the
    // returned pointer marks the end.
    char text[20];
    for (const uint64_t v : {uint64_t{0}, uint64_t{7}, uint64_t{10}, uint64_t{1234567890},
                             std::numeric_limits<uint64_t>::max()})
    {
        EXPECT_EQ(std::string(text, printDecimal(text, v)), std::to_string(v));
    }
}
