#pragma once

#include "display/MiscRavioli.h"

#include <cstdint>
#include <string>

constexpr int OCCLUSION_WIDTH = 320;
constexpr int OCCLUSION_HEIGHT = 240;
constexpr int OCCLUSION_ROW_WORDS = OCCLUSION_WIDTH / 32;
constexpr int OCCLUSION_BMP_HEADER_SIZE = 62;
constexpr int OCCLUSION_MAX_CORNERS = 11;

// A polygon in viewport pixels, convex and clipped to the viewport.
struct OcclusionPolygon
{
    int32_t count;
    float xy[OCCLUSION_MAX_CORNERS][2];
};

// A render view's one-bit coverage map of the screen at 320 x 240, with the header of a
// monochrome picture ready so that a frame's map can be written out for inspection.
class COcclusionBuffer
{
  public:
    NAMED_HEAP_ALLOCATION(gMiscRavioliHeap)

    COcclusionBuffer();

    // Empties the map once a frame; the debug frame number decides a picture dump first.
    void clear();
    // Screen coordinates of a width x height viewport map onto the cells.
    void setViewportSize(float width, float height);
    // Scales the polygon in place and covers its pixels.
    void fillPolygon(OcclusionPolygon& polygon);
    // The map as a picture; nothing when the file cannot be made.
    void writeBitmap(const std::string& fileName) const;
    bool isCovered(int x, int y) const;

    uint8_t bmpHeader[OCCLUSION_BMP_HEADER_SIZE];
    uint32_t bits[OCCLUSION_HEIGHT * OCCLUSION_ROW_WORDS]; // pixel x: bit 31 - x % 32 of its word
    uint8_t bmpTrailer[2] = {};
    float scaleX = 0.5f;
    float scaleY = 0.5f;
    int32_t debugFrame = 0; // a multiple of 30 above 300 dumps "OccFrame%d.bmp" on clear

  private:
    void fillSpan(int y, int xs, int xe);
};
