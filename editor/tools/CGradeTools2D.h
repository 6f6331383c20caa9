#pragma once

#include "editor/tools/CCurvePropertyTools2D.h"
#include "editor/tools/CCurveTools2D.h"

// Places a curve of Bezier segments point by point, each point at the ground height under it.
class CBezierPathTool : public CPlacePathTool
{
  public:
    CBezierPathTool(
        CTerrain* terrain, int zoom, CurveList& list, uint32_t colour, uint32_t handleColour);

  protected:
    std::unique_ptr<CEditCurve> makeCurve() const override;

  private:
    uint32_t m_handleColour;
};

// A left click on a guide curve writes its grade into the terrain (into the undo group of the
// click) and removes the curve from its list; the map is redrawn on every click.
class CApplyGradeTool : public CDeletePathTool
{
  public:
    CApplyGradeTool(CTerrain* terrain, int zoom, CurveList& list);

  protected:
    void usePicked(CEditCurve& curve) override;
};

// A left click on a road opens "Smooth Options" with its smoothing passes and width; OK stores
// them (each text read like atoi, the passes keeping their low 16 bits).
class CSmoothAlongRoadTool : public CCurvePropertyTool2D
{
  public:
    CSmoothAlongRoadTool(CTerrain* terrain, int zoom, CurveList& list);

  protected:
    void editPicked(CEditCurve& curve) override;
};
