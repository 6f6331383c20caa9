/*
 * Builds, combines and applies transforms made of a rotation and a translation, with points as row
 * vectors. Each row of the rotation is therefore the image of one axis, and in a product the left
 * matrix acts first. The inverse operations use the transpose in place of a true inverse, so they
 * hold only for rotations without scale. The plane and array functions are built on the point and
 * vector ones.
 */
#include "exporter/Matrix43.h"

#include <cassert>
#include <cmath>

namespace
{

const Matrix43 IDENTITY;

Vec3 row(const Matrix43& matrix, int r) { return {matrix.m[r][0], matrix.m[r][1], matrix.m[r][2]}; }

void setRow(Matrix43& matrix, int r, const Vec3& v)
{
    matrix.m[r][0] = v.x;
    matrix.m[r][1] = v.y;
    matrix.m[r][2] = v.z;
}

} // namespace

// The up vector need not be square to forward, since the y row is computed afresh, but it must not
// be parallel to it, as their cross product would then be zero. Normalising z and x first gives y
// unit length without a further step.
Matrix43 Matrix43::frame(const Vec3& position, const Vec3& forward, const Vec3& up)
{
    Matrix43 out = IDENTITY;
    Vec3 z = forward;
    z.normalise();
    Vec3 x = cross(up, z);
    x.normalise();
    setRow(out, 0, x);
    setRow(out, 1, cross(z, x));
    setRow(out, 2, z);
    setRow(out, 3, position);
    return out;
}

Matrix43 Matrix43::fromAxisAngle(const Vec3& axis, float angle)
{
    // Checked only in builds with assertions on; elsewhere the caller alone must keep to it.
    assert(std::fabs(axis.length() - 1.0f) < 0.00001f && "axis of unit length");
    return Quaternion::fromAxisAngle(axis, angle).toMatrix();
}

// Angles are in radians and act in the order a about y, b about x, c about z. A quarter turn in a
// alone takes x to z, in b alone y to -z, and in c alone x to y.
Matrix43 Matrix43::fromAngles(float a, float b, float c, const Vec3& position)
{
    const float ca = std::cos(a), sa = std::sin(a);
    const float cb = std::cos(b), sb = std::sin(b);
    const float cc = std::cos(c), sc = std::sin(c);
    const float rows[3][3] = {{ca, sa * sb, sa * cb}, {0.0f, cb, -sb}, {-sa, ca * sb, ca * cb}};
    const float zRotation[3][3] = {{cc, sc, 0.0f}, {-sc, cc, 0.0f}, {0.0f, 0.0f, 1.0f}};
    Matrix43 out;
    for (int r = 0; r < 3; ++r)
    {
        for (int k = 0; k < 3; ++k)
        {
            out.m[r][k] = rows[r][0] * zRotation[0][k] + rows[r][1] * zRotation[1][k] +
                          rows[r][2] * zRotation[2][k];
        }
    }
    setRow(out, 3, position);
    return out;
}

Quaternion Matrix43::toQuaternion() const
{
    float q[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float trace = m[0][0] + m[1][1] + m[2][2];
    // With a positive trace, w is large enough to divide by. The identity has trace 3, so s is 2
    // and w is 1.
    if (trace > 0.0f)
    {
        float s = std::sqrt(trace + 1.0f);
        q[3] = s / 2.0f;
        s = 0.5f / s;
        q[0] = (m[2][1] - m[1][2]) * s;
        q[1] = (m[0][2] - m[2][0]) * s;
        q[2] = (m[1][0] - m[0][1]) * s;
    }
    else
    {
        // Otherwise the largest diagonal element picks the component to solve first, which keeps
        // the root away from zero. A half turn about x has diagonal 1, -1, -1, so i is 0, s is 2
        // and q[0] is 1. The table gives the other two axes in cyclic order.
        static const int next[3] = {1, 2, 0};
        int i = 0;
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
        float s = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0f);
        q[i] = s / 2.0f;
        s = 0.5f / s;
        q[3] = (m[k][j] - m[j][k]) * s;
        q[j] = (m[j][i] + m[i][j]) * s;
        q[k] = (m[k][i] + m[i][k]) * s;
    }
    return {q[0], q[1], q[2], q[3]};
}

Matrix43 Matrix43::inverse() const
{
    Matrix43 out;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            out.m[r][c] = m[c][r];
        }
    }
    const Vec3 t = row(*this, 3);
    // Undoing p x R + t means subtracting t and then turning back, so the new translation is -t
    // turned by the transpose.
    setRow(out, 3, {-dot(t, row(*this, 0)), -dot(t, row(*this, 1)), -dot(t, row(*this, 2))});
    return out;
}

Vec3 Matrix43::transformVector(const Vec3& v) const
{
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0],
            v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
}

Vec3 Matrix43::transformPoint(const Vec3& p) const
{
    const Vec3 v = transformVector(p);
    return {v.x + m[3][0], v.y + m[3][1], v.z + m[3][2]};
}

Vec3 Matrix43::inverseTransformVector(const Vec3& v) const
{
    return {dot(v, row(*this, 0)), dot(v, row(*this, 1)), dot(v, row(*this, 2))};
}

Plane Matrix43::transformPlane(const Plane& plane) const
{
    const Vec3 n = transformVector(plane.n);
    // A plane holds the points where n.p + d is 0, so moving it by t lowers d by n.t: the plane z
    // = 0 moved 2 along z gets d = -2.
    return {n, plane.d - dot(n, row(*this, 3))};
}

Plane Matrix43::inverseTransformPlane(const Plane& plane) const
{
    return inverse().transformPlane(plane);
}

void Matrix43::transformPoints(float* out, const float* in, int count) const
{
    for (int i = 0; i < count; ++i, in += 3, out += 3)
    {
        // The point is computed in full before anything is written, so out and in may be the same
        // array.
        const Vec3 p = transformPoint({in[0], in[1], in[2]});
        out[0] = p.x;
        out[1] = p.y;
        out[2] = p.z;
    }
}

void Matrix43::transformRecords4(float* out, const float* in, int count) const
{
    for (int i = 0; i < count; ++i, in += 4, out += 4)
    {
        // The fourth word of the output record is not written.
        transformPoints(out, in, 1);
    }
}

void Matrix43::transformRecords6(float* out, const float* in, int count) const
{
    for (int i = 0; i < count; ++i, in += 6, out += 6)
    {
        transformPoints(out, in, 1);
        // Word 3 of the output record is not written.
        out[4] = in[4];
        out[5] = in[5];
    }
}

void Matrix43::scalePoints(float* out, const float* in, int count) const
{
    for (int i = 0; i < count; ++i, in += 3, out += 3)
    {
        out[0] = in[0] * m[0][0];
        out[1] = in[1] * m[1][1];
        out[2] = in[2] * m[2][2];
    }
}

Matrix43 multiply(const Matrix43& a, const Matrix43& b)
{
    Matrix43 out;
    for (int r = 0; r < 4; ++r)
    {
        // Row 3 of a is turned by b like the axes and then shifted by b's translation. With a
        // moving by (1, 0, 0) and b taking x to y and moving by (0, 0, 2), the result moves by (0,
        // 1, 2).
        const Vec3 v = b.transformVector(row(a, r));
        setRow(out, r, v);
    }
    out.m[3][0] += b.m[3][0];
    out.m[3][1] += b.m[3][1];
    out.m[3][2] += b.m[3][2];
    return out;
}
