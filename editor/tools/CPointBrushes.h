#pragma once

#include "editor/tools/CTerrainBrush.h"

#include <memory>
#include <vector>

class CCameraView;
class CEditCurve;
class CEditPath;
class CLightObject;

// Builds paths point by point at the brush and edits those of the path list: without a selection
// left clicks append points to a new path, Delete takes back its last point (Ctrl+Delete drops
// it) and a held right button puts it into the path list; a right click picks the point of a
// listed path nearest the pointer, which then follows the brush; a left click leaves a copy of it
// behind, Delete removes it (Ctrl+Delete its whole path) and a right click lets it go.
class CPathPointBrush : public CTerrainBrush
{
  public:
    explicit CPathPointBrush(CTerrain* terrain);
    ~CPathPointBrush() override;

    // "Edit Label" for the path being built, else the selected one.
    void showParameters() override;
    void getStatusText(char* buffer, size_t size) const override;
    void handleInput() override;

    const CEditPath* building() const { return m_building.get(); }
    const CEditCurve* selected() const { return m_selected; }
    // The path being built, if any, joins the path list with the brush position as its cursor
    // point (as a held right button finishes it); a save does this first, so the path is kept.
    void finishPath();

  private:
    bool pressDelete();
    void pickOrRelease();
    CEditCurve* editedPath() const;
    // Forgets a selected path that has left the path list meanwhile.
    void dropStaleSelection();

    std::unique_ptr<CEditPath> m_building; // not yet in the path list
    CEditCurve* m_selected = nullptr;      // a path of the path list
    int m_current = -1;                    // the point of the edited path being worked, -1 none
    bool m_deleteLatch = false;
};

// Places the mission's point lights: a left click opens "Edit Light Properties" for a new light
// at the brush, a right click for the light whose radius holds the brush (nothing without one).
class CLightPointBrush : public CTerrainBrush
{
  public:
    explicit CLightPointBrush(CTerrain* terrain);
    void handleInput() override;
    // 1: a new light; 0: the light at the brush.
    void apply(int place) override;

  private:
    CLightObject* m_current = nullptr; // in gLightObjects
};

// Where the light-point brush stood after its last input.
extern CVector3 gLightBrushPosition;

// Edits a list of loose points, which no command reaches: a left press leaves a copy of the brush
// position in the list, a right press picks the point nearest the pointer (or lets the picked one
// go), the picked point follows the brush and Delete removes it.
class CPointSelectBrush : public CTerrainBrush
{
  public:
    explicit CPointSelectBrush(CTerrain* terrain);
    void getStatusText(char* buffer, size_t size) const override;
    void handleInput() override;

    std::vector<CVector3> points;
    int selected = -1; // the picked point, -1 none

  private:
    bool m_deleteLatch = false;
};

// The index of the point showing nearest to the pointer among those pickPointNearCursor picks
// (with w = 1), when its squared distance is below 100 and bestDistance; else -1.
int pickNearestPoint(const std::vector<CVector3>& points,
                     const CCameraView& view,
                     float* bestDistance);
