/*
 * Finds where the edges of one box pierce the faces of another that is centred on the origin and
 * aligned with the axes. Corners are first classified against the six faces, which discards edges
 * early and picks the faces worth an intersection. Points pile up in a shared buffer across calls,
 * so it must be emptied before a new test.
 */
#include "physics/BoxClipping.h"

#include <cmath>

CVector3 gClipPoints[CLIP_POINT_CAPACITY];
int32_t gClipPointCount = 0;
int32_t gClipPointsDropped = 0;
CVector3 gClipHalfExtents;

namespace
{

// The indices rely on the corner order that COrientedBoxVolume::placeCorners writes: the two
// corners of a pair differ in one coordinate. Another order would turn edges into diagonals.
constexpr int EDGES[12][2] = {{0, 1}, {0, 2}, {0, 3}, {6, 2}, {6, 3}, {6, 7},
                              {5, 1}, {5, 3}, {5, 7}, {4, 1}, {4, 2}, {4, 7}};

float axisValue(const CVector3& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

// One bit per face, in the order +x, -x, +y, -y, +z, -z. With half extents (1, 2, 3) the point
// (1.5, 0, -4) gives 1 + 32 = 33. A point exactly on a face counts as inside.
int outcode(const CVector3& p, const CVector3& e)
{
    int code = 0;
    code |= p.x > e.x ? 1 : 0;
    code |= p.x < -e.x ? 2 : 0;
    code |= p.y > e.y ? 4 : 0;
    code |= p.y < -e.y ? 8 : 0;
    code |= p.z > e.z ? 16 : 0;
    code |= p.z < -e.z ? 32 : 0;
    return code;
}

} // namespace

void clipEdgeAtFace(int axis, float sign, const CVector3& p, const CVector3& q)
{
    const int k = axis - 1;
    // The ends must differ along the axis or this divides by zero; clipBoxEdges ensures it by
    // passing edges with just one end beyond the face. With half extent 1, p at 0 and q at 4, t is
    // 0.25.
    const float t = (sign * axisValue(gClipHalfExtents, k) - axisValue(p, k)) /
                    (axisValue(q, k) - axisValue(p, k));
    const CVector3 crossing = vectorAdd(p, vectorScale(t, vectorSubtract(q, p)));
    for (int j = 0; j < 3; ++j)
    {
        // The crossing lies on the face's plane, so only the other two axes are tested. A point
        // exactly on the rim is kept.
        if (j != k && std::fabs(axisValue(crossing, j)) > axisValue(gClipHalfExtents, j))
        {
            return;
        }
    }
    if (gClipPointCount >= CLIP_POINT_CAPACITY)
    {
        ++gClipPointsDropped;
        return;
    }
    gClipPoints[gClipPointCount] = crossing;
    ++gClipPointCount;
}

bool clipBoxEdges(const CVector3& e, const CVector3* corners)
{
    int codes[8];
    for (int i = 0; i < 8; ++i)
    {
        codes[i] = outcode(corners[i], e);
    }
    gClipHalfExtents = e;
    for (const auto& edge : EDGES)
    {
        const int a = codes[edge[0]];
        const int b = codes[edge[1]];
        // Both ends lie beyond the same face, so the whole edge is outside.
        if ((a & b) != 0)
        {
            continue;
        }
        const int either = a | b;
        for (int bit = 0; bit < 6; ++bit)
        {
            if ((either & (1 << bit)) != 0)
            {
                // Even bits are the positive faces: bit 3 gives axis 2 with sign -1, the -y face.
                clipEdgeAtFace(bit / 2 + 1, (bit % 2) == 0 ? 1.0f : -1.0f, corners[edge[0]],
                               corners[edge[1]]);
            }
        }
    }
    return gClipPointCount > 0;
}
