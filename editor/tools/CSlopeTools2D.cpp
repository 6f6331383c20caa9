/*
 * Drags the slope handles of road knots on the 2D map. A press picks a handle through
 * findRoadHandle2D, later calls of apply move it with the cursor and mirror the opposite handle,
 * and the call that sees the button up moves it once more before letting the road go. Each move
 * ends in redrawAfterDrag: the base tool redraws the view, the derived one a rectangle that it
 * carries from frame to frame in m_previous.
 */
#include "editor/tools/CSlopeTools2D.h"

#include "editor/map2d/MapRenderer2D.h"
#include "editor/map2d/MapState2D.h"
#include "editor/map2d/Raster2D.h"
#include "editor/tools/CCurveTools2D.h"
#include "editor/tools/CEditRoad.h"

#include <algorithm>
#include <cmath>

int findRoadHandle2D(const CEditRoad& road, float mapX, float mapZ, bool& isIn)
{
    const std::vector<RoadKnot>* knots = road.getKnots();
    for (size_t i = 0; knots != nullptr && i < knots->size(); ++i)
    {
        // The order settles overlaps: the first handle within reach wins, so an earlier knot beats
        // a later one even when the later one is closer.
        for (const bool in : {true, false})
        {
            if (isNearMapPoint2D(in ? (*knots)[i].handleIn : (*knots)[i].handleOut, mapX, mapZ))
            {
                isIn = in;
                return static_cast<int>(i);
            }
        }
    }
    return -1;
}

CMoveSlopeTool::CMoveSlopeTool(CTerrain* terrain, int zoom, CurveList& list)
    : CTool2D(terrain, zoom), m_list(list)
{
    m_type = 12;
}

void CMoveSlopeTool::apply()
{
    const float mapX = static_cast<float>(m_cursorX + m_scrollX);
    const float mapZ = static_cast<float>(m_cursorY + m_scrollY);
    if (m_road == nullptr)
    {
        for (size_t i = 0; m_left != 0 && i < m_list.size() && m_road == nullptr; ++i)
        {
            if (m_list[i]->kind != CEditCurve::KIND_ROAD)
            {
                continue; // a curve of straight segments has no handles
            }
            auto* road = static_cast<CEditRoad*>(m_list[i].get());
            m_knot = findRoadHandle2D(*road, mapX, mapZ, m_handleIsIn);
            m_road = m_knot >= 0 ? road : nullptr;
        }
        // Noted on each call without a held road, so it is the cursor of the picking call when a
        // drag begins. That call moves nothing yet.
        m_pressX = m_cursorX;
        m_pressY = m_cursorY;
        return;
    }
    // The index is kept between calls; if it no longer fits the knot list, the drag is dropped
    // instead of reading past the end.
    if (m_knot >= static_cast<int>(m_road->knots->size()))
    {
        m_road = nullptr;
        return;
    }
    RoadKnot& knot = (*m_road->knots)[static_cast<size_t>(m_knot)];
    CVector3& selected = m_handleIsIn ? knot.handleIn : knot.handleOut;
    CVector3& other = m_handleIsIn ? knot.handleOut : knot.handleIn;
    selected = CVector3{worldX(0), 0.0f, worldZ(0)};
    other = mirroredHandle(knot.pos, selected);
    const bool released = m_left == 0;
    if (released)
    {
        // Cleared before the redraw, so an override of redrawAfterDrag must not use m_road when
        // released is true.
        m_road = nullptr;
    }
    redrawAfterDrag(released);
}

void CMoveSlopeTool::redrawAfterDrag(bool) { redraw2DView(); }

CMoveRoadSlopeTool::CMoveRoadSlopeTool(CTerrain* terrain, int zoom, CurveList& list)
    : CMoveSlopeTool(terrain, zoom, list)
{
    m_type = 25;
}

void CMoveRoadSlopeTool::redrawAfterDrag(bool released)
{
    if (released)
    {
        m_previous[2] = -1;
        return;
    }
    int box[4] = {std::min(m_pressX, m_cursorX), std::min(m_pressY, m_cursorY),
                  std::max(m_pressX, m_cursorX), std::max(m_pressY, m_cursorY)};
    const auto cover = [&](const CVector3& world)
    {
        int map[2];
        worldToMap2D(&world, map);
        box[0] = std::min(box[0], map[0]);
        box[1] = std::min(box[1], map[1]);
        box[2] = std::max(box[2], map[0]);
        box[3] = std::max(box[3], map[1]);
    };
    // A Bezier segment stays inside its control points: those of the segments on both sides.
    const std::vector<RoadKnot>& knots = *m_road->knots;
    const size_t k = static_cast<size_t>(m_knot);
    // Knot 4 of 6 covers knots 3 to 5. Knot 0 starts at itself, because k - 1 would wrap around in
    // size_t.
    for (size_t i = k > 0 ? k - 1 : 0; i <= k + 1 && i < knots.size(); ++i)
    {
        cover(knots[i].pos);
        cover(knots[i].handleIn);
        cover(knots[i].handleOut);
    }
    if (m_previous[2] >= m_previous[0])
    {
        box[0] = std::min(box[0], m_previous[0]);
        box[1] = std::min(box[1], m_previous[1]);
        box[2] = std::max(box[2], m_previous[2]);
        box[3] = std::max(box[3], m_previous[3]);
    }
    // Stored already joined but not yet widened: the rectangle only grows during a drag, and the
    // margin is not added again each frame.
    std::copy(box, box + 4, m_previous);
    // The markers reach 3 pixels beyond a point; the widening covers them.
    const int left = std::clamp(box[0] - 5, 0, MAP_SCREEN_WIDTH - 1);
    const int top = std::clamp(box[1] - 5, 0, MAP_SCREEN_HEIGHT - 1);
    // Right and bottom are exclusive edges, so they may reach the full size. A box from 20 to 60
    // gives left 15 and right 70, a width of 55.
    const int right = std::clamp(box[2] + 10, 0, MAP_SCREEN_WIDTH);
    const int bottom = std::clamp(box[3] + 10, 0, MAP_SCREEN_HEIGHT);
    if (right > left && bottom > top)
    {
        render2DRegion(left, top, right - left, bottom - top);
    }
}
