#pragma once

#include "editor/tools/CTool2D.h"
#include "editor/tools/CurveLists.h"

#include <memory>

// Places a curve point by point: each left click adds the point under the cursor, a right click
// finishes the curve into the tool's list. Paths take the ground height under each point, roads
// height 0. While the curve is being built the map draws it with a rubber band to the cursor.
class CPlacePathTool : public CTool2D
{
  public:
    CPlacePathTool(CTerrain* terrain, int zoom, CurveList& list, uint32_t colour);
    void apply() override;
    const CEditCurve* curveUnderConstruction() const override { return m_curve.get(); }

  protected:
    virtual std::unique_ptr<CEditCurve> makeCurve() const;
    virtual float pointHeight(float x, float z) const;

    CurveList& m_list;
    std::unique_ptr<CEditCurve> m_curve;
    int m_previousLeft = 0;
    uint32_t m_colour;
};

// Whether a world point lies less than 10 map units from the map point, the map positions and the
// distance truncated.
bool isNearMapPoint2D(const CVector3& world, float mapX, float mapZ);
// The first point of the curve (a road's knot) less than 10 map units from the map point; null
// when none.
const CVector3* findCurvePoint2D(const CEditCurve& curve, float mapX, float mapZ);

// The first curve of the list with such a point; null when none.
CEditCurve* pickCurve2D(CurveList& list, float mapX, float mapZ);

// The index of that point in the curve's points (a road's knots), or -1.
int findCurvePointIndex2D(const CEditCurve& curve, float mapX, float mapZ);

// Drags the point a left press picks with the cursor until the button is let go; a road's knot
// takes its handles along.
class CMovePathPointTool : public CTool2D
{
  public:
    CMovePathPointTool(CTerrain* terrain, int zoom, CurveList& list);
    void apply() override;

  protected:
    // What follows the release of a dragged point, before the map is redrawn.
    virtual void released(CEditCurve&) {}
    void movePointToCursor();

    CurveList& m_list;
    CEditCurve* m_curve = nullptr;
    int m_point = -1;
};

// A road end let go near a snap frame of a world object jumps onto the frame and takes its
// direction.
class CMoveRoadPointTool : public CMovePathPointTool
{
  public:
    CMoveRoadPointTool(CTerrain* terrain, int zoom, CurveList& list);

  protected:
    void released(CEditCurve& curve) override;
};

// Deletes the point a left click picks; a curve left without points goes from its list.
class CDeletePathPointTool : public CTool2D
{
  public:
    CDeletePathPointTool(CTerrain* terrain, int zoom, CurveList& list);
    void apply() override;

  protected:
    CurveList& m_list;
};

class CDeleteRoadPointTool : public CDeletePathPointTool
{
  public:
    CDeleteRoadPointTool(CTerrain* terrain, int zoom, CurveList& list);
};

// Deletes the curve of its list that a left click picks, then redraws the map.
class CDeletePathTool : public CTool2D
{
  public:
    CDeletePathTool(CTerrain* terrain, int zoom, CurveList& list);
    void apply() override;

  protected:
    // What the tool does with the picked curve before it leaves the list.
    virtual void usePicked(CEditCurve&) {}

    CurveList& m_list;
};

class CDeleteRoadTool : public CDeletePathTool
{
  public:
    CDeleteRoadTool(CTerrain* terrain, int zoom, CurveList& list);
};

// A road of straight segments.
class CPlaceStraightRoadTool : public CPlacePathTool
{
  public:
    CPlaceStraightRoadTool(CTerrain* terrain, int zoom, CurveList& list, uint32_t colour);

  protected:
    float pointHeight(float, float) const override { return 0.0f; }
};

// A road of Bezier segments, its handles on the knots until they are moved.
class CPlaceRoadTool : public CPlaceStraightRoadTool
{
  public:
    CPlaceRoadTool(
        CTerrain* terrain, int zoom, CurveList& list, uint32_t colour, uint32_t handleColour);

  protected:
    std::unique_ptr<CEditCurve> makeCurve() const override;

  private:
    uint32_t m_handleColour;
};
