#pragma once

#include "editor/tools/CurveLists.h"

#include <cstdint>
#include <string>
#include <vector>

class CTerrain;

// The heights that a filter bitmap's grey range 0 to 255 spreads over, in meters.
struct FilterHeights
{
    float minimum = 10.0f;
    float maximum = 50.0f;
};
extern FilterHeights gFilterHeights;

// Sets the terrain's 256 x 256 height samples from the blue bytes of a 24-bit uncompressed
// bitmap of at least 256 x 256, after asking for the height range. A bitmap it cannot use is
// refused with a message and changes nothing; false then.
bool applyFilterBitmap(const std::string& path, CTerrain* terrain);
// Writes the height samples as a 256 x 256 grey bitmap (low 8 bits of each height), through a
// temporary file; false with a message when it cannot be written.
bool exportHeightBitmap(const std::string& path, CTerrain* terrain);

// Writes the roads as a 1024 x 1024 black-and-white bitmap, one pixel for 4 x 4 world units,
// each road as wide as its lanes, through a temporary file; false with a message when it cannot
// be written.
bool exportRoadBitmap(const std::string& path, const CurveList& roads);

// A 24-bit bottom-up bitmap's file bytes: headers and pixel rows (width x 3 bytes each, bottom
// row first, no padding for these widths).
std::vector<uint8_t> bitmapFileBytes(int width, int height, const std::vector<uint8_t>& pixels);
