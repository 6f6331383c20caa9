#pragma once

#include "core/CVector3.h"

#include <cmath>
#include <cstdint>

// Rounding modes of setFpuRounding, in the processor's control-word encoding.
constexpr uint32_t FPU_ROUND_NEAREST = 0x000; // ties to even
constexpr uint32_t FPU_ROUND_DOWN = 0x400;    // toward minus infinity
constexpr uint32_t FPU_ROUND_UP = 0x800;
constexpr uint32_t FPU_ROUND_TOWARD_ZERO = 0xC00;

constexpr float PI_F = 3.1415927f;
constexpr float TWO_PI_F = 6.2831855f;

struct IntRect
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;

    bool operator==(const IntRect&) const = default;
};

// About 1 / sqrt(x) for x > 0, from an eight-bit seed and one Newton step; relative error of a
// few millionths. Zero gives a large finite number.
double fastInvSqrt(double x);
// a - n * b with n the integer nearest a / b, ties to even.
double ieeeRemainder(double a, double b);
// Clips rect to clip, whose right and bottom edges belong to it: -1 wholly outside (rect
// unchanged), 0 wholly inside (unchanged), 1 clipped.
int clipRect(IntRect& rect, const IntRect& clip);
// 1 for x >= 0 (negative zero included), -1 otherwise and for NaN.
float signOf(double x);
// Sets the rounding mode (bits 10 and 11 of mode) and returns the previous one, so a bracket
// can restore it. The program runs in round-to-nearest; conversions that need another rounding
// say so with the helpers below rather than through a global mode.
uint32_t setFpuRounding(uint32_t mode);
// Reads one byte in every 32 of [p, p + size), at least the byte at p, to bring a block into
// the cache before working through it.
void touchMemory(const uint8_t* p, uint32_t size);
// b - a, corrected by one turn into [-pi, pi] for angles within one turn of each other.
float angleDelta(float a, float b);

class CHierarchyNode;

// The translation of the node's world transform: its own transform followed by its parents' up
// to the root.
CVector3& nodeWorldPosition(CVector3& out, const CHierarchyNode& node);

// Float-to-integer conversions, each with its rounding stated.
inline int32_t floorToInt(double x) { return static_cast<int32_t>(std::floor(x)); }
inline int32_t truncToInt(double x) { return static_cast<int32_t>(std::trunc(x)); }
inline int32_t nearestToInt(double x) // ties to even
{
    return static_cast<int32_t>(std::nearbyint(x));
}
