#pragma once

#include "core/CVector3.h"

#include <cstdint>

class CCameraView;
class CEditCurve;
class CEditRoad;
class CTerrain;

// The colour counter of the curves in the 3D view: p0 steps by 16 every frame, p1 when p0 wraps,
// p2 when p1 wraps, so the curves pulse.
struct CurvePulse
{
    uint8_t p0 = 0;
    uint8_t p1 = 0;
    uint8_t p2 = 0;

    void advance();
};

extern CurvePulse gCurvePulse;
// The path the 3D path-point brush is building, not yet in the path list; null when none.
extern CEditCurve* gBrushCurve;

// Where the curves go: debug primitives of a camera view, or a test's record.
class CCurvePrimitives
{
  public:
    virtual ~CCurvePrimitives() = default;
    virtual void marker(const CVector3& at, uint32_t colour) = 0;
    virtual void line(const CVector3& a, const CVector3& b, uint32_t colour) = 0;
    virtual void box(const CVector3& low, const CVector3& high, uint32_t colour) = 0;
};

// One frame of the paths of the path list and of the brush's path, after one step of the pulse:
// a marker at every point, a line along every segment, roads as sampled polylines, map walls as
// closed loops whose stored points take the ground's height. brush is the 3D brush's position,
// where the brush's path would go on.
void drawCurves3D(CTerrain& terrain, CCurvePrimitives& out, const CVector3& brush);
void drawCurves3D(CTerrain& terrain, CCameraView& view, const CVector3& brush);
// One road of Bezier segments: a box at each knot, 19 sampled lines a segment on the ground.
void drawRoadCurve3D(CTerrain& terrain, CCurvePrimitives& out, const CEditRoad& road);
