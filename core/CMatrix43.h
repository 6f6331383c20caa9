#pragma once

#include "core/CVector3.h"

#include <cstdint>

struct CQuaternion;
struct Vertex;

// The terrain's 32-byte drawing vertex: a position, one word the transforms never touch, and
// four words they carry over unchanged.
struct LitVertex
{
    float x;
    float y;
    float z;
    uint32_t reserved;
    uint32_t payload[4];
};

// A 4x3 matrix for row vectors: rows 0 to 2 are the right, up and forward axes (the rotation R),
// row 3 the translation t; a point p maps to p * R + t. Default construction is the identity.
class CMatrix43
{
  public:
    float m[4][3] = {
        {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};

    CVector3 row(int i) const { return {m[i][0], m[i][1], m[i][2]}; }
    void setRow(int i, const CVector3& v)
    {
        m[i][0] = v.x;
        m[i][1] = v.y;
        m[i][2] = v.z;
    }

    CMatrix43& assign(const CMatrix43& other) { return *this = other; }
    // An orthonormal frame (rows scaled by 0.99999988) looking along forward with up toward up.
    CMatrix43& setFrame(CVector3 position, CVector3 forward, CVector3 up);
    // Yaw about y (0 looks along +z, positive toward +x), pitch about x (positive looks down),
    // roll about z; roll is applied first, then pitch, then yaw.
    CMatrix43& setEuler(float yaw, float pitch, float roll, CVector3 position);
    // These replace rows 0 to 2 and keep the translation.
    void setRotationX(float angle);
    void setRotationY(float angle);
    void setRotationZ(float angle);

    CQuaternion& toQuaternion(CQuaternion& out) const;
    // The inverse of a rigid transform; exact only for an orthonormal rotation.
    CMatrix43& inverse(CMatrix43& out) const;
    CVector3& rotateVector(CVector3& out, const CVector3& v) const;        // v * R
    CVector3& inverseRotateVector(CVector3& out, const CVector3& v) const; // v * R transposed

    // Batch transforms: each input is read before its output is written, so out may be in;
    // a count of zero or less does nothing.
    void transformPoints(CVector3* out, const CVector3* in, int n) const;
    void transformPointsFast(CVector3* out, const CVector3* in, int n) const;
    // Writes only the position of each vertex.
    void transformPointsToVertices(Vertex* out, const CVector3* in, int n) const;
    // Positions transformed; colour, state word and the first (u, v) copied when out != in.
    void transformVertices(Vertex* out, const Vertex* in, int n) const;
    // Positions transformed; the payload copied when out != in; reserved never written.
    void transformLitVertices(LitVertex* out, const LitVertex* in, int n) const;

    bool operator==(const CMatrix43&) const = default;
};

// out = a followed by b, so that p * out = (p * a) * b; out may be a, never b.
CMatrix43& matrixMultiply(CMatrix43& out, const CMatrix43& a, const CMatrix43& b);

inline const CMatrix43 gIdentityMatrix;
