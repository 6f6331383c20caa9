#pragma once

#include <cstdint>

// Longest text printFixedSix writes: a sign, 39 integer digits (FLT_MAX), a point, six decimals.
constexpr int FIXED_SIX_MAX = 48;

// Writes the value as "%6.6f" prints it in the "C" locale (its exact binary value rounded half to
// even at the sixth decimal) and returns the end of the text.
char* printFixedSix(char* out, float value);
// The float the text printFixedSix writes reads back as.
float printedFloat(float value);
// Writes the decimal digits of the value and returns their end (at most 20).
char* printDecimal(char* out, uint64_t value);
