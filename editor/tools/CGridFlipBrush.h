#pragma once

#include "editor/tools/CTerrainBrush.h"

// Sets how the terrain quadrant under the cursor is split into triangles: a click flips it, and a
// drag paints that new split over every quadrant crossed.
class CGridFlipBrush : public CTerrainBrush
{
  public:
    explicit CGridFlipBrush(CTerrain* terrain);
    void showParameters() override;
    void handleInput() override;

  private:
    bool m_pressed = false;
    bool m_painted = false;
};
