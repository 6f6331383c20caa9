#pragma once

#include "core/AsciiCase.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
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

// The fraction digits at at, when fewer than 8 run there and the number stays within 19 digits,
// read 8 bytes at once: the digits after the last one other than zero drop out, as trailing zeros
// do in readShortDecimal. False, moving nothing, for any other fraction, which the digit loop
// reads.
inline bool readShortFraction(
    const char*& at, const char* end, uint64_t& mantissa, int& digits, int& fractionDigits)
{
    if constexpr (std::endian::native != std::endian::little)
    {
        return false;
    }
    if (end - at < 8)
    {
        return false;
    }
    uint64_t word = 0;
    std::memcpy(&word, at, sizeof word); // the first character in the lowest byte
    constexpr uint64_t ONES = 0x0101010101010101u;
    const uint64_t values = word - 0x30 * ONES;
    // A byte's top bit set where it is not a digit: below '0' it borrowed, above '9' adding 0x46
    // passes 0x7F. The borrow of a byte below '0' may spoil the bytes above it, but those lie after
    // the first non-digit and are not used.
    const uint64_t notDigits = (values | (word + 0x46 * ONES)) & 0x80 * ONES;
    if (notDigits == 0)
    {
        return false; // 8 digits or more
    }
    const int run = std::countr_zero(notDigits) / 8; // 0..7 digits
    if (digits + run > 19)
    {
        return false;
    }
    const uint64_t runMask = (uint64_t(1) << (8 * run)) - 1; // run is below 8
    // The digits other than zero in the run; the kept ones end with the last of them. A digit's
    // value lies in its byte's low four bits: two folds gather them into the lowest.
    uint64_t nonZero = values & runMask;
    nonZero |= nonZero >> 2;
    nonZero |= nonZero >> 1;
    nonZero &= ONES;
    const int kept = nonZero == 0 ? 0 : (63 - std::countl_zero(nonZero)) / 8 + 1;
    if (kept > 0)
    {
        // The kept digits moved to the top bytes, zeros before them, read as one 8-digit number.
        uint64_t v = values << (8 * (8 - kept));
        v = (v * 10) + (v >> 8);
        v = (((v & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
             (((v >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
            32;
        static constexpr uint64_t POWERS[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
        mantissa = mantissa * POWERS[kept] + v;
    }
    at += run;
    digits += run;
    fractionDigits = kept;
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
    const char* const integer = at;
    const char* const integerLimit = end - at > 20 ? at + 20 : end;
    for (; at < integerLimit; ++at)
    {
        const auto digit = static_cast<unsigned>(static_cast<unsigned char>(*at)) - '0';
        if (digit > 9)
        {
            break;
        }
        mantissa = mantissa * 10 + digit;
    }
    int digits = static_cast<int>(at - integer);
    if (digits == 0)
    {
        return false;
    }
    int fractionDigits = 0;
    if (at < end && *at == '.')
    {
        ++at;
        if (!readShortFraction(at, end, mantissa, digits, fractionDigits))
        {
            int zeros = 0;
            for (; at < end && isDigit(*at) && digits < 20; ++at, ++digits)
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
    }
    const bool goesOn = at < end && (isDigit(*at) || *at == '.' || *at == 'e' || *at == 'E' ||
                                     *at == 'x' || *at == 'X');
    if (digits > 19 || goesOn || mantissa > MAX_MANTISSA || fractionDigits > MAX_POWER)
    {
        return false;
    }
    // The mantissa is at most MAX_MANTISSA (2^24 for float, 2^53 for double): it converts as a
    // signed number, exactly, in one step; the power of ten is exact in T.
    static constexpr auto POWERS = []
    {
        std::array<T, MAX_POWER + 1> powers{};
        for (int i = 0; i <= MAX_POWER; ++i)
        {
            powers[size_t(i)] = static_cast<T>(POWERS_OF_TEN[i]);
        }
        return powers;
    }();
    const T magnitude =
        static_cast<T>(static_cast<int64_t>(mantissa)) / POWERS[size_t(fractionDigits)];
    value = negative ? -magnitude : magnitude;
    stop = at;
    return true;
}

// An optional sign and one to nine digits ("255", "-3"): a value strtol gives without overflow,
// read where strtol stops. With anyBase (strtol's base 0) a leading zero is taken only as a lone
// "0" not followed by an 'x' or a 'b', so the base is surely ten. False, leaving value and stop
// alone, for any other text (longer numbers, octal, hexadecimal, binary, leading white space),
// which strtol reads. Nothing is read at or past end.
inline bool readShortInteger(
    const char* begin, const char* end, bool anyBase, int32_t& value, const char*& stop)
{
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const char* at = begin;
    const bool negative = at < end && *at == '-';
    if (at < end && (*at == '-' || *at == '+'))
    {
        ++at;
    }
    const char* const digits = at;
    int32_t number = 0;
    while (at < end && isDigit(*at) && at - digits < 9)
    {
        number = number * 10 + (*at - '0');
        ++at;
    }
    if (at == digits || (at < end && isDigit(*at)))
    {
        return false;
    }
    // With any base a leading 0 starts an octal, hexadecimal or (newer C libraries) binary
    // number: those are strtol's to read.
    const bool basePrefix = at < end && (*at == 'x' || *at == 'X' || *at == 'b' || *at == 'B');
    if (anyBase && *digits == '0' && (at - digits > 1 || basePrefix))
    {
        return false;
    }
    value = negative ? -number : number;
    stop = at;
    return true;
}
