/*
 * Finds the terrain cells a road segment touches, answers which surface lies under a point, and
 * draws a span's part of the strip. Each segment is split into the same two triangles for the
 * surface query and for drawing. The spans of a road share its edge points and its drawn-segment
 * bits, through which draw avoids most repeats where spans overlap. The road must be finished
 * before a span is drawn, since those bits are allocated then.
 */
#include "terrain/CRoadSpan.h"

#include "display/CCameraView.h"
#include "display/CMaterial.h"
#include "meshes/CLightManager.h"
#include "terrain/CRoad.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cmath>
#include <vector>

void roadSegmentCells(std::array<std::pair<int, int>, 4>& cells,
                      const CVector3& a0,
                      const CVector3& b0,
                      const CVector3& a1,
                      const CVector3& b1)
{
    const float minX = std::min({a0.x, b0.x, a1.x, b1.x});
    const float maxX = std::max({a0.x, b0.x, a1.x, b1.x});
    const float minZ = std::min({a0.z, b0.z, a1.z, b1.z});
    const float maxZ = std::max({a0.z, b0.z, a1.z, b1.z});
    const auto cell = [](float v)
    { return int(std::clamp(std::floor(double(v) / 32.0), -1.0e6, 1.0e6)); };
    // Cells are 32 units wide. Rounding down puts x = -1 in cell -1 rather than 0, and the clamp
    // keeps the conversion to int in range. A box from x 30 to 40 and z 5 to 7 gives (0, 0) in
    // slot 0, (1, 0) in slot 1 and no others.
    const int cx0 = cell(minX), cx1 = cell(maxX), cz0 = cell(minZ), cz1 = cell(maxZ);
    cells = {{{cx0, cz0}, {cx1, cz0}, {cx0, cz1}, {cx1, cz1}}};
    if (cx0 == cx1)
    {
        cells[1] = cells[3] = {-1, -1};
    }
    if (cz0 == cz1)
    {
        cells[2] = cells[3] = {-1, -1};
    }
}

bool CRoadSpan::insideTriangleXZ(
    float x, float z, const CVector3& p0, const CVector3& p1, const CVector3& p2)
{
    // Writes the point as p0 + u * e1 + v * e2 and tests u, v and their sum, so the winding does
    // not matter. The margin is a fraction of the edges, not a distance. With p0 (0, 0), p1 (10,
    // 0), p2 (0, 2) and the point (4, 1), v is 10 / 20 = 0.5 and u is 0.4: inside.
    const float px = x - p0.x;
    const float pz = z - p0.z;
    const float e1x = p1.x - p0.x, e1z = p1.z - p0.z;
    const float e2x = p2.x - p0.x, e2z = p2.z - p0.z;
    const float denominator = e2z * e1x - e2x * e1z;
    if (denominator == 0.0f)
    {
        return false; // a degenerate triangle holds no point
    }
    const float v = (e1x * pz - e1z * px) / denominator;
    if (v < -0.01f || v > 1.01f)
    {
        return false;
    }
    // Divides by the larger part of e1, which cannot be 0 here because the denominator is not.
    const float u = std::fabs(e1x) < std::fabs(e1z) ? (pz - v * e2z) / e1z : (px - v * e2x) / e1x;
    return !(u < -0.01f || u + v > 1.01f);
}

void CRoadSpan::surfaceAt(float x, float z, const SurfaceQuality** out) const
{
    const auto& a = road->edgeA;
    const auto& b = road->edgeB;
    // Segment i reads section i + 1, so the run stops one short of the last section stored.
    const int last = std::min(lastPoint, int32_t(a.size()) - 1);
    for (int i = std::max(firstPoint, 0); i < last; ++i)
    {
        if (insideTriangleXZ(x, z, a[size_t(i)], b[size_t(i)], b[size_t(i) + 1]) ||
            insideTriangleXZ(x, z, a[size_t(i)], b[size_t(i) + 1], a[size_t(i) + 1]))
        {
            *out = road->material->surface;
            return;
        }
    }
    *out = nullptr;
}

namespace
{

constexpr int32_t STATE_ROAD = 7;
const CVector3 UP{0.0f, 1.0f, 0.0f};   // the normal a road is lit with
constexpr int MAX_SPAN_SECTIONS = 129; // 256 triangles

// The plane constant of the triangle, its normal scaled to 0.99999988.
float planeConstant(const CVector3& p0, const CVector3& p1, const CVector3& p2)
{
    const CVector3 n = vectorCross(vectorSubtract(p1, p0), vectorSubtract(p2, p0));
    const float length = n.length();
    // A triangle without area gives 0 instead of dividing by 0, and draw keeps it.
    return length > 0.0f ? -n.dot(p0) * (0.99999988f / length) : 0.0f;
}

} // namespace

void CRoadSpan::draw(CCameraView& view)
{
    CRoad& r = *road;
    int first = std::max(firstPoint, 0);
    int last = std::min(lastPoint, r.pointCount - 1);
    // Only drawn segments at the two ends are trimmed; one between undrawn ones is drawn again, as
    // the run must stay unbroken.
    while (first < last && r.isSegmentDrawn(first))
    {
        ++first;
    }
    while (last > first && r.isSegmentDrawn(last - 1))
    {
        --last;
    }
    last = std::min(last, first + MAX_SPAN_SECTIONS - 1);
    if (last <= first || !view.vertexPool)
    {
        return;
    }
    const int n = last - first + 1;
    const auto base = view.vertexPool->alloc(uint16_t(2 * n));
    if (!base)
    {
        return;
    }
    // Marked only once the vertices are allocated, so that after a failed allocation another span
    // can still draw these segments.
    for (int i = first; i < last; ++i)
    {
        r.markSegmentDrawn(i);
    }
    // Segments per texture repeat: 2 lanes give 5, which at 2 units each is the road's width of
    // 10. At least 1, as it is a divisor below.
    const int tile = std::max(1, int(std::floor(r.laneCount * LANE_WIDTH / 2.0f)));
    CVertexPool& pool = *view.vertexPool;
    for (int k = 0; k < n; ++k)
    {
        for (int side = 0; side < 2; ++side)
        {
            const CVector3& world =
                side == 0 ? r.edgeA[size_t(first + k)] : r.edgeB[size_t(first + k)];
            const CVector3 p = world.transformPoint(view.worldToView);
            Vertex& v = pool[uint16_t(*base + 2 * k + side)];
            v.x = p.x;
            v.y = p.y;
            v.z = p.z;
            v.rhw = 1.0f / p.z;
            // Lit as the ground beside it is: the sun and the lights filed on the view's clusters.
            v.colour = view.lightManager ? view.lightManager->colourAt(world, UP) : 0xFFFFFFFF;
            v.fog = view.fogFactorAt(p.z);
            v.state = VERTEX_VIEW;
            v.clipCode = p.z < view.clipRect->near  ? CLIP_NEAR
                         : p.z > view.clipRect->far ? CLIP_FAR
                                                    : 0;
            // Starting from first % tile keeps the texture in step between spans. Section 7 gets
            // (2 + 0) / 5 = 0.4 in a span starting at 7, and 1.4 in one starting at 0: the same
            // place, one repeat on.
            v.texCoords[0] = {float(side), float((first % tile) + k) / float(tile)};
        }
    }
    std::vector<PolygonRecord> triangles;
    for (int k = 0; k + 1 < n; ++k)
    {
        const uint16_t a = uint16_t(*base + 2 * k), b = uint16_t(a + 1), c = uint16_t(a + 2),
                       d = uint16_t(a + 3);
        const auto at = [&](uint16_t i) { return CVector3{pool[i].x, pool[i].y, pool[i].z}; };
        // The camera is the origin of view space, so the constant's sign tells which side of the
        // triangle it sees; triangles with a positive one are dropped.
        if (planeConstant(at(a), at(b), at(d)) <= 0.0f)
        {
            triangles.push_back(PolygonRecord{3, {a, b, d}});
        }
        if (planeConstant(at(a), at(d), at(c)) <= 0.0f)
        {
            triangles.push_back(PolygonRecord{3, {a, d, c}});
        }
    }
    if (!triangles.empty())
    {
        view.setRenderState(STATE_ROAD, r.material->textures[ZONE_TEXTURE_SLOT], -1,
                            RENDER_NEUTRAL_PRIORITY);
        view.submitPolygons(triangles.data(), int(triangles.size()), true);
    }
    // Comes after the submission because the records name vertices by their place in the pool, and
    // runs even when no triangle was kept.
    pool.reset();
}
