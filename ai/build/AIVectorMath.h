#pragma once

#include "core/CVector3.h"

// Small vector helpers of the AI-mesh build, in single precision like the stored points.
inline CVector3 sub(const CVector3& a, const CVector3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline CVector3 add(const CVector3& a, const CVector3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

inline CVector3 times(const CVector3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }

inline CVector3 cross(const CVector3& a, const CVector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// a (1 - s) + b s
inline CVector3 lerp(const CVector3& a, const CVector3& b, float s)
{
    return add(times(a, 1.0f - s), times(b, s));
}

inline CVector3 midpoint(const CVector3& a, const CVector3& b) { return times(add(a, b), 0.5f); }

// v scaled to the given length; a zero vector stays zero.
inline CVector3 scaledTo(CVector3 v, float length)
{
    const float l = v.length();
    if (l > 0.0f)
    {
        v.scale(length / l);
    }
    return v;
}
