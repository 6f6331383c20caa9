/*
 * Builds and applies 4x3 transforms for row vectors: rows 0 to 2 say where the x, y and z axes go,
 * and row 3 is the translation. The setters fill those rows from a frame or from angles. Points go
 * through transformPoint, singly or in batches, while directions go through rotateVector, which
 * leaves row 3 out. The inverse operations and toQuaternion rely on the rotation rows being
 * perpendicular and of unit length.
 */
#include "core/CMatrix43.h"

#include "core/CQuaternion.h"
#include "display/Vertex.h"

#include <cmath>
#include <cstring>

namespace
{

// Frame rows are scaled to this length (the float with bits 0x3F7FFFFE), not to 1.
constexpr float FRAME_ROW_LENGTH = 0.99999988f;
// Below this a length is taken as zero: normalising it would put NaN into the frame.
constexpr float MIN_FRAME_LENGTH = 1e-6f;

CVector3 scaledTo(const CVector3& v, float length, float target)
{
    return vectorScale(target / length, v);
}

// A stand-in up axis for a forward axis that the caller's up does not span a plane with.
CVector3 fallbackUp(const CVector3& forward)
{
    // Y serves until forward comes within about 26 degrees of vertical (cosine 0.9); from there z
    // is used, so the cross product with forward stays well away from zero.
    return std::fabs(forward.y) < 0.9f * forward.length() ? CVector3{0.0f, 1.0f, 0.0f}
                                                          : CVector3{0.0f, 0.0f, 1.0f};
}

} // namespace

CVector3 CVector3::transformPoint(const CMatrix43& mat) const
{
    const auto& m = mat.m;
    return {x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0],
            x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1],
            x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2]};
}

CMatrix43& CMatrix43::setFrame(CVector3 position, CVector3 forward, CVector3 up)
{
    // A zero forward axis has no direction to look along: keep looking along +z.
    const float forwardLength = forward.length();
    const CVector3 axisZ = forwardLength > MIN_FRAME_LENGTH
                               ? scaledTo(forward, forwardLength, FRAME_ROW_LENGTH)
                               : CVector3{0.0f, 0.0f, FRAME_ROW_LENGTH};
    CVector3 axisX = vectorCross(up, axisZ);
    float rightLength = axisX.length();
    // Negated so that a NaN length also takes the fallback.
    if (!(rightLength > MIN_FRAME_LENGTH))
    {
        // up is zero or parallel to forward: any up across forward makes a valid frame.
        axisX = vectorCross(fallbackUp(axisZ), axisZ);
        rightLength = axisX.length();
    }
    axisX = scaledTo(axisX, rightLength, FRAME_ROW_LENGTH);
    setRow(0, axisX);
    // Worked out from the two finished axes, not taken from up, so the frame stays square when up
    // leans towards forward.
    setRow(1, vectorCross(axisZ, axisX));
    setRow(2, axisZ);
    setRow(3, position);
    return *this;
}

// Angles are in radians. The rows equal roll about z, then pitch about x, then yaw about y,
// multiplied out. A yaw of a quarter turn alone sends +z to +x; such a pitch alone sends it to -y.
CMatrix43& CMatrix43::setEuler(float yaw, float pitch, float roll, CVector3 position)
{
    const float sa = std::sin(yaw), ca = std::cos(yaw);
    const float sb = std::sin(pitch), cb = std::cos(pitch);
    const float sc = std::sin(roll), cc = std::cos(roll);
    setRow(0, {sa * sb * sc + ca * cc, cb * sc, ca * sb * sc - sa * cc});
    setRow(1, {sa * sb * cc - ca * sc, cb * cc, sa * sc + ca * sb * cc});
    setRow(2, {sa * cb, -sb, ca * cb});
    setRow(3, position);
    return *this;
}

// Row 3 is not written, here or in the y and z versions, so a translation already set survives.
void CMatrix43::setRotationX(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    setRow(0, {1.0f, 0.0f, 0.0f});
    setRow(1, {0.0f, c, s});
    setRow(2, {0.0f, -s, c});
}

void CMatrix43::setRotationY(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    setRow(0, {c, 0.0f, -s});
    setRow(1, {0.0f, 1.0f, 0.0f});
    setRow(2, {s, 0.0f, c});
}

void CMatrix43::setRotationZ(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    setRow(0, {c, s, 0.0f});
    setRow(1, {-s, c, 0.0f});
    setRow(2, {0.0f, 0.0f, 1.0f});
}

CQuaternion& CMatrix43::toQuaternion(CQuaternion& out) const
{
    float q[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0.0f)
    {
        // For a pure rotation, trace + 1 is four times q[3] squared, so s is twice q[3]. A quarter
        // turn from setRotationX has trace 1 and gives about (-0.707, 0, 0, 0.707).
        float s = std::sqrt(trace + 1.0f);
        q[3] = 0.5f * s;
        s = 0.5f / s;
        q[0] = (m[2][1] - m[1][2]) * s;
        q[1] = (m[0][2] - m[2][0]) * s;
        q[2] = (m[1][0] - m[0][1]) * s;
    }
    else
    {
        static const int next[3] = {1, 2, 0};
        int i = 0;
        // Here q[3] may be near zero and unfit to divide by, so the largest diagonal entry picks
        // the component to start from. A half turn about y has the diagonal (-1, 1, -1): i = 1, s
        // = 2 and q[1] = 1.
        if (m[1][1] > m[0][0])
        {
            i = 1;
        }
        if (m[2][2] > m[i][i])
        {
            i = 2;
        }
        const int j = next[i];
        const int k = next[j];
        float s = std::sqrt(1.0f + m[i][i] - m[j][j] - m[k][k]);
        q[i] = 0.5f * s;
        s = 0.5f / s;
        q[3] = (m[k][j] - m[j][k]) * s;
        q[j] = (m[j][i] + m[i][j]) * s;
        q[k] = (m[k][i] + m[i][k]) * s;
    }
    out = {q[0], q[1], q[2], q[3]};
    return out;
}

CMatrix43& CMatrix43::inverse(CMatrix43& out) const
{
    const CVector3 t = row(3);
    CMatrix43 result;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            result.m[i][j] = m[j][i];
        }
        // The translation is undone in the turned axes: after a quarter turn about z with t = (5,
        // 0, 0), this row becomes (0, 5, 0).
        result.m[3][i] = -t.dot(row(i));
    }
    // Stored only when complete, so out may be this matrix.
    out = result;
    return out;
}

CVector3& CMatrix43::rotateVector(CVector3& out, const CVector3& v) const
{
    out = {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0],
           v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
           v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
    return out;
}

CVector3& CMatrix43::inverseRotateVector(CVector3& out, const CVector3& v) const
{
    out = {v.dot(row(0)), v.dot(row(1)), v.dot(row(2))};
    return out;
}

void CMatrix43::transformPoints(CVector3* out, const CVector3* in, int n) const
{
    for (int i = 0; i < n; ++i)
    {
        // The point is worked out in full before the store, so out may equal in.
        out[i] = in[i].transformPoint(*this);
    }
}

void CMatrix43::transformPointsFast(CVector3* out, const CVector3* in, int n) const
{
    transformPoints(out, in, n);
}

void CMatrix43::transformPointsToVertices(Vertex* out, const CVector3* in, int n) const
{
    for (int i = 0; i < n; ++i)
    {
        const CVector3 p = in[i].transformPoint(*this);
        out[i].x = p.x;
        out[i].y = p.y;
        out[i].z = p.z;
    }
}

void CMatrix43::transformVertices(Vertex* out, const Vertex* in, int n) const
{
    for (int i = 0; i < n; ++i)
    {
        const CVector3 p = CVector3{in[i].x, in[i].y, in[i].z}.transformPoint(*this);
        if (out != in)
        {
            out[i].colour = in[i].colour;
            out[i].state = in[i].state;
            out[i].clipCode = in[i].clipCode;
            out[i].fog = in[i].fog;
            out[i].texCoords[0] = in[i].texCoords[0];
        }
        out[i].x = p.x;
        out[i].y = p.y;
        out[i].z = p.z;
    }
}

void CMatrix43::transformLitVertices(LitVertex* out, const LitVertex* in, int n) const
{
    for (int i = 0; i < n; ++i)
    {
        const CVector3 p = CVector3{in[i].x, in[i].y, in[i].z}.transformPoint(*this);
        if (out != in)
        {
            std::memcpy(out[i].payload, in[i].payload, sizeof(out[i].payload));
        }
        out[i].x = p.x;
        out[i].y = p.y;
        out[i].z = p.z;
    }
}

// The product applies a first, then b. out may be a but must not be b, whose rows are read on
// every pass.
CMatrix43& matrixMultiply(CMatrix43& out, const CMatrix43& a, const CMatrix43& b)
{
    // Row by row: each row of a is read before the same row of out is written.
    for (int i = 0; i < 4; ++i)
    {
        CVector3 r;
        b.rotateVector(r, a.row(i));
        if (i == 3)
        {
            // Row 3 of a is a point, so it takes b's translation too; the other rows are
            // directions.
            r = vectorAdd(r, b.row(3));
        }
        out.setRow(i, r);
    }
    return out;
}
