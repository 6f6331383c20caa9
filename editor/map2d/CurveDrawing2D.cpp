/*
 * Turns editor curves into lines and box markers on the 2D map. The three layer functions walk
 * their lists and hand each curve to drawCurve2D, which branches on the curve's kind: roads are
 * sampled between knots, other curves join their stored points. World points become map pixels at
 * the scroll and zoom of the moment. The renderer erases curves by drawing them a second time, so
 * the same curve and view must give the same pixels.
 */
#include "editor/map2d/CurveDrawing2D.h"

#include "editor/map2d/CMapViewQueries2D.h"
#include "editor/map2d/MapState2D.h"
#include "editor/map2d/Raster2D.h"
#include "editor/tools/CEditRoad.h"
#include "editor/tools/CurveLists.h"

namespace
{

// Points of a road segment's polyline, t = 0, 0.05, ... 0.95 (in single precision): it stops
// short of the end knot, whose box marker closes the gap.
constexpr int BEZIER_POINTS = 20;

void toMap(const CVector3& world, float out[2])
{
    const CVector3 map = worldToMapVec2D(&world);
    out[0] = map.x;
    out[1] = map.y;
}

// The slope tools show the handle bar of every knot whose out-handle is off the knot in x.
void drawHandleBar(uint16_t* pixels,
                   const RoadKnot& knot,
                   int left,
                   int top,
                   int width,
                   int height,
                   uint32_t colour)
{
    // A knot whose handles differ from it only in z shows no bar, because x alone is compared.
    if (knot.handleOut.x == knot.pos.x)
    {
        return;
    }
    float in[2];
    float out[2];
    toMap(knot.handleIn, in);
    toMap(knot.handleOut, out);
    drawLineInRect2DF(pixels, left, top, width, height, out, in, colour);
    drawBoxMarker2DF(pixels, out, colour);
    drawBoxMarker2DF(pixels, in, colour);
}

} // namespace

void drawCurve2D(
    uint16_t* pixels, const CEditCurve& curve, int left, int top, int width, int height)
{
    const uint32_t colour = curve.xorColour;
    float from[2];
    float to[2];
    if (curve.kind == CEditCurve::KIND_ROAD)
    {
        const std::vector<RoadKnot>* knots = static_cast<const CEditRoad&>(curve).getKnots();
        if (knots == nullptr)
        {
            return;
        }
        const int tool = mapViewQueries2D().currentToolType();
        const bool handles = tool == 12 || tool == 25;
        for (size_t i = 0; i < knots->size(); ++i)
        {
            toMap((*knots)[i].pos, from);
            drawBoxMarker2DF(pixels, from, colour);
            if (handles)
            {
                drawHandleBar(pixels, (*knots)[i], left, top, width, height, colour);
            }
            // The last knot has its marker and handles but starts no segment, and knot i + 1 would
            // lie past the end.
            if (i + 1 == knots->size())
            {
                break;
            }
            // The knot itself is the sample at t = 0 and already stands in from, so sampling
            // starts at step 1: 19 lines for each pair of knots.
            for (int step = 1; step < BEZIER_POINTS; ++step)
            {
                const float t = static_cast<float>(step) * 0.05f;
                toMap(bezierPoint((*knots)[i], (*knots)[i + 1], t), to);
                drawLineInRect2DF(pixels, left, top, width, height, from, to, colour);
                from[0] = to[0];
                from[1] = to[1];
            }
        }
        return;
    }
    const std::vector<CVector3>* points = curve.getPointList();
    if (points == nullptr)
    {
        return;
    }
    for (size_t i = 0; i < points->size(); ++i)
    {
        toMap((*points)[i], to);
        drawBoxMarker2DF(pixels, to, colour);
        // The first point has no predecessor and from is still unset; from then on it holds the
        // point before. A list of one point gives just a marker.
        if (i > 0)
        {
            drawLineInRect2DF(pixels, left, top, width, height, from, to, colour);
        }
        from[0] = to[0];
        from[1] = to[1];
    }
}

void drawPathLayer2D(uint16_t* pixels, int left, int top, int width, int height)
{
    for (const auto& curve : getPathList())
    {
        drawCurve2D(pixels, *curve, left, top, width, height);
    }
}

void drawRoadLayer2D(uint16_t* pixels, int left, int top, int width, int height)
{
    for (const auto& curve : getRoadList())
    {
        drawCurve2D(pixels, *curve, left, top, width, height);
    }
}

void drawGuideCurveLayer2D(uint16_t* pixels, int left, int top, int width, int height)
{
    for (const auto& curve : getGuideList())
    {
        drawCurve2D(pixels, *curve, left, top, width, height);
    }
}
