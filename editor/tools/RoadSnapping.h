#pragma once

#include "core/CMatrix43.h"

class CEditCurve;
class CEntity;
class CTerrain;
struct MeshFrame;

// The snap frame nearest the mouse on the 2D map, with its world matrix (the frame's local
// matrix followed by the object's) and world position.
struct SnapResult
{
    const MeshFrame* node = nullptr;
    CMatrix43 matrix;
    CEntity* object = nullptr;
    double distance = 0.0; // from the mouse, in map pixels
    double x = 0.0;
    double z = 0.0;
};

// Every object of the world whose bounding sphere, widened by 10 map pixels, reaches the mouse
// offers its snap frames; the nearest wins, the first found among equals. result.node stays null
// when none is near.
void findSnapObject(SnapResult& result);
// Whether the world position (x, z) is exactly the first or the last point of the curve (a
// road's knot position); a curve without points has no end.
bool isCurveEndpoint(const CEditCurve& curve, double x, double z, bool* isFirst);
// Moves the curve's end onto a snap frame at (x, z) facing forward. A road's end knot goes there
// (less the forward axis while roads overlap when snapping) with its in-handle 40 units along the
// axis, against it at the first end; a path's end point and its neighbour go onto the ground, the
// neighbour 10 units along the axis. The map is redrawn.
void snapCurveEndToNode(const CVector3& forward,
                        CEditCurve& curve,
                        double x,
                        double z,
                        bool isFirst,
                        const CTerrain* terrain);
