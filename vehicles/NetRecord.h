#pragma once

#include <algorithm>
#include <cstdint>

// Little-endian fields of the vehicles' network state records. A scaled value is stored as the
// integer part (towards zero) of value x scale, of which the field keeps the low bits.
namespace netrecord
{
inline void putU16(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

inline void putU32(uint8_t* at, uint32_t value)
{
    putU16(at, value);
    putU16(at + 2, value >> 16);
}

inline uint16_t getU16(const uint8_t* at) { return uint16_t(at[0] | at[1] << 8); }
inline int16_t getS16(const uint8_t* at) { return int16_t(getU16(at)); }
inline uint32_t getU32(const uint8_t* at) { return getU16(at) | uint32_t(getU16(at + 2)) << 16; }

inline uint32_t scaled(float value, float scale) { return uint32_t(int32_t(value * scale)); }

// A scaled value as a signed byte held within -127..127.
inline uint8_t clampedByte(float v)
{
    return uint8_t(int8_t(v <= -127.0f ? -127 : v >= 127.0f ? 127 : int(v)));
}

// A fraction as a signed byte x 127.
inline uint8_t fraction(float value) { return clampedByte(value * 127.0f); }

// The condition byte: trunc(percent / 100 x 127), raised to 1 when it would be 0 above 0 percent.
inline uint8_t condition(float percent)
{
    const int c = int(percent / 100.0f * 127.0f);
    return uint8_t(int8_t(c == 0 && percent > 0.0f ? 1 : c));
}

// The longest time a received record is stepped through to catch up with now, in seconds of
// game time. The record's time comes from another machine: one stamped further back than this,
// or before the session began (below 0), or not a number is applied as it is.
constexpr double MAX_CATCH_UP = 3.0;

// Whether a record stamped at `sent` lies close enough to `now`, on either side, to be stepped
// or replayed through.
inline bool withinCatchUp(double now, double sent)
{
    return sent >= 0.0 && now - sent <= MAX_CATCH_UP && sent - now <= MAX_CATCH_UP;
}

// The seconds a record stamped at `sent` spent on the way: 0 for one stamped now or later, or
// beyond the catch-up.
inline double catchUpTime(double now, double sent)
{
    return withinCatchUp(now, sent) && now > sent ? now - sent : 0.0;
}
} // namespace netrecord
