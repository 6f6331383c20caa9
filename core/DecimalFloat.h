#pragma once

#include "core/AsciiCase.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

// The number strtof reads at begin, through the quicker from_chars where the two read it alike:
// plain decimal numbers, which from_chars rounds as strtof does. False, leaving value and stop
// alone, for what only strtof reads as it should (a leading '+', hexadecimal, a value out of
// range); the caller then asks strtof. Nothing is read at or past end.
inline bool readDecimalFloat(const char* begin, const char* end, float& value, const char*& stop)
{
    float number = 0.0f;
    const auto [at, error] = std::from_chars(begin, end, number);
    // "0x1p3" reads as "0" here and as hexadecimal in strtof.
    if (error != std::errc() || at == begin || (at != end && asciiLowerCase(*at) == 'x'))
    {
        return false;
    }
    value = number;
    stop = at;
    return true;
}

// A plain decimal of at most 19 digits ("2224.000000", "-0.5"), the way "%f" writes numbers,
// read exactly without a library call: less its trailing fraction zeros it is an integer over a
// power of ten that the type holds exactly (up to 2^24 and 10^10 for a float, 2^53 and 10^22 for
// a double), so their one correctly rounded quotient is the value strtof or strtod gives, and it
// stops where they stop. False, leaving value and stop alone, for every other text (exponents,
// hexadecimal, a leading '+' or '.', longer or finer numbers), which the general readers take.
// Nothing is read at or past end.
template <typename T>
inline bool readShortDecimal(const char* begin, const char* end, T& value, const char*& stop)
{
    static constexpr double POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr uint64_t MAX_MANTISSA = uint64_t(1) << std::numeric_limits<T>::digits;
    constexpr int MAX_POWER = std::numeric_limits<T>::digits == 24 ? 10 : 22;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const char* at = begin;
    const bool negative = at < end && *at == '-';
    if (negative)
    {
        ++at;
    }
    // At most 20 digits are taken and more than 19 refused, so the mantissa cannot overflow;
    // fraction zeros join it only when a later digit needs them ("%f" writes many).
    uint64_t mantissa = 0;
    int digits = 0;
    for (; at < end && isDigit(*at) && digits < 20; ++at, ++digits)
    {
        mantissa = mantissa * 10 + static_cast<uint64_t>(*at - '0');
    }
    if (digits == 0)
    {
        return false;
    }
    int fractionDigits = 0;
    if (at < end && *at == '.')
    {
        int zeros = 0;
        for (++at; at < end && isDigit(*at) && digits < 20; ++at, ++digits)
        {
            if (*at == '0')
            {
                ++zeros;
                continue;
            }
            for (; zeros > 0; --zeros, ++fractionDigits)
            {
                mantissa *= 10;
            }
            mantissa = mantissa * 10 + static_cast<uint64_t>(*at - '0');
            ++fractionDigits;
        }
    }
    const bool goesOn = at < end && (isDigit(*at) || *at == '.' || *at == 'e' || *at == 'E' ||
                                     *at == 'x' || *at == 'X');
    if (digits > 19 || goesOn || mantissa > MAX_MANTISSA || fractionDigits > MAX_POWER)
    {
        return false;
    }
    const T magnitude = static_cast<T>(mantissa) / static_cast<T>(POWERS_OF_TEN[fractionDigits]);
    value = negative ? -magnitude : magnitude;
    stop = at;
    return true;
}
