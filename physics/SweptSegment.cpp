/*
 * Finds when a moving segment first crosses an edge of an origin-centred box. Codes per axis rule
 * out the whole box or some of its edges; each edge left is viewed along its own direction, where
 * it shrinks to a point, and solveSweptEdgePoint tells when the segment passes over that point.
 */
#include "physics/SweptSegment.h"

#include "physics/CCollisionVolume.h"

#include <cmath>

namespace
{

float axisValue(const CVector3& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

// The point's coordinates on the plane axes i and j, then on the edge axis k.
CVector3 permuted(const CVector3& v, int i, int j, int k)
{
    return {axisValue(v, i), axisValue(v, j), axisValue(v, k)};
}

// Gathers bits over the four end points: 1 above the extent, 4 below its negative, 2 between or on
// them. Values 2, 2, 0.5 and 0 against an extent of 1 give 3.
int axisCode(const CVector3* points, float extent, int k)
{
    int code = 0;
    for (int p = 0; p < 4; ++p)
    {
        const float v = axisValue(points[p], k);
        code |= v > extent ? 1 : (v < -extent ? 4 : 2);
    }
    return code;
}

// Whether the axis code leaves the edges lying at sign x half extent on that axis.
bool sideAllowed(int code, float sign)
{
    if (code == 2)
    {
        return false;
    }
    // Code 6 has no point beyond the positive side and code 3 none beyond the negative one; 5 and
    // 7 reach past both.
    return sign > 0.0f ? code != 6 : code != 3;
}

} // namespace

int sweepSegmentAgainstBoxEdges(const CVector3& a0,
                                const CVector3& b0,
                                const CVector3& a1,
                                const CVector3& b1,
                                const CVector3& e,
                                float& t,
                                float& u)
{
    const CVector3 points[4] = {a1, b1, a0, b0};
    int codes[3];
    for (int k = 0; k < 3; ++k)
    {
        codes[k] = axisCode(points, axisValue(e, k), k);
        // All four end points lie beyond the same face, so every position in between does too.
        if (codes[k] == 1 || codes[k] == 4)
        {
            return 0;
        }
    }
    struct Group
    {
        int i, j, k, result;
    };
    static constexpr Group GROUPS[3] = {{0, 1, 2, 1}, {0, 2, 1, 2}, {1, 2, 0, 3}};
    static constexpr float SIGNS[4][2] = {
        {1.0f, 1.0f}, {-1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}};
    int result = 0;
    for (const Group& g : GROUPS)
    {
        for (const auto& s : SIGNS)
        {
            if (!sideAllowed(codes[g.i], s[0]) || !sideAllowed(codes[g.j], s[1]))
            {
                continue;
            }
            const CVector3 q{s[0] * axisValue(e, g.i), s[1] * axisValue(e, g.j), 0.0f};
            float time = 0.0f;
            float along = 0.0f;
            float z = 0.0f;
            // The crossing must fall within the edge's length. The caller's t is the limit to
            // beat, and on a tie the edge found first stays.
            if (solveSweptEdgePoint(permuted(a0, g.i, g.j, g.k), permuted(a1, g.i, g.j, g.k),
                                    permuted(b0, g.i, g.j, g.k), permuted(b1, g.i, g.j, g.k), q,
                                    time, along, z) &&
                time < t && std::fabs(z) < axisValue(e, g.k))
            {
                t = time;
                u = along;
                result = g.result;
            }
        }
    }
    return result;
}
