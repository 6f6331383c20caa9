/*
 * Builds, combines and interpolates rotation quaternions and turns them into matrices. The
 * weighted helper carries the interpolation and also serves to scale one quaternion, by giving its
 * second operand a weight of zero. Results are plain values; no state is kept between calls.
 */
#include "exporter/Quaternion.h"

#include "exporter/Matrix43.h"

#include <cmath>

namespace
{

constexpr float HALF_PI = 1.57079632679f;

Quaternion weighted(const Quaternion& a, float wa, const Quaternion& b, float wb)
{
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

} // namespace

// The axis may have any length but zero: dividing by its length makes it a unit vector.
Quaternion Quaternion::fromAxisAngle(const Vec3& axis, float angle)
{
    const float s = std::sin(angle / 2.0f) / axis.length();
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2.0f)};
}

Matrix43 Quaternion::toMatrix() const
{
    Quaternion q = *this;
    const float lengthSquared = dot(q, q);
    // Floats near 1 lie about 6e-8 apart, so in practice anything but exactly 1 is normalised.
    if (std::fabs(lengthSquared - 1.0f) > 1e-10f)
    {
        q = weighted(q, 1.0f / std::sqrt(lengthSquared), q, 0.0f);
    }
    const float a = q.x, b = q.y, c = q.z, d = q.w;
    Matrix43 out;
    // A quarter turn about z, (0, 0, 0.707, 0.707), gives the rows (0, -1, 0), (1, 0, 0) and (0,
    // 0, 1).
    const float rows[3][3] = {
        {d * d + a * a - b * b - c * c, 2 * (a * b - c * d), 2 * (a * c + b * d)},
        {2 * (a * b + c * d), d * d - a * a + b * b - c * c, 2 * (b * c - a * d)},
        {2 * (a * c - b * d), 2 * (b * c + a * d), d * d - a * a - b * b + c * c}};
    for (int r = 0; r < 3; ++r)
    {
        for (int k = 0; k < 3; ++k)
        {
            out.m[r][k] = rows[r][k];
        }
    }
    return out;
}

float dot(const Quaternion& a, const Quaternion& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// Order matters: in terms of toMatrix, the product's matrix is a's matrix times b's.
Quaternion multiply(const Quaternion& a, const Quaternion& b)
{
    return {a.x * b.w + a.w * b.x - a.z * b.y + a.y * b.z,
            a.y * b.w + a.z * b.x + a.w * b.y - a.x * b.z,
            a.z * b.w - a.y * b.x + a.x * b.y + a.w * b.z,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quaternion slerp(const Quaternion& q0, const Quaternion& q1, float t)
{
    const float c = dot(q0, q1);
    Quaternion out;
    if (1.0f + c > 0.00001f)
    {
        // Near-equal ends are blended linearly, as the sine divided by below would approach zero.
        if (c >= 0.99999f)
        {
            out = weighted(q0, 1.0f - t, q1, t);
        }
        else
        {
            const float a = std::acos(c);
            const float s = std::sin(a);
            out = weighted(q0, std::sin((1.0f - t) * a) / s, q1, std::sin(t * a) / s);
        }
    }
    else
    {
        // Opposite ends: pass through a quaternion perpendicular to q0.
        const Quaternion perpendicular{-q0.y, q0.x, -q0.w, q0.z};
        out = weighted(q0, std::sin((1.0f - t) * HALF_PI), perpendicular, std::sin(t * HALF_PI));
    }
    const float lengthSquared = dot(out, out);
    if (lengthSquared < 0.99999f)
    {
        out = weighted(out, 0.99999f / std::sqrt(lengthSquared), out, 0.0f);
    }
    return out;
}
