#pragma once

#include "display/MiscRavioli.h"

#include <bitset>
#include <cstdint>

constexpr int OCCLUSION_WIDTH = 320;
constexpr int OCCLUSION_HEIGHT = 240;

// A render view's one-bit coverage map, 320 x 240 cells over the viewport, on the views' heap.
class COcclusionBuffer
{
  public:
    NAMED_HEAP_ALLOCATION(gMiscRavioliHeap)

    void clear() { m_cells.reset(); }
    // Screen coordinates of a width x height viewport map onto the cells.
    void setViewportSize(float width, float height);

  private:
    std::bitset<OCCLUSION_WIDTH * OCCLUSION_HEIGHT> m_cells;
    float m_scaleX = 0.5f;
    float m_scaleY = 0.5f;
};
