#pragma once

#include "core/CMatrix43.h"
#include "core/CVector3.h"
#include "weapons/CListedObject.h"

#include <cstdint>

// A strip laid on the ground behind a dropper: up to 16 cross-sections 3.4 units wide, each
// 0.09 above the ground, joined by quads; a point is on the strip within 1.5 of a quad centre.
// The fire trails and the oil slicks are such strips in lists of their own.
class CGroundStrip : public CListedObject
{
  public:
    static constexpr int32_t MAX_SECTIONS = 16;
    static constexpr float HALF_WIDTH = 1.7f;
    static constexpr float SECTION_SPACING = 1.9f;
    static constexpr float ABOVE_GROUND = 0.09f;
    static constexpr float START_LIFE = 15.0f;
    static constexpr float CLOSING_LIFE = 10.0f;    // below it the strip takes no more sections
    static constexpr float SPACING_SQUARED = 3.61f; // 1.9 units between sections
    static constexpr float REACH_SQUARED = 2.25f;   // 1.5 units from a quad centre

    // In x and z the bounds, then in 3D within 1.5 of a quad centre (exactly 1.5 is off).
    bool containsPoint(const CVector3& point) const;

    int32_t count = 3; // cross-sections in use, 3 to 16; quad i joins sections i and i + 1
    float life = START_LIFE;
    CVector3 sections[MAX_SECTIONS][2] = {}; // minus side, plus side
    uint8_t tiles[MAX_SECTIONS] = {};        // tile of a 4 x 4 sheet for each quad
    CVector3 centres[MAX_SECTIONS] = {};     // the mean of each quad's four corners
    CVector3 boundsMin;                      // x and z only
    CVector3 boundsMax;

  protected:
    // Three sections back from 3.8 units ahead of the point along the frame's forward row, each
    // across its first row.
    CGroundStrip(const CVector3& point, const CMatrix43& frame);

    // Full, or too old to grow: the dropper goes on with a new strip.
    bool isClosed() const { return count == MAX_SECTIONS || life < CLOSING_LIFE; }
    // A new section at the point once it lies 1.9 from the last one's middle.
    void growTo(const CVector3& point, const CMatrix43& frame);

  private:
    void setSection(int32_t index, const CVector3& centre, const CVector3& right);
    void closeQuad(int32_t index);
};
