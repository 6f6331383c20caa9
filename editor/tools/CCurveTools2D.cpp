/*
 * Tools that place, move and delete the points of paths and roads on the 2D map, with the point
 * lookup they share. The curve list owns the curves; a curve being placed belongs to its tool
 * until a right click hands it over. Points are stored in world units but picked in map pixels,
 * the cursor plus the scroll offset. Roads keep their points in knots with two handles, other
 * curves in a plain point list, so the code branches on the curve's kind. The road tools reuse the
 * path tools' steps and replace single hooks.
 */
#include "editor/tools/CCurveTools2D.h"

#include "editor/map2d/MapRenderer2D.h"
#include "editor/map2d/MapState2D.h"
#include "editor/tools/CEditPath.h"
#include "editor/tools/CEditRoad.h"
#include "editor/tools/RoadSnapping.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cmath>

CPlacePathTool::CPlacePathTool(CTerrain* terrain, int zoom, CurveList& list, uint32_t colour)
    : CTool2D(terrain, zoom), m_list(list), m_colour(colour)
{
    m_type = 9;
}

std::unique_ptr<CEditCurve> CPlacePathTool::makeCurve() const
{
    return std::make_unique<CEditPath>(m_colour);
}

// Probes the ground from far above and drops the fraction, so ground at 12.7 gives 12.
float CPlacePathTool::pointHeight(float x, float z) const
{
    if (m_terrain == nullptr)
    {
        return 0.0f;
    }
    return std::trunc(m_terrain->groundAt(x, 1.0e16f, z, nullptr, nullptr, true));
}

// A new left press adds a point and the first one also creates the curve; holding the button adds
// nothing more. A right click moves the curve into the list, which leaves m_curve empty, so the
// next press starts another curve. Without a curve it does nothing.
void CPlacePathTool::apply()
{
    const float x = worldX(0);
    const float z = worldZ(0);
    if (m_left != 0 && m_previousLeft == 0)
    {
        if (!m_curve)
        {
            m_curve = makeCurve();
            m_curve->init();
        }
        m_curve->addPointIfMoved(CVector3{x, pointHeight(x, z), z});
    }
    else if (m_curve && m_right != 0)
    {
        m_list.push_back(std::move(m_curve));
        redraw2DView();
    }
    m_previousLeft = m_left;
}

namespace
{

// A missing list counts as no points.
size_t pointCount(const CEditCurve& curve)
{
    if (curve.kind == CEditCurve::KIND_ROAD)
    {
        const auto* knots = static_cast<const CEditRoad&>(curve).getKnots();
        return knots != nullptr ? knots->size() : 0;
    }
    return curve.getPointList() != nullptr ? curve.getPointList()->size() : 0;
}

} // namespace

// Finds the point's address first and then turns it into an index, or -1. In a plain list the
// distance from the first element is the index. A road's point is a field inside a knot, so the
// addresses are compared one by one. A point that was found also proves that the list exists.
int findCurvePointIndex2D(const CEditCurve& curve, float mapX, float mapZ)
{
    const CVector3* point = findCurvePoint2D(curve, mapX, mapZ);
    if (point == nullptr)
    {
        return -1;
    }
    if (curve.kind == CEditCurve::KIND_ROAD)
    {
        const auto& knots = *static_cast<const CEditRoad&>(curve).getKnots();
        for (size_t i = 0; i < knots.size(); ++i)
        {
            if (&knots[i].pos == point)
            {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    return static_cast<int>(point - curve.getPointList()->data());
}

CMovePathPointTool::CMovePathPointTool(CTerrain* terrain, int zoom, CurveList& list)
    : CTool2D(terrain, zoom), m_list(list)
{
    m_type = 11;
}

// A drag spans several calls: the first finds a point under the pressed cursor and returns, and
// later ones move it until the button is up. m_curve points into the list, so the curve must not
// be removed during a drag.
void CMovePathPointTool::apply()
{
    const float mapX = static_cast<float>(m_cursorX + m_scrollX);
    const float mapZ = static_cast<float>(m_cursorY + m_scrollY);
    if (m_curve == nullptr)
    {
        for (size_t i = 0; m_left != 0 && i < m_list.size() && m_curve == nullptr; ++i)
        {
            m_point = findCurvePointIndex2D(*m_list[i], mapX, mapZ);
            m_curve = m_point >= 0 ? m_list[i].get() : nullptr;
        }
        return;
    }
    // Moved before the button is tested, so the release position counts too.
    movePointToCursor();
    if (m_left == 0)
    {
        // The drag ends where the cursor let go.
        CEditCurve& moved = *m_curve;
        // Cleared before the hook runs, so the tool is already idle by then.
        m_curve = nullptr;
        released(moved);
    }
    redraw2DView();
}

// Changes x and z only; the height stays. A road's handles shift by the same amount as their knot,
// which keeps the bend's shape: a knot dragged from (100, 200) to (110, 195) takes a handle at
// (90, 200) to (100, 195).
void CMovePathPointTool::movePointToCursor()
{
    const CVector3 to{worldX(0), 0.0f, worldZ(0)};
    if (m_curve->kind == CEditCurve::KIND_ROAD)
    {
        RoadKnot& knot = (*static_cast<CEditRoad*>(m_curve)->knots)[size_t(m_point)];
        const float dx = to.x - knot.pos.x;
        const float dz = to.z - knot.pos.z;
        for (CVector3* p : {&knot.pos, &knot.handleIn, &knot.handleOut})
        {
            p->x += dx;
            p->z += dz;
        }
    }
    else
    {
        CVector3& point = (*m_curve->points)[size_t(m_point)];
        point.x = to.x;
        point.z = to.z;
    }
}

CMoveRoadPointTool::CMoveRoadPointTool(CTerrain* terrain, int zoom, CurveList& list)
    : CMovePathPointTool(terrain, zoom, list)
{
    m_type = 24;
}

// Only a road's end can join a snap object. The cursor is where the point was just dropped, so it
// serves to tell whether that was an end, and isFirst says which one.
void CMoveRoadPointTool::released(CEditCurve& curve)
{
    bool isFirst = false;
    if (!isCurveEndpoint(curve, worldX(0), worldZ(0), &isFirst))
    {
        return;
    }
    SnapResult snap;
    findSnapObject(snap);
    if (snap.node != nullptr)
    {
        snapCurveEndToNode(snap.matrix.row(2), curve, snap.x, snap.z, isFirst, m_terrain);
    }
}

CDeletePathPointTool::CDeletePathPointTool(CTerrain* terrain, int zoom, CurveList& list)
    : CTool2D(terrain, zoom), m_list(list)
{
    m_type = 13;
}

// Deletes the first matching point in list order, and the whole curve once its last point is gone.
void CDeletePathPointTool::apply()
{
    if (m_left == 0)
    {
        return;
    }
    const float mapX = static_cast<float>(m_cursorX + m_scrollX);
    const float mapZ = static_cast<float>(m_cursorY + m_scrollY);
    for (auto curve = m_list.begin(); curve != m_list.end(); ++curve)
    {
        const int index = findCurvePointIndex2D(**curve, mapX, mapZ);
        if (index < 0)
        {
            continue;
        }
        if ((*curve)->kind == CEditCurve::KIND_ROAD)
        {
            auto& knots = *static_cast<CEditRoad&>(**curve).knots;
            knots.erase(knots.begin() + index);
        }
        else
        {
            (*curve)->points->erase((*curve)->points->begin() + index);
        }
        if (pointCount(**curve) == 0)
        {
            m_list.erase(curve);
        }
        // Needed after a deletion: erasing the curve invalidates the iterator the loop would
        // advance.
        break;
    }
    m_left = 0; // one click deletes one point
    redraw2DView();
}

CDeleteRoadPointTool::CDeleteRoadPointTool(CTerrain* terrain, int zoom, CurveList& list)
    : CDeletePathPointTool(terrain, zoom, list)
{
    m_type = 26;
}

// Compares whole map pixels, so the reach is just under 10 pixels at any zoom. At zoom 4 the world
// point (400, 200) lies at pixel (100, 50): a click at (107, 57) is 9.9 away and hits, one at
// (108, 57) is 10.6 away and misses.
bool isNearMapPoint2D(const CVector3& world, float mapX, float mapZ)
{
    const int qx = static_cast<int>(mapX);
    const int qz = static_cast<int>(mapZ);
    const int mx = static_cast<int>(world.x / getZoom2D());
    const int mz = static_cast<int>(world.z / getZoom2D());
    return static_cast<int>(std::sqrt(double((qz - mz) * (qz - mz) + (qx - mx) * (qx - mx)))) < 10;
}

// Returns the first point in reach, not the nearest. The pointer leads into the curve's own
// storage and is valid only until its points are added to or erased.
const CVector3* findCurvePoint2D(const CEditCurve& curve, float mapX, float mapZ)
{
    const auto near = [&](const CVector3& p) { return isNearMapPoint2D(p, mapX, mapZ); };
    if (curve.kind == CEditCurve::KIND_ROAD)
    {
        const std::vector<RoadKnot>* knots = static_cast<const CEditRoad&>(curve).getKnots();
        for (size_t i = 0; knots != nullptr && i < knots->size(); ++i)
        {
            if (near((*knots)[i].pos))
            {
                return &(*knots)[i].pos;
            }
        }
        return nullptr;
    }
    const std::vector<CVector3>* points = curve.getPointList();
    for (size_t i = 0; points != nullptr && i < points->size(); ++i)
    {
        if (near((*points)[i]))
        {
            return &(*points)[i];
        }
    }
    return nullptr;
}

// Where curves overlap, the one earlier in the list wins. The list keeps ownership.
CEditCurve* pickCurve2D(CurveList& list, float mapX, float mapZ)
{
    for (const std::unique_ptr<CEditCurve>& curve : list)
    {
        if (findCurvePoint2D(*curve, mapX, mapZ) != nullptr)
        {
            return curve.get();
        }
    }
    return nullptr;
}

CDeletePathTool::CDeletePathTool(CTerrain* terrain, int zoom, CurveList& list)
    : CTool2D(terrain, zoom), m_list(list)
{
    m_type = 14;
}

void CDeletePathTool::apply()
{
    if (m_left == 0)
    {
        return;
    }
    const float mapX = static_cast<float>(m_cursorX + m_scrollX);
    const float mapZ = static_cast<float>(m_cursorY + m_scrollY);
    const auto picked = std::find_if(m_list.begin(), m_list.end(),
                                     [&](const auto& curve)
                                     { return findCurvePoint2D(*curve, mapX, mapZ) != nullptr; });
    if (picked != m_list.end())
    {
        // The hook must run before the erase, which destroys the curve.
        usePicked(**picked);
        m_list.erase(picked);
    }
    m_left = 0; // one click deletes one curve
    redraw2DView();
}

CDeleteRoadTool::CDeleteRoadTool(CTerrain* terrain, int zoom, CurveList& list)
    : CDeletePathTool(terrain, zoom, list)
{
    m_type = 27;
}

CPlaceStraightRoadTool::CPlaceStraightRoadTool(CTerrain* terrain,
                                               int zoom,
                                               CurveList& list,
                                               uint32_t colour)
    : CPlacePathTool(terrain, zoom, list, colour)
{
    m_type = 22;
}

CPlaceRoadTool::CPlaceRoadTool(
    CTerrain* terrain, int zoom, CurveList& list, uint32_t colour, uint32_t handleColour)
    : CPlaceStraightRoadTool(terrain, zoom, list, colour), m_handleColour(handleColour)
{
    // The base constructors have already stored 9 and then 22; this body runs last, so 23 stands.
    m_type = 23;
}

// CPlacePathTool::apply calls this at the first press, so roads are placed by the same clicks as
// paths.
std::unique_ptr<CEditCurve> CPlaceRoadTool::makeCurve() const
{
    return std::make_unique<CEditRoad>(m_colour, m_handleColour);
}
