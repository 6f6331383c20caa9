/*
 * Provides a three-float vector with methods that work on it in place, and free functions that
 * leave their arguments alone and return a new vector.
 */
#pragma once

#include <cmath>

class CMatrix43;

// Three floats, x right, y up, z forward; a plain value type.
struct CVector3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    CVector3& set(float newX, float newY, float newZ)
    {
        x = newX;
        y = newY;
        z = newZ;
        return *this;
    }
    CVector3& assign(const CVector3& v) { return *this = v; }
    float dot(const CVector3& v) const { return x * v.x + y * v.y + z * v.z; }
    float length() const { return std::sqrt(dot(*this)); }
    void scale(float s)
    {
        x *= s;
        y *= s;
        z *= s;
    }
    // The result is a copy taken after the addition, so changing it does not reach this vector;
    // set and assign return references.
    CVector3 addAssign(const CVector3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    // this * R + t of m
    CVector3 transformPoint(const CMatrix43& m) const;

    // Compares the floats exactly, with no tolerance; a vector holding a NaN is unequal even to
    // itself.
    bool operator==(const CVector3&) const = default;
};

inline CVector3 vectorAdd(const CVector3& a, const CVector3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

inline CVector3 vectorSubtract(const CVector3& a, const CVector3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline CVector3 vectorScale(const float& s, const CVector3& v)
{
    return {s * v.x, s * v.y, s * v.z};
}

// The order of the arguments sets the sign: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), swapped (0,
// 0, -1).
inline CVector3 vectorCross(const CVector3& a, const CVector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
