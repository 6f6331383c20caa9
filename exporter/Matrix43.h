#pragma once

#include "exporter/Quaternion.h"
#include "exporter/Vec3.h"

// Rows 0 to 2 the rotation, row 3 the translation; points transform as p' = p x R + t.
struct Matrix43
{
    float m[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};

    static Matrix43 frame(const Vec3& position, const Vec3& forward, const Vec3& up);
    // The axis must have unit length (within 0.00001).
    static Matrix43 fromAxisAngle(const Vec3& axis, float angle);
    static Matrix43 fromAngles(float a, float b, float c, const Vec3& position);
    Quaternion toQuaternion() const;
    // The inverse of a rigid transform.
    Matrix43 inverse() const;

    Vec3 transformPoint(const Vec3& p) const;
    Vec3 transformVector(const Vec3& v) const;
    Vec3 inverseTransformVector(const Vec3& v) const; // v x R transposed
    Plane transformPlane(const Plane& plane) const;
    Plane inverseTransformPlane(const Plane& plane) const;
    // Arrays of points: three floats each, four-word records, and six-word records whose last
    // two words are copied.
    void transformPoints(float* out, const float* in, int count) const;
    void transformRecords4(float* out, const float* in, int count) const;
    void transformRecords6(float* out, const float* in, int count) const;
    // Three floats each, scaled by the rotation's diagonal only.
    void scalePoints(float* out, const float* in, int count) const;
};

// a followed by b.
Matrix43 multiply(const Matrix43& a, const Matrix43& b);
