/*
 * Finds the mesh snap frame nearest the mouse on the 2D map and moves one end of a road or path
 * onto such a frame. findSnapObject yields a frame with its world position, isCurveEndpoint tells
 * which end of a curve lies at a given position, and snapCurveEndToNode rewrites an end in the way
 * its curve's kind needs. The functions keep no state between calls; they work on the editor's
 * globals and the objects passed in.
 */
#include "editor/tools/RoadSnapping.h"

#include "core/CEntity.h"
#include "editor/EditorGlobals.h"
#include "editor/map2d/MapRenderer2D.h"
#include "editor/map2d/MapState2D.h"
#include "editor/tools/CEditRoad.h"
#include "editor/tools/RoadTypes.h"
#include "editor/tools/SnapNodes.h"
#include "meshes/CMeshFile.h"
#include "terrain/CTerrain.h"

#include <cmath>

namespace
{

// The world points that make a curve's ends: its points, or a road's knot positions.
std::vector<const CVector3*> curvePoints(const CEditCurve& curve)
{
    // The pointers lead into the curve's own vectors, so they hold only until a point or knot is
    // added or removed. A missing vector gives an empty list.
    std::vector<const CVector3*> points;
    if (curve.kind == CEditCurve::KIND_ROAD)
    {
        const std::vector<RoadKnot>* knots = static_cast<const CEditRoad&>(curve).getKnots();
        for (size_t i = 0; knots != nullptr && i < knots->size(); ++i)
        {
            points.push_back(&(*knots)[i].pos);
        }
        return points;
    }
    for (size_t i = 0; curve.points != nullptr && i < curve.points->size(); ++i)
    {
        points.push_back(&(*curve.points)[i]);
    }
    return points;
}

// A null terrain counts as ground at height 0.
float groundUnder(const CTerrain* terrain, float x, float z)
{
    return terrain != nullptr ? terrain->groundAt(x, 1.0e16f, z, nullptr, nullptr, true) : 0.0f;
}

void snapRoadEnd(const CVector3& forward, CEditRoad& road, double x, double z, bool isFirst)
{
    if (road.knots == nullptr || road.knots->empty())
    {
        return;
    }
    RoadKnot& knot = isFirst ? road.knots->front() : road.knots->back();
    const CVector3 off = gOverlapRoadsWhenSnapping != 0 ? forward : CVector3{};
    const float sign = isFirst ? -1.0f : 1.0f;
    // Only the knot backs off by the forward vector when roads overlap; the handle is still
    // measured from (x, z). With forward (0, 0, 1) and a frame at x 100, z 200, the first end's
    // knot then goes to z 199 and its in-handle to z 160.
    knot.pos = CVector3{float(x - off.x), 0.0f, float(z - off.z)};
    // The road's selected handle is its in-handle until a slope tool picks the other one.
    knot.handleIn =
        CVector3{float(x + 40.0 * sign * forward.x), 0.0f, float(z + 40.0 * sign * forward.z)};
    // Mirrored last, because it needs both the new knot position and the new in-handle.
    knot.handleOut = mirroredHandle(knot.pos, knot.handleIn);
}

void snapPathEnd(const CVector3& forward,
                 CEditCurve& path,
                 double x,
                 double z,
                 bool isFirst,
                 const CTerrain* terrain)
{
    if (path.points == nullptr || path.points->empty())
    {
        return;
    }
    std::vector<CVector3>& points = *path.points;
    const float ex = float(x);
    const float ez = float(z);
    (isFirst ? points.front() : points.back()) = CVector3{ex, groundUnder(terrain, ex, ez), ez};
    if (points.size() < 2)
    {
        return; // a lone point has no neighbour to align
    }
    // Unlike a road's handle, the neighbour lies along +forward at either end: a frame at x 100
    // with forward (1, 0, 0) puts it at x 110.
    const float nx = float(x + 10.0 * forward.x);
    const float nz = float(z + 10.0 * forward.z);
    (isFirst ? points[1] : points[points.size() - 2]) =
        CVector3{nx, groundUnder(terrain, nx, nz), nz};
}

} // namespace

void findSnapObject(SnapResult& result)
{
    // Only node is cleared. When nothing is near, the other fields keep their old values, so node
    // must be tested before they are read.
    result.node = nullptr;
    if (gWorldObjects == nullptr)
    {
        return;
    }
    // The zoom turns ten map pixels into world units for the sphere test, which is made in the
    // world; the frames themselves compete by pixel distance.
    const double radius = 10.0 * getZoom2D();
    const float mouse[2] = {float(gMouseX), float(gMouseY)};
    const CVector3 cursor = mapToWorld2D(mouse);
    for (CEntityLink* link = gWorldObjects->first; link != nullptr; link = link->next)
    {
        CEntity* object = link->entity;
        if (object == nullptr)
        {
            continue;
        }
        const CVector3 position = object->position();
        if (distance2D(position.x, position.z, cursor.x, cursor.z) >= object->worldRadius + radius)
        {
            continue;
        }
        forEachSnapNode(*object,
                        [&](const MeshFrame& frame, const CMatrix43& world)
                        {
                            const CVector3 at = world.row(3);
                            const CVector3 map = worldToMapVec2D(&at);
                            const double s = distance2D(mouse[0], mouse[1], map.x, map.y);
                            if (result.node == nullptr || s < result.distance)
                            {
                                result = {&frame, world, object, s, at.x, at.z};
                            }
                            // Keeps the visit going, since a later frame may be nearer.
                            return true;
                        });
    }
}

bool isCurveEndpoint(const CEditCurve& curve, double x, double z, bool* isFirst)
{
    const std::vector<const CVector3*> points = curvePoints(curve);
    if (points.empty())
    {
        return false;
    }
    // Compared as floats without a tolerance: a stored coordinate that was widened to double still
    // matches after narrowing.
    const auto at = [&](const CVector3* p) { return p->x == float(x) && p->z == float(z); };
    // Tested before the last point, so a closed curve or a lone point answers as its first end.
    // When neither matches, isFirst is left unwritten.
    if (at(points.front()))
    {
        *isFirst = true;
        return true;
    }
    if (at(points.back()))
    {
        *isFirst = false;
        return true;
    }
    return false;
}

void snapCurveEndToNode(const CVector3& forward,
                        CEditCurve& curve,
                        double x,
                        double z,
                        bool isFirst,
                        const CTerrain* terrain)
{
    if (curve.kind == CEditCurve::KIND_ROAD)
    {
        snapRoadEnd(forward, static_cast<CEditRoad&>(curve), x, z, isFirst);
    }
    else
    {
        snapPathEnd(forward, curve, x, z, isFirst, terrain);
    }
    redraw2DView();
}
