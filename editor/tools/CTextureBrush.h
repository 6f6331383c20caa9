#pragma once

#include "core/CRefCounted.h"
#include "display/CMaterial.h"
#include "editor/tools/CTerrainBrush.h"

// Paints the 16 x 16 quadrant under the cursor with its material: a press paints once (or turns
// the texture of a quadrant that already has it), a drag paints every quadrant it enters; the
// right button flips the quadrant's texture, with Shift turns it, with Ctrl clears it. In the
// fill modes every click paints the whole map instead: its open quadrants or all of them.
class CTextureBrush : public CTerrainBrush
{
  public:
    static constexpr int32_t FILL_SINGLE_CELL = 0;
    static constexpr int32_t FILL_OPEN_CELLS = 1;
    static constexpr int32_t FILL_ALL_CELLS = 2;

    explicit CTextureBrush(CTerrain* terrain);
    // "Texture Brush Parameters": the fill mode and auto-flipping.
    void showParameters() override;
    void getStatusText(char* buffer, size_t size) const override;
    void handleInput() override;
    void apply(int place) override;

    void setMaterial(CMaterial* material) { m_material = CRef<CMaterial>(material); }
    CMaterial* material() const { return m_material.get(); }

    bool autoFlipping = true;
    int32_t fillMode = FILL_SINGLE_CELL;

  private:
    void paintQuadrant(float x, float z);
    // Each painted quadrant turns one step further than the last, every fifth flips instead,
    // so a painted area does not repeat its texture.
    void autoFlip(float x, float z);
    // Paints every quadrant of the map (only those without a texture when openOnly) one to four
    // times at random, so the auto-flip cycle leaves them in random orientations.
    void fill(bool openOnly);

    CRef<CMaterial> m_material;
    int32_t m_flipCounter = 0;
    bool m_leftLatch = false;
};
