/*
 * Turns quaternions into rotation matrices, interpolates between them and multiplies them. The
 * slerp and the product are built in a local and copied out last, so out may be one of the
 * operands.
 */
#include "core/CQuaternion.h"

#include "core/CMatrix43.h"

#include <cmath>

namespace
{

constexpr float PI = 3.1415927f;
// A slerp result shorter than this (squared) is brought to this length, not to 1.
constexpr float SLERP_MIN_LENGTH = 0.99999f;

CQuaternion blend(float s0, const CQuaternion& p, float s1, const CQuaternion& q)
{
    return {s0 * p.x + s1 * q.x, s0 * p.y + s1 * q.y, s0 * p.z + s1 * q.z, s0 * p.w + s1 * q.w};
}

} // namespace

CMatrix43& CQuaternion::toMatrix(CMatrix43& out) const
{
    CQuaternion q = *this;
    const float n = w * w + x * x + y * y + z * z;
    if (n == 0.0f)
    {
        q = {}; // no direction to rotate about: no rotation, rather than NaN
    }
    else if (std::fabs(1.0 - static_cast<double>(n)) > 1e-10)
    {
        // Floats next to 1 differ from it by about 6e-8, so with a tolerance of 1e-10 any finite n
        // other than exactly 1 is normalised here.
        const float s = std::sqrt(n);
        q = {x / s, y / s, z / s, w / s};
    }
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z, ww = q.w * q.w;
    // A quarter turn about z, with z = w = 0.7071, gives the rows (0, -1, 0), (1, 0, 0) and (0, 0,
    // 1).
    out.setRow(0,
               {ww + xx - yy - zz, 2.0f * (q.x * q.y - q.z * q.w), 2.0f * (q.x * q.z + q.y * q.w)});
    out.setRow(1,
               {2.0f * (q.x * q.y + q.z * q.w), ww - xx + yy - zz, 2.0f * (q.y * q.z - q.x * q.w)});
    out.setRow(2,
               {2.0f * (q.x * q.z - q.y * q.w), 2.0f * (q.y * q.z + q.x * q.w), ww - xx - yy + zz});
    out.setRow(3, {0.0f, 0.0f, 0.0f});
    return out;
}

CQuaternion& CQuaternion::slerp(CQuaternion& out, const CQuaternion& q, float t) const
{
    const CQuaternion& p = *this;
    const float c = p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w;
    CQuaternion r;
    if (1.0f + c > 1e-5f)
    {
        // Nearly equal quaternions keep these linear weights: sin(omega) would be close to zero,
        // and a dot product rounded above 1 would make acos return NaN.
        float s0 = 1.0f - t;
        float s1 = t;
        if (c < 0.99999f)
        {
            const float omega = std::acos(c);
            // For c = 0 and t = 0.5, omega is a quarter turn and both weights come out as 0.7071.
            const float k = 1.0f / std::sin(omega);
            s0 = std::sin((1.0f - t) * omega) * k;
            s1 = std::sin(t * omega) * k;
        }
        r = blend(s0, p, s1, q);
    }
    else
    {
        // Opposite (or not a number): turn toward a quaternion perpendicular to p instead.
        const CQuaternion h = {-p.y, p.x, p.w, p.z};
        r = blend(std::sin((1.0f - t) * PI / 2.0f), p, std::sin(t * PI / 2.0f), h);
    }
    const float m = r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w;
    if (m < SLERP_MIN_LENGTH && m > 0.0f)
    {
        const float s = SLERP_MIN_LENGTH / std::sqrt(m);
        r = {r.x * s, r.y * s, r.z * s, r.w * s};
    }
    out = r;
    return out;
}

CQuaternion& quaternionMultiply(CQuaternion& out, const CQuaternion& a, const CQuaternion& b)
{
    // The order of the operands matters: x = 1 times y = 1 gives z = 1, and swapping them gives z
    // = -1.
    const CQuaternion r = {a.x * b.w + a.w * b.x - a.z * b.y + a.y * b.z,
                           a.y * b.w + a.z * b.x + a.w * b.y - a.x * b.z,
                           a.z * b.w - a.y * b.x + a.x * b.y + a.w * b.z,
                           a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    out = r;
    return out;
}
