#pragma once

#include "core/CNamedHeap.h"
#include "core/CVector3.h"
#include "meshes/CMesh.h"

#include <cstdint>
#include <vector>

class CMaterial;

extern CNamedHeap gQuickMeshHeap; // "Quick mesh"

constexpr uint32_t QUICK_MESH_TAG = 0x514D5348;          // 'QMSH'
constexpr uint32_t ENV_QUICK_MESH_TAG = 0x454D5348;      // 'EMSH'
constexpr uint32_t UNLIT_QUICK_MESH_TAG = 0x4E4D5348;    // 'NMSH'
constexpr uint32_t LIGHTMAP_QUICK_MESH_TAG = 0x4C4D5348; // 'LMSH'

// Render-state ids a quick mesh is drawn with.
constexpr int32_t RS_TEXTURE = 7;
constexpr int32_t RS_TEXTURE_TRANSPARENT = 12;
constexpr int32_t RS_TEXTURE_ALPHA = 13;
constexpr int32_t RS_TEXTURE_ADD = 14;

struct QuickVertex
{
    uint32_t positionIndex = 0;
    uint32_t normalIndex = 0;
    uint32_t uvIndex = 0;
    uint32_t colourIndex = 0;

    bool operator==(const QuickVertex&) const = default;
};

struct QuickTriangle
{
    uint32_t vertex[3] = {};
    float plane[4] = {}; // the front side has a x + b y + c z + d >= 0
};

// The faces of a mesh that use one material, with tables of their own: the form a mesh is
// drawn in, one per distinct material. Its kind (by material flags) decides how it draws.
class CQuickMesh
{
  public:
    NAMED_HEAP_ALLOCATION(gQuickMeshHeap)

    // From the faces of the mesh that use the material; kind plain.
    CQuickMesh(const CMesh& mesh, CMaterial* faceMaterial);
    // A deep copy, always of the plain kind.
    CQuickMesh(const CQuickMesh& source);
    CQuickMesh& operator=(const CQuickMesh&) = delete;

    bool isKindOf(uint32_t tag) const { return tag == QUICK_MESH_TAG || tag == kind; }
    // Dents this copy relative to its rest shape: positions near the point move along the
    // direction by up to a fixed limit each.
    void applyDent(const CQuickMesh& rest,
                   const CVector3& point,
                   const CVector3& direction,
                   float force);
    void recomputePlanes();
    void computeBoundingSphere();
    // Multiplies every length it holds.
    void scale(float factor);

    std::vector<CVector3> positions;
    std::vector<CVector3> normals;
    std::vector<MeshUv> uvs;
    std::vector<MeshColour> colours; // empty when the mesh has none
    std::vector<QuickVertex> vertices;
    std::vector<QuickTriangle> triangles;
    int32_t renderState = RS_TEXTURE;
    bool receivesProjectedLight = false;
    CMaterial* material; // not counted: the mesh's faces hold it
    CVector3 sphereCentre;
    float sphereRadius = 0.0f;
    float dynamicLightWeight = 0.0f;
    uint32_t kind = QUICK_MESH_TAG;
};
