#pragma once

#include "editor/TerrainUtilities.h"
#include "editor/tools/CTerrainBrush.h"
#include "editor/tools/SelectedObject.h"

class CCameraView;
class CObjectHeader;
template <typename T> class CPtrList;

// The brushes let go of the carried object (a mission load takes the old objects away).
void clearSelectedObject();

// Places and arranges the mission's objects in the 3D view: a left click picks the object nearest
// the pointer on screen and carries it with the brush, each further left click leaves a copy
// behind; Ctrl and Shift turn it by the pointer's distance from the centre, R by a quarter turn,
// Delete removes it; a right click opens its "Place Object" dialog.
class CObjectBrush : public CTerrainBrush
{
  public:
    // brush tells where the current brush of the set stands, the grid a stringed object snaps
    // to around it.
    CObjectBrush(CTerrain* terrain, BrushPosition brush);
    ~CObjectBrush() override;

    // The carried object's name (the object file it came from).
    void getStatusText(char* buffer, size_t size) const override;
    void handleInput() override;
    void apply(int) override {}

    void selectNearest();
    void deleteSelected();
    void openObjectDialog();

  private:
    void dropCopy();

    BrushPosition m_brush;
    bool m_rLatch = false;
};

// The object among the list whose origin shows nearest to the pointer, counting only those that
// pickNodeNearCursor picks; null when none.
CObjectHeader* pickNearestObject(CPtrList<CObjectHeader>& objects, const CCameraView& view);
