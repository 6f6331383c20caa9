#pragma once

class CEditCurve;
struct CVector3;

// What the map's drawing asks of the map view: the current tool's type and the curve it is
// placing, and where the terrain view's 3D brush stands. The map view answers once it is made
// (init2DView); before, these defaults answer: no tool, no curve, no brush.
class CMapViewQueries2D
{
  public:
    virtual ~CMapViewQueries2D() = default;

    virtual int currentToolType() const { return 0; }
    virtual const CEditCurve* curveUnderConstruction() const { return nullptr; }
    virtual bool brushPosition(CVector3*) const { return false; }
};

const CMapViewQueries2D& mapViewQueries2D();
// The queries must outlive every later draw of the map.
void setMapViewQueries2D(const CMapViewQueries2D& queries);
