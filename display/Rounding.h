#pragma once

#include <cmath>
#include <cstdint>

// Rounding of the pipeline's conversions, stated here so that the result never depends on the
// processor's rounding mode.

// The integer nearest x, ties to the even neighbour; x must lie well inside the int32 range.
inline int32_t roundTiesToEven(double x)
{
    double r = std::floor(x + 0.5);
    if (r - x == 0.5 && std::fmod(r, 2.0) != 0.0)
    {
        r -= 1.0;
    }
    return static_cast<int32_t>(r);
}

// An 8-bit channel value from an interpolated one: nearest, ties to even, kept in 0..255.
inline uint32_t roundChannel(float value)
{
    if (!(value > 0.0f))
    {
        return 0;
    }
    if (value >= 255.0f)
    {
        return 255;
    }
    return static_cast<uint32_t>(roundTiesToEven(value));
}
