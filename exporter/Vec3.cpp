/*
 * Vector and plane arithmetic in which normalising scales to UNIT_LENGTH and divides by the
 * length, so the length must not be zero.
 */
#include "exporter/Vec3.h"

#include <cmath>

void Vec3::set(float ax, float ay, float az)
{
    x = ax;
    y = ay;
    z = az;
}

float Vec3::length() const { return std::sqrt(x * x + y * y + z * z); }

void Vec3::normalise() { scale(UNIT_LENGTH / length()); }

void Vec3::scale(float s)
{
    x *= s;
    y *= s;
    z *= s;
}

Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3 subtract(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

Plane Plane::fromPoints(const Vec3& a, const Vec3& b, const Vec3& c)
{
    Plane plane;
    plane.n = cross(subtract(b, a), subtract(c, a));
    // Chosen so that a lies at distance 0; n is still unnormalised here, so distances are scaled
    // by its length until normalise is called.
    plane.d = -dot(plane.n, a);
    return plane;
}

Plane Plane::fromVector(const Vec3& v) { return {v, 0.0f}; }

void Plane::normalise()
{
    const float s = UNIT_LENGTH / n.length();
    n.scale(s);
    d *= s;
}
