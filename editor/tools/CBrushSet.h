#pragma once

#include "editor/tools/CTerrainBrush.h"

#include <memory>
#include <vector>

// The terrain view's 3D brushes, one of each kind the editor has; at most one is current.
class CBrushSet
{
  public:
    explicit CBrushSet(CTerrain* terrain);

    // The brush of that kind becomes current at the old brush's position (the origin when none
    // was current); false, and no brush current, when there is none of that kind.
    bool selectBrush(int32_t type);
    CTerrainBrush* findByType(int32_t type) const;
    CTerrainBrush* current() const { return m_current; }

  private:
    std::vector<std::unique_ptr<CTerrainBrush>> m_brushes; // in construction order
    CTerrainBrush* m_current = nullptr;
};
