#pragma once

#include "core/CMatrix43.h"
#include "core/CNamedHeap.h"
#include "core/CRefCounted.h"
#include "core/CVector3.h"
#include "display/CMaterial.h"
#include "meshes/CAnimController.h"
#include "meshes/CBspNode.h"
#include "meshes/CQuickMesh.h"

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

// One frame's geometry: positions, normals, per-corner texture coordinates and colours,
// triangular faces with their planes, in the mesh's own space; an optional partition of the
// faces, an optional transform animation and one quick mesh per material for drawing.
class CMesh : public CRefCounted
{
  public:
    NAMED_HEAP_ALLOCATION(gMeshesHeap)

    CVector3 sphereCentre;
    float sphereRadius = 0.0f;       // 1.05 times the farthest position from the centre
    std::vector<MeshColour> colours; // empty: the mesh has no colours
    std::vector<MeshUv> uvs;         // one per face corner: corner k of face f uses 3f + k
    std::vector<CVector3> positions;
    std::vector<CVector3> normals;
    std::vector<MeshFace> faces;             // in file order
    CRef<CSrtAnimController> animController; // template of the nodes' controllers; no target
    CRef<CVertexAnimController> vertexAnimController; // from a vertex-animated file; no target
    BspVector<CBspNode> bspNodes;                     // element 0 the root; empty: no partition
    std::vector<std::unique_ptr<CQuickMesh>> quickMeshes;
    char name[MESH_NAME_SIZE] = {};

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
    // Re-derives the face planes; a face with fewer than three corners or whose first three
    // corners share one position is disabled (corner count 0) and keeps its old plane.
    void splitFaces();
    void prepareFace(MeshFace& face) const;
    // A deep copy with one reference, owned by the caller; its faces share the materials and its
    // quick meshes are plain copies; no partition, no animation.
    CMesh* clone() const;
    // One plain, unlit or environment-mapped quick mesh per distinct material of the faces, in
    // order of first use.
    void buildQuickMeshes();
    // The material of the first face, or null.
    CMaterial* firstMaterial() const;
};
