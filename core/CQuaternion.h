#pragma once

class CMatrix43;

// A rotation quaternion, w last; (0, 0, 0, 1) is no rotation.
struct CQuaternion
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    // The rotation of this quaternion, normalised first when it is not of unit length;
    // out's translation is zero.
    CMatrix43& toMatrix(CMatrix43& out) const;
    // From this (t = 0) to q (t = 1). q is never negated: callers wanting the short arc negate
    // one of the two first when their dot product is negative.
    CQuaternion& slerp(CQuaternion& out, const CQuaternion& q, float t) const;

    bool operator==(const CQuaternion&) const = default;
};

// The Hamilton product a * b.
CQuaternion& quaternionMultiply(CQuaternion& out, const CQuaternion& a, const CQuaternion& b);
