#pragma once

#include "core/CVector3.h"

#include <cstdint>

// The crossings the box-overlap test collects: edges of one box clipped against the faces of
// the other, in the other box's frame about its centre. Emptied by the test at its start.
constexpr int32_t CLIP_POINT_CAPACITY = 48;
extern CVector3 gClipPoints[CLIP_POINT_CAPACITY];
extern int32_t gClipPointCount;
// Crossings found while the buffer was full; they are not kept.
extern int32_t gClipPointsDropped;
extern CVector3 gClipHalfExtents;

// Appends the crossings of the eight corners' twelve edges with the faces of the box of half
// extents e about the origin; true when the buffer holds any point.
bool clipBoxEdges(const CVector3& e, const CVector3* corners);
// Appends the crossing of the edge from p to q with the plane coordinate[axis] = sign x half
// extent (axis 1 to 3 for x to z) when it lies on that face.
void clipEdgeAtFace(int axis, float sign, const CVector3& p, const CVector3& q);
