#pragma once

#include "editor/tools/CTool2D.h"
#include "editor/tools/CurveLists.h"

// A tool that edits the properties of the curve a left click picks in a dialog; OK stores what
// the dialog holds, Cancel nothing. Each press picks once; the next click picks again.
class CCurvePropertyTool2D : public CTool2D
{
  public:
    CCurvePropertyTool2D(CTerrain* terrain, int zoom, CurveList& list);
    void apply() override;

  protected:
    virtual void editPicked(CEditCurve& curve) = 0;

  private:
    CurveList& m_list;
    int m_previousLeft = 0;
};

// "Edit Label": the picked path's name, at most 255 characters.
class CEditPathLabelTool : public CCurvePropertyTool2D
{
  public:
    CEditPathLabelTool(CTerrain* terrain, int zoom, CurveList& list);

  protected:
    void editPicked(CEditCurve& curve) override;
};

// "Edit Properties": the picked road's label and its road type, chosen by name from the road
// types in table order; a name no type has leaves the road without one (-1).
class CEditRoadPropertiesTool : public CCurvePropertyTool2D
{
  public:
    CEditRoadPropertiesTool(CTerrain* terrain, int zoom, CurveList& list);

  protected:
    void editPicked(CEditCurve& curve) override;
};
