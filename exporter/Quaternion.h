#pragma once

#include "exporter/Vec3.h"

struct Matrix43;

// A rotation quaternion, w last; the identity is (0, 0, 0, 1).
struct Quaternion
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    static Quaternion fromAxisAngle(const Vec3& axis, float angle);
    // Normalised first when the squared length is off 1 by more than 1e-10.
    Matrix43 toMatrix() const;
};

float dot(const Quaternion& a, const Quaternion& b);
Quaternion multiply(const Quaternion& a, const Quaternion& b);
// Spherical interpolation from q0 (t = 0) to q1 (t = 1).
Quaternion slerp(const Quaternion& q0, const Quaternion& q1, float t);
