#pragma once

#include "core/CVector3.h"

#include <cstdint>

class CEditCurve;
class CEditRoad;
class CTerrain;

extern int32_t gSmoothIterations;    // moving-average passes, taken from each curve
extern int32_t gSmoothBandHalfWidth; // world units beside the road whose posts are flattened

// Evens out the ground under each segment of a straight road (the segments that run mainly
// along x), listing the profile passes in "MyDebug.txt". Records no undo and leaves the
// terrain's derived data to the caller.
void smoothTerrainAlongStraightRoad(CTerrain& terrain, const CEditCurve& curve);
// Computes, smooths and lists the road's height profile in "ccurve.txt"; the terrain is kept.
void smoothTerrainAlongCurvedRoad(CTerrain& terrain, CEditRoad& road);
void smoothTerrainAlongSegment(CVector3 p0, CVector3 p1, CTerrain& terrain);

// 0 when segment ab and segment cd (x and z) do not meet, 2 when they are parallel or
// collinear, 1 when they meet, with the meeting point's x and z in out.
int segmentsIntersect2D(
    const CVector3& a, const CVector3& b, const CVector3& c, const CVector3& d, CVector3& out);
