#include "exporter/MeshNumbers.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace
{

constexpr uint64_t MILLION = 1000000;

// The value times a million, rounded half to even, for finite values below 2^20 times their
// unit in the last place; false for the rest (infinities, NaNs, the largest values).
bool scaledByMillion(float value, uint64_t& scaled)
{
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const int exponentBits = static_cast<int>((bits >> 23) & 0xFF);
    if (exponentBits == 0xFF)
    {
        return false;
    }
    const uint64_t mantissa =
        exponentBits == 0 ? (bits & 0x7FFFFF) : ((bits & 0x7FFFFF) | 0x800000);
    const int exponent = (exponentBits == 0 ? 1 : exponentBits) - 150;
    const uint64_t product = mantissa * MILLION; // below 2^44
    if (exponent >= 0)
    {
        if (exponent > 19)
        {
            return false;
        }
        scaled = product << exponent;
        return true;
    }
    const int shift = -exponent;
    if (shift > 45)
    {
        scaled = 0; // below half of one millionth
        return true;
    }
    const uint64_t half = uint64_t{1} << (shift - 1);
    const uint64_t rest = product & ((half << 1) - 1);
    scaled = product >> shift;
    if (rest > half || (rest == half && (scaled & 1) != 0))
    {
        ++scaled;
    }
    return true;
}

} // namespace

char* printDecimal(char* out, uint64_t value) { return std::to_chars(out, out + 20, value).ptr; }

char* printFixedSix(char* out, float value)
{
    uint64_t scaled = 0;
    if (!scaledByMillion(value, scaled))
    {
        return std::to_chars(out, out + FIXED_SIX_MAX, static_cast<double>(value),
                             std::chars_format::fixed, 6)
            .ptr;
    }
    if (std::signbit(value))
    {
        *out++ = '-';
    }
    out = printDecimal(out, scaled / MILLION);
    *out++ = '.';
    uint64_t decimals = scaled % MILLION;
    for (int i = 5; i >= 0; --i)
    {
        out[i] = static_cast<char>('0' + decimals % 10);
        decimals /= 10;
    }
    return out + 6;
}

float printedFloat(float value)
{
    uint64_t scaled = 0;
    if (scaledByMillion(value, scaled) && scaled < (uint64_t{1} << 53))
    {
        // The quotient is the double nearest the printed value; rounding it to a float gives the
        // float nearest that value unless it lies exactly halfway between two floats.
        const double quotient = static_cast<double>(scaled) / static_cast<double>(MILLION);
        const uint64_t low = std::bit_cast<uint64_t>(quotient) & ((uint64_t{1} << 29) - 1);
        if (low != (uint64_t{1} << 28))
        {
            const auto printed = static_cast<float>(quotient);
            return std::signbit(value) ? -printed : printed;
        }
    }
    char text[FIXED_SIX_MAX];
    const char* end = printFixedSix(text, value);
    float printed = value;
    std::from_chars(text, end, printed);
    return printed;
}
