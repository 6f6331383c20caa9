#pragma once

#include "core/CNamedHeap.h"
#include "core/CRefCounted.h"
#include "core/CVector3.h"
#include "display/CMaterial.h"
#include "meshes/CAnimController.h"
#include "meshes/CMesh.h"

#include <cstdint>
#include <vector>

constexpr size_t INDEXED_MESH_MAX_ENTRIES = 1000; // welded positions, normals, UVs and vertices

struct IndexedFace
{
    CRef<CMaterial> material;
    float plane[4] = {};
    uint16_t vertex[3] = {};
};

struct IndexedVertex
{
    uint16_t position = 0;
    uint16_t normal = 0;
    uint16_t uv = 0;
    uint16_t materialKey = 0;
};

struct MaterialGroup
{
    uint16_t faceEnd = 0;   // faces written up to the end of this group
    uint16_t vertexEnd = 0; // vertices in the table at the end of this group
};

// The render form of a mesh: positions, normals and texture coordinates welded, faces grouped by
// material key (a material's base texture id), ascending.
class CIndexedMesh : public CRefCounted
{
  public:
    NAMED_HEAP_ALLOCATION(gMeshesHeap)

    explicit CIndexedMesh(const CMesh& source);

    CVector3 sphereCentre;
    float sphereRadius = 0.0f;
    std::vector<MeshUv> uvs;
    std::vector<CVector3> positions;
    std::vector<CVector3> normals;
    std::vector<IndexedFace> faces;
    std::vector<MaterialGroup> groups;
    std::vector<IndexedVertex> vertices;
    std::vector<CVector3> vertexScratch; // work area of the lighting code
    CRef<CSrtAnimController> animController;
    // False when the mesh needs more welded entries than the table holds; the faces that did
    // not fit are left out.
    bool complete = true;
};
