/*
 * Builds simple shapes from flat polygons in camera space and sends them through the view's
 * polygon pipeline. World points are first transformed by worldToView; a run of vertices is then
 * taken from the view's pool, filled in, and referred to by the records in gDebugPolygons. The
 * render state is set just before the records are submitted, and the pool is reset afterwards so
 * that the next shape starts afresh. The records and the pool are shared by the shapes, so one
 * shape must be submitted before the next is built. When the pool has no room, the shape, or the
 * rest of a sphere, is left out without an error.
 */
#include "display/DebugDrawing.h"

#include "display/CCameraView.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <vector>

PolygonRecord gDebugPolygons[DEBUG_POLYGONS];

namespace
{

constexpr int32_t RS_WIREFRAME = 0;
constexpr int32_t RS_DIFFUSE = 3;
constexpr int32_t RS_TEXTURE_ALPHA = 13; // textured, the vertex alpha blending
constexpr int32_t DEBUG_PRIORITY = 8;
constexpr int RING_POINTS = 20;
constexpr float RING_INNER = 0.8f;

// A run of n camera-space vertices from the view's pool, or nothing when the pool lacks room.
std::optional<uint16_t> allocVertices(CCameraView& view, int n)
{
    // The pool is used only when the view owns its storage; without it nothing is drawn.
    if (!view.ownsStorage())
    {
        return std::nullopt;
    }
    return view.vertexPool->alloc(static_cast<uint16_t>(n));
}

// Writes a vertex that is still in camera space, which VERTEX_VIEW records for the pipeline. The
// clip code covers depth only: with near 1 and far 100, z 0.5 gets CLIP_NEAR, z 150 gets CLIP_FAR,
// and the limits themselves get 0. Texture coordinates are left alone, so a textured caller sets
// them itself.
void setVertex(CCameraView& view, uint16_t index, const CVector3& p, uint32_t colour)
{
    Vertex& v = (*view.vertexPool)[index];
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    v.rhw = 1.0f / p.z;
    v.colour = colour;
    v.state = VERTEX_VIEW;
    v.fog = 255;
    const CClipRect& rect = *view.clipRect;
    v.clipCode = p.z < rect.near ? CLIP_NEAR : p.z > rect.far ? CLIP_FAR : 0;
}

// Corners are counted from the shape's first vertex, so corner 3 of a run starting at 40 is stored
// as pool index 43. Neither the slot nor the number of corners is checked here.
void setPolygon(int slot, uint16_t first, std::initializer_list<int> corners)
{
    PolygonRecord& polygon = gDebugPolygons[slot];
    polygon.count = static_cast<int16_t>(corners.size());
    int k = 0;
    for (const int corner : corners)
    {
        polygon.indices[k++] = static_cast<uint16_t>(first + corner);
    }
}

void submit(CCameraView& view, int32_t code, int count, int32_t texture = -1)
{
    // The state must be set first, since the polygons are submitted under it.
    view.setRenderState(code, texture, -1, DEBUG_PRIORITY);
    view.submitPolygons(gDebugPolygons, count, true);
}

// Vertices set from camera-space points, the polygons given by corner lists, one submission.
void drawShape(CCameraView& view,
               int32_t code,
               const std::vector<CVector3>& points,
               std::initializer_list<std::initializer_list<int>> polygons,
               uint32_t colour)
{
    // One allocation covers the whole shape, so it is drawn complete or not at all.
    const std::optional<uint16_t> first = allocVertices(view, static_cast<int>(points.size()));
    if (first)
    {
        for (size_t k = 0; k < points.size(); ++k)
        {
            setVertex(view, static_cast<uint16_t>(*first + k), points[k], colour);
        }
        int slot = 0;
        for (const auto& corners : polygons)
        {
            setPolygon(slot++, *first, corners);
        }
        submit(view, code, slot);
    }
    // Runs after a failed allocation too, so a full pool is emptied for the next shape.
    if (view.ownsStorage())
    {
        view.vertexPool->reset();
    }
}

} // namespace

void drawDebugBox(const CMatrix43&,
                  CCameraView& view,
                  const CVector3& cornerA,
                  const CVector3& cornerB,
                  uint32_t colour)
{
    // Only the two given corners are transformed; the other six mix their x, y and z. This is why
    // the box follows the camera's axes and changes shape as the view turns.
    const CVector3 a = cornerA.transformPoint(view.worldToView);
    const CVector3 b = cornerB.transformPoint(view.worldToView);
    // Corners 0 to 3 go round the face at a.z and 4 to 7 lie behind them, in the same order, at
    // b.z.
    drawShape(view, RS_DIFFUSE,
              {{a.x, a.y, a.z},
               {b.x, a.y, a.z},
               {b.x, b.y, a.z},
               {a.x, b.y, a.z},
               {a.x, a.y, b.z},
               {b.x, a.y, b.z},
               {b.x, b.y, b.z},
               {a.x, b.y, b.z}},
              {{0, 1, 2, 3}, {0, 3, 7, 4}, {4, 5, 6, 7}, {4, 5, 1, 0}, {5, 1, 2, 6}, {3, 2, 6, 7}},
              colour);
}

void drawDebugPolygon(CCameraView& view, const CVector3* corners, int count, uint32_t colour)
{
    drawDebugPolygon(view, corners, count, colour, -1, nullptr);
}

void drawDebugPolygon(CCameraView& view,
                      const CVector3* corners,
                      int count,
                      uint32_t colour,
                      int32_t texture,
                      const TexCoord* uvs)
{
    // Extra corners are dropped, and fewer than three make no polygon and draw nothing.
    count = std::min(count, DEBUG_POLYGON_CORNERS);
    const std::optional<uint16_t> first = count >= 3 ? allocVertices(view, count) : std::nullopt;
    if (first)
    {
        PolygonRecord& polygon = gDebugPolygons[0];
        polygon.count = static_cast<int16_t>(count);
        for (int k = 0; k < count; ++k)
        {
            setVertex(view, static_cast<uint16_t>(*first + k),
                      corners[k].transformPoint(view.worldToView), colour);
            // Must follow setVertex for the same vertex, and each uv belongs to the corner with
            // the same index.
            if (uvs != nullptr)
            {
                (*view.vertexPool)[*first + k].texCoords[0] = uvs[k];
            }
            polygon.indices[k] = static_cast<uint16_t>(*first + k);
        }
        // Index 0 is a valid texture; only a negative one selects the plain diffuse state.
        if (texture >= 0)
        {
            submit(view, RS_TEXTURE_ALPHA, 1, texture);
        }
        else
        {
            submit(view, RS_DIFFUSE, 1);
        }
    }
    if (view.ownsStorage())
    {
        view.vertexPool->reset();
    }
}

void drawDebugMarker(
    CCameraView& view, bool filled, const CVector3& position, float size, uint32_t colour)
{
    const CVector3 p = position.transformPoint(view.worldToView);
    // The offsets are added after the transform and z is shared, so the square faces the camera
    // however it is turned.
    drawShape(view, filled ? RS_DIFFUSE : RS_WIREFRAME,
              {{p.x - size, p.y - size, p.z},
               {p.x - size, p.y + size, p.z},
               {p.x + size, p.y + size, p.z},
               {p.x + size, p.y - size, p.z}},
              {{0, 1, 2, 3}}, colour);
}

void drawDebugCircle(CCameraView& view, const CVector3& centre, float radius, uint32_t colour)
{
    // The 20 directions, 18 degrees apart, are worked out on the first call and kept for later
    // ones, whatever the radius.
    static double cosines[RING_POINTS];
    static double sines[RING_POINTS];
    static bool tablesFilled = false;
    if (!tablesFilled)
    {
        for (int i = 0; i < RING_POINTS; ++i)
        {
            const double angle = i * 2.0 * M_PI / RING_POINTS;
            cosines[i] = std::cos(angle);
            sines[i] = std::sin(angle);
        }
        tablesFilled = true;
    }
    const CVector3 c = centre.transformPoint(view.worldToView);
    const std::optional<uint16_t> first = allocVertices(view, 2 * RING_POINTS);
    if (first)
    {
        for (int i = 0; i < RING_POINTS; ++i)
        {
            // A point of the ring at distance r: for i 5 the angle is 90 degrees, giving c.x and
            // c.y + r.
            const auto at = [&](float r)
            {
                return CVector3{c.x + static_cast<float>(cosines[i] * r),
                                c.y + static_cast<float>(sines[i] * r), c.z};
            };
            // Outer points take places 0 to 19 and inner ones 20 to 39, so a point and its inner
            // partner are RING_POINTS apart.
            setVertex(view, static_cast<uint16_t>(*first + i), at(radius), colour);
            setVertex(view, static_cast<uint16_t>(*first + RING_POINTS + i),
                      at(RING_INNER * radius), colour);
        }
        for (int i = 0; i < RING_POINTS; ++i)
        {
            // The remainder closes the ring: quad 19 has corners 19, 0, 20 and 39.
            const int next = (i + 1) % RING_POINTS;
            setPolygon(i, *first, {i, next, RING_POINTS + next, RING_POINTS + i});
        }
        submit(view, RS_DIFFUSE, RING_POINTS);
    }
    if (view.ownsStorage())
    {
        view.vertexPool->reset();
    }
}

namespace
{

// The sphere's polygons in order: top cap, bands, bottom cap; s around, h = s / 2 rings.
struct SphereCorners
{
    // The numbering assumes h - 1 rings of s vertices from the top down, then the top pole and the
    // bottom pole. With s 8 and h 4 that is 24 ring vertices and poles 24 and 25.
    int s;
    int h;

    // Two caps of s triangles and h - 2 bands of s quads: s 8 and h 4 give 8 + 16 + 8 = 32.
    int count() const { return s * h; }
    // Polygon n's corners, relative to the first ring vertex; returns the corner count.
    int corners(int n, int out[4]) const
    {
        const int top = (h - 1) * s; // the top pole; the bottom pole follows it
        // Top cap: with s 8, polygon 7 wraps round to corners 24, 7 and 0.
        if (n < s)
        {
            out[0] = top;
            out[1] = n;
            out[2] = (n + 1) % s;
            return 3;
        }
        n -= s;
        if (n < (h - 2) * s)
        {
            // Each band joins a ring to the one below it: with s 8, polygon 8 is the first quad,
            // with corners 0, 1, 9 and 8.
            const int first = (n / s) * s;
            const int k = n % s;
            const int k1 = (k + 1) % s;
            out[0] = first + k;
            out[1] = first + k1;
            out[2] = first + s + k1;
            out[3] = first + s + k;
            return 4;
        }
        const int k = n - (h - 2) * s;
        out[0] = top + 1;
        // The bottom cap walks the last ring backwards. With s 8 and h 4, k 0 gives 25, 23, 22 and
        // the last, k 7, closes the ring with 25, 16, 23.
        out[1] = k < s - 1 ? top - k - 1 : top - s;
        out[2] = k < s - 1 ? top - k - 2 : top - 1;
        return 3;
    }
};

} // namespace

void drawDebugSphere(const CMatrix43& matrix,
                     CCameraView& view,
                     const CVector3& centre,
                     float radius,
                     int segments,
                     uint32_t colour)
{
    if (segments < DEBUG_SPHERE_MIN_SEGMENTS)
    {
        return;
    }
    // An even s makes s / 2 exact: 9 becomes 10, while 65 becomes 66 and is then cut to 64.
    const int s = std::min(segments + (segments & 1), DEBUG_SPHERE_MAX_SEGMENTS);
    const SphereCorners sphere{s, s / 2};
    CMatrix43 toView;
    matrixMultiply(toView, matrix, view.worldToView);
    // Only the centre goes through the matrix, so a scale in it leaves the radius unchanged and
    // the poles lie along the camera's y axis.
    const CVector3 c = centre.transformPoint(toView);
    const float step = 6.2831855f / static_cast<float>(s);
    std::vector<double> cosines(static_cast<size_t>(s));
    std::vector<double> sines(static_cast<size_t>(s));
    for (int k = 0; k < s; ++k)
    {
        cosines[static_cast<size_t>(k)] = std::cos(k * step);
        sines[static_cast<size_t>(k)] = std::sin(k * step);
    }
    std::vector<CVector3> points;
    // The angle step serves both ways: ring j lies j steps from the top pole, and h steps make
    // half a turn. With s 8, ring 2 is at 90 degrees, the widest. The poles themselves are left
    // out here.
    for (int j = 1; j < sphere.h; ++j)
    {
        for (int k = 0; k < s; ++k)
        {
            const size_t kk = static_cast<size_t>(k);
            const size_t jj = static_cast<size_t>(j);
            points.push_back({c.x + static_cast<float>(radius * sines[kk] * sines[jj]),
                              c.y + static_cast<float>(radius * cosines[jj]),
                              c.z + static_cast<float>(radius * cosines[kk] * sines[jj])});
        }
    }
    // The poles must come last and in this order, because SphereCorners counts on their places.
    points.push_back({c.x, c.y + radius, c.z});
    points.push_back({c.x, c.y - radius, c.z});
    // Every run of DEBUG_POLYGONS gets the vertices afresh: a submission moves the vertices it
    // uses on to screen space, and clipping takes further vertices from the pool.
    for (int done = 0; done < sphere.count(); done += DEBUG_POLYGONS)
    {
        const std::optional<uint16_t> first = allocVertices(view, static_cast<int>(points.size()));
        if (!first)
        {
            break;
        }
        for (size_t k = 0; k < points.size(); ++k)
        {
            setVertex(view, static_cast<uint16_t>(*first + k), points[k], colour);
        }
        // The last run takes what is left: 24 segments make 288 polygons, sent as 128, 128 and 32.
        const int run = std::min(DEBUG_POLYGONS, sphere.count() - done);
        for (int n = 0; n < run; ++n)
        {
            int corners[4];
            PolygonRecord& polygon = gDebugPolygons[n];
            // The record index restarts with each run, while the polygon number goes on from done.
            polygon.count = static_cast<int16_t>(sphere.corners(done + n, corners));
            for (int k = 0; k < polygon.count; ++k)
            {
                polygon.indices[k] = static_cast<uint16_t>(*first + corners[k]);
            }
        }
        submit(view, RS_DIFFUSE, run);
        view.vertexPool->reset();
    }
    if (view.ownsStorage())
    {
        view.vertexPool->reset();
    }
}

void drawDebugLine(CCameraView& view, const CVector3& a, const CVector3& b, uint32_t colour)
{
    const CVector3 p = a.transformPoint(view.worldToView);
    const CVector3 q = b.transformPoint(view.worldToView);
    const float dx = q.x - p.x;
    const float dy = q.y - p.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Written as a negation so that a NaN length also returns before the division.
    if (!(length > 0.0f))
    {
        return; // seen end-on: no width direction, and nothing to see
    }
    // Turns the line's direction by 90 degrees and scales it to half a unit. For dx 3 and dy 4 the
    // length is 5, f about 0.1 and the offset (0.4, -0.3), which is 0.5 long; added on both sides
    // it makes the strip 1 unit wide.
    const float f = 0.99999988f / length * 0.5f;
    const float sx = dy * f;
    const float sy = -dx * f;
    drawShape(view, RS_DIFFUSE,
              {{p.x - sx, p.y - sy, p.z},
               {p.x + sx, p.y + sy, p.z},
               {q.x + sx, q.y + sy, q.z},
               {q.x - sx, q.y - sy, q.z}},
              {{0, 1, 2, 3}}, colour);
}
