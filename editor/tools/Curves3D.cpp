/*
 * Draws the editor's curves in the 3D view as markers, lines and boxes sent to a CCurvePrimitives,
 * so the same walk can feed a camera view or another receiver. The overload taking a view wraps it
 * in an adapter and hands over to the general one, which steps the shared gCurvePulse and derives
 * the frame's colours from it. Curves with points are drawn from them, while roads without points
 * go through drawRoadCurve3D, which reads the pulse but does not step it. Drawing is not
 * read-only: it rewrites the stored heights of map walls.
 */
#include "editor/tools/Curves3D.h"

#include "display/DebugDrawing.h"
#include "editor/tools/CEditRoad.h"
#include "editor/tools/CurveLists.h"
#include "terrain/CTerrain.h"

#include <cmath>
#include <cstring>
#include <strings.h>

CurvePulse gCurvePulse;
CEditCurve* gBrushCurve = nullptr;

namespace
{

constexpr int ROAD_SAMPLES = 19; // points of a segment's polyline, at t = 0.05 to 0.95
constexpr float GROUND_PROBE = 1.0e16f;

// Packs as 0xAARRGGBB. Each argument must fit in 8 bits, or it spills into the channel above it.
uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

struct Colours
{
    uint32_t firstPoint, point, segment, wall, knot, road;
};

// The counter's bytes serve directly as colour channels. With p0 at 16 and the others at 0, a
// segment is 0x80100000: half alpha and a faint red that grows until p0 wraps.
Colours coloursOf(const CurvePulse& p)
{
    return {argb(0xFF, p.p0, 0xFF, 0xFF), argb(0x00, 0xFF, p.p0, 0x00),
            argb(0x80, p.p0, 0x00, 0x00), argb(0x80, p.p0, p.p0, p.p0),
            argb(p.p2, 0x80, p.p0, p.p1), argb(0x80, p.p0, p.p1, p.p2)};
}

// Keeps only a reference to the view, so an object must not outlive it; drawCurves3D makes one for
// the length of a single call.
class CViewPrimitives : public CCurvePrimitives
{
  public:
    explicit CViewPrimitives(CCameraView& view) : m_view(view) {}
    void marker(const CVector3& at, uint32_t colour) override
    {
        drawDebugMarker(m_view, true, at, 1.0f, colour);
    }
    void line(const CVector3& a, const CVector3& b, uint32_t colour) override
    {
        drawDebugLine(m_view, a, b, colour);
    }
    void box(const CVector3& low, const CVector3& high, uint32_t colour) override
    {
        drawDebugBox(CMatrix43(), m_view, low, high, colour);
    }

  private:
    CCameraView& m_view;
};

// The points of a path, each with its marker and a line from the one before.
void drawPoints(CCurvePrimitives& out,
                const std::vector<CVector3>& points,
                const Colours& colours,
                uint32_t segment)
{
    for (size_t i = 0; i < points.size(); ++i)
    {
        out.marker(points[i], i == 0 ? colours.firstPoint : colours.point);
        if (i > 0)
        {
            out.line(points[i - 1], points[i], segment);
        }
    }
}

// Cubic Bezier in x and z, with p1 and p2 as the handles. Results are cut to whole units toward
// zero, and y is left at 0 for the caller to fill from the ground.
CVector3
bezier(const CVector3& p0, const CVector3& p1, const CVector3& p2, const CVector3& p3, double t)
{
    const double u = 1.0 - t;
    const auto at = [&](float a, float b, float c, float d) {
        return float(
            int(a * u * u * u + 3.0 * b * t * u * u + 3.0 * c * t * t * u + d * t * t * t));
    };
    return {at(p0.x, p1.x, p2.x, p3.x), 0.0f, at(p0.z, p1.z, p2.z, p3.z)};
}

CVector3 truncated(const CVector3& v)
{
    return {float(int(v.x)), float(int(v.y)), float(int(v.z))};
}

CVector3 offset(const CVector3& v, float d) { return {v.x + d, v.y + d, v.z + d}; }

} // namespace

void CurvePulse::advance()
{
    // The byte wraps from 240 to 0, so p0 has a period of 16 calls. That carries into p1 once
    // every 16 calls and into p2 once every 256.
    p0 = uint8_t(p0 + 16);
    if (p0 == 0)
    {
        p1 = uint8_t(p1 + 16);
        if (p1 == 0)
        {
            p2 = uint8_t(p2 + 16);
        }
    }
}

// Does nothing for a road of fewer than two knots, as there is no segment to sample. The caller
// steps the pulse beforehand.
void drawRoadCurve3D(CTerrain& terrain, CCurvePrimitives& out, const CEditRoad& road)
{
    const std::vector<RoadKnot>* knots = road.getKnots();
    if (knots == nullptr || knots->size() < 2)
    {
        return;
    }
    const Colours colours = coloursOf(gCurvePulse);
    const auto onGround = [&](CVector3 p)
    {
        p.y = terrain.groundAt(p.x, GROUND_PROBE, p.z, nullptr, nullptr, true);
        return p;
    };
    CVector3 last;
    for (size_t k = 0; k + 1 < knots->size(); ++k)
    {
        const RoadKnot& a = (*knots)[k];
        const RoadKnot& b = (*knots)[k + 1];
        // The knot keeps its own stored height here; only the samples between knots are put on the
        // ground.
        const CVector3 start = truncated(a.pos);
        out.box(offset(start, -2.0f), offset(start, 2.0f), colours.knot);
        // The samples of a segment end at t = 0.95, so this line closes the gap from the last of
        // them to the next segment's knot.
        if (k > 0)
        {
            out.line(last, start, colours.road);
        }
        CVector3 previous = start;
        for (int i = 1; i <= ROAD_SAMPLES; ++i)
        {
            const CVector3 p = onGround(bezier(a.pos, a.handleOut, b.handleIn, b.pos, i * 0.05));
            out.line(previous, p, colours.road);
            previous = p;
        }
        last = previous;
    }
    out.box(offset(last, -2.0f), offset(last, 2.0f), colours.knot);
}

// Call once per frame: each call steps the pulse, so a second call in a frame would double the
// pace of the colours.
void drawCurves3D(CTerrain& terrain, CCurvePrimitives& out, const CVector3& brush)
{
    gCurvePulse.advance();
    const Colours colours = coloursOf(gCurvePulse);
    for (const std::unique_ptr<CEditCurve>& curve : getPathList())
    {
        const auto* road = dynamic_cast<const CEditRoad*>(curve.get());
        // A curve without points can still be a road, whose shape lies in its knots. Anything else
        // without points has nothing to draw.
        if (curve->points == nullptr)
        {
            if (road != nullptr && road->getKnots() != nullptr)
            {
                drawRoadCurve3D(terrain, out, *road);
            }
            continue;
        }
        // A non-const reference, because the wall branch below writes the ground heights back into
        // the curve itself.
        std::vector<CVector3>& points = *curve->points;
        const bool wall = curve->isMapWall();
        if (wall) // map walls follow the ground, and keep the heights they are given
        {
            for (CVector3& p : points)
            {
                p.y = terrain.groundAt(p.x, -10.0f, p.z, nullptr, nullptr, true);
            }
        }
        drawPoints(out, points, colours, wall ? colours.wall : colours.segment);
        // Closes the loop. A single point has no edge to close, and an empty list must not reach
        // back() or front().
        if (wall && points.size() > 1)
        {
            out.line(points.back(), points.front(), colours.wall);
        }
    }
    // The brush's curve is not in the path list yet, so the loop above has not drawn it. The check
    // for no points also protects the back() call below.
    if (gBrushCurve != nullptr && gBrushCurve->points != nullptr && !gBrushCurve->points->empty())
    {
        const std::vector<CVector3>& points = *gBrushCurve->points;
        drawPoints(out, points, colours,
                   strcasecmp(gBrushCurve->getName(), "mapwall") == 0 ? colours.wall
                                                                      : colours.segment);
        // Rubber band from the last placed point to the brush. An unfinished wall is therefore
        // left open, and its points keep their stored heights.
        out.line(points.back(), brush, colours.segment);
    }
}

void drawCurves3D(CTerrain& terrain, CCameraView& view, const CVector3& brush)
{
    CViewPrimitives out(view);
    drawCurves3D(terrain, out, brush);
}
