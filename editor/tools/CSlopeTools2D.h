#pragma once

#include "editor/tools/CTool2D.h"
#include "editor/tools/CurveLists.h"

class CEditRoad;

// The knot of the road with a handle less than 10 map units from the map point, in-handles
// before out-handles at each knot; -1 when none. isIn tells which handle answered.
int findRoadHandle2D(const CEditRoad& road, float mapX, float mapZ, bool& isIn);

// Drags the slope handle of a road knot that a left press picks: the handle follows the cursor
// and the knot's other handle mirrors it through the knot. Only roads have handles; the map shows
// them while a slope tool is current. The whole map is redrawn on every drag frame and on release.
class CMoveSlopeTool : public CTool2D
{
  public:
    CMoveSlopeTool(CTerrain* terrain, int zoom, CurveList& list);
    void apply() override;

  protected:
    // The map is drawn again after the handle moved; after the release too when released.
    virtual void redrawAfterDrag(bool released);

    CurveList& m_list;
    CEditRoad* m_road = nullptr; // between the press that picked it and the release
    int m_knot = -1;
    bool m_handleIsIn = true;
    int m_pressX = 0; // the cursor when the handle was picked
    int m_pressY = 0;
};

// The road list's slope tool: a drag renders again only the map rectangle that covers the
// edited knot, its handles, the neighbouring segments' control points, the press and the cursor,
// joined with the previous frame's rectangle; the release draws nothing.
class CMoveRoadSlopeTool : public CMoveSlopeTool
{
  public:
    CMoveRoadSlopeTool(CTerrain* terrain, int zoom, CurveList& list);

  protected:
    void redrawAfterDrag(bool released) override;

  private:
    int m_previous[4] = {0, 0, -1, -1}; // left, top, right, bottom; right < left: none
};
