#pragma once

#include "core/CList.h"
#include "editor/tools/CTerrainBrush.h"

#include <memory>
#include <vector>

// The terrain view's 3D brushes, one of each kind the editor has; at most one is current, and its
// model is in the world's draw and update lists (one reference each).
class CBrushSet
{
  public:
    CBrushSet(CTerrain* terrain,
              CList<CObjectHeader>* drawList = nullptr,
              CList<CObjectHeader>* updateList = nullptr);
    // No brush stays current, so the lists let go of its model.
    ~CBrushSet();
    CBrushSet(const CBrushSet&) = delete;
    CBrushSet& operator=(const CBrushSet&) = delete;

    // The current brush's model leaves the lists; the brush of that kind becomes current at the
    // old brush's position (the origin when none was current) and its model joins the draw list
    // and then the update list. False, and no brush current, when there is none of that kind.
    bool selectBrush(int32_t type);
    CTerrainBrush* findByType(int32_t type) const;
    CTerrainBrush* current() const { return m_current; }

  private:
    std::vector<std::unique_ptr<CTerrainBrush>> m_brushes; // in construction order
    CTerrainBrush* m_current = nullptr;
    CList<CObjectHeader>* m_drawList;
    CList<CObjectHeader>* m_updateList;
};
