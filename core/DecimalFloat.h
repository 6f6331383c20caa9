#pragma once

#include "core/AsciiCase.h"

#include <charconv>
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
