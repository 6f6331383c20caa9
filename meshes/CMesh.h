#pragma once

#include "core/CMatrix43.h"
#include "core/CRefCounted.h"
#include "core/CVector3.h"

#include <cstdint>
#include <vector>

class CMaterial;

struct MeshCorner
{
    uint16_t positionIndex = 0;
    uint16_t normalIndex = 0;
    uint16_t uvIndex = 0;
};

// A triangular face; cornerCount 0 marks a disabled face.
struct MeshFace
{
    int32_t cornerCount = 3;
    CMaterial* material = nullptr; // one reference held by the mesh
    float plane[4] = {};           // a x + b y + c z + d = 0
    MeshCorner corners[3];
};

constexpr int MESH_NAME_SIZE = 32;

// One mesh part of a mesh-file frame: positions, normals, texture coordinates and faces.
class CMesh : public CRefCounted
{
  public:
    CMesh() = default;
    ~CMesh() override;
    CMesh(const CMesh&) = delete;
    CMesh& operator=(const CMesh&) = delete;

    void getBounds(CVector3& min, CVector3& max) const;
    void getTransformedBounds(CVector3& min, CVector3& max, const CMatrix43& matrix) const;
    void computeBoundingSphere();
    // Multiplies every length the mesh holds; shared meshes change for every holder.
    void scale(float factor);
    // A deep copy with one reference; its faces take their own material references.
    CMesh* clone() const;
    // Material of the first face, or null.
    CMaterial* firstMaterial() const;

    CVector3 sphereCentre;
    float sphereRadius = 0.0f;
    std::vector<CVector3> colours;
    std::vector<float> uvs; // u, v pairs, one per face corner
    std::vector<CVector3> positions;
    std::vector<CVector3> normals;
    std::vector<MeshFace> faces; // in file order
    char name[MESH_NAME_SIZE] = {};
};
