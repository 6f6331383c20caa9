#pragma once

#include "core/CMatrix43.h"
#include "core/CNamedHeap.h"
#include "core/CRefCounted.h"
#include "core/CVector3.h"
#include "display/CMaterial.h"
#include "meshes/CAnimController.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

constexpr size_t MESH_NAME_SIZE = 32; // frame and mesh names, terminator included

extern CNamedHeap gMeshesHeap; // "Meshes"

struct MeshCorner
{
    uint16_t positionIndex;
    uint16_t normalIndex; // loaded faces index normals by position
    uint16_t uvIndex;     // also the colour index
};

struct MeshFace
{
    int32_t cornerCount = 3; // 0 marks a disabled face
    CRef<CMaterial> material;
    float plane[4] = {}; // a, b, c, d: a x + b y + c z + d = 0, normal of length 0.9999999
    MeshCorner corners[3] = {};
};

struct MeshUv
{
    float u;
    float v;
};

struct MeshColour
{
    float red; // 0..1
    float green;
    float blue;
};

// One frame's geometry: positions, normals, per-corner texture coordinates and colours, and
// triangular faces with their planes, in the mesh's own space.
class CQuickMesh;

class CMesh : public CRefCounted
{
  public:
    NAMED_HEAP_ALLOCATION(gMeshesHeap)

    CMesh();
    ~CMesh() override;

    CVector3 sphereCentre;
    float sphereRadius = 0.0f;       // 1.05 times the farthest position from the centre
    std::vector<MeshColour> colours; // empty: the mesh has no colours
    std::vector<MeshUv> uvs;         // one per face corner: corner k of face f uses 3f + k
    std::vector<CVector3> positions;
    std::vector<CVector3> normals;
    std::vector<MeshFace> faces; // in file order
    char name[MESH_NAME_SIZE] = {};
    CRef<CSrtAnimController> animController;              // the file's transform animation, or null
    std::vector<std::unique_ptr<CQuickMesh>> quickMeshes; // one per distinct material

    // The box of the positions; (1e10, 1e10, 1e10) and (-1e10, -1e10, -1e10) without any.
    void getBounds(CVector3& min, CVector3& max) const;
    // The same box after transforming every position by the matrix.
    void getTransformedBounds(CVector3& min, CVector3& max, const CMatrix43& matrix) const;
    void computeBoundingSphere();
    // The plane through the face's first three corners; a face whose corners share one
    // position keeps a zero plane.
    void computeFacePlane(MeshFace& face) const;
    // Multiplies every length the mesh holds; a mesh shared by several objects changes for all.
    void scale(float factor);
    // A deep copy with one reference, owned by the caller; its faces share the materials.
    CMesh* clone() const;
    // The material of the first face, or null.
    CMaterial* firstMaterial() const;
    // Replaces the quick meshes by one per distinct material of the faces (at most 64, in the
    // order of first use): unlit for material flag 0x1000, else environment-mapped for 0x2.
    void buildQuickMeshes();
};
