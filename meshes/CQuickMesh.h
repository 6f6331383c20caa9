#pragma once

#include "core/CMatrix43.h"
#include "core/CNamedHeap.h"
#include "core/CVector3.h"
#include "display/PolygonRecord.h"
#include "meshes/QuickLightCache.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCameraView;
class CCluster;
class CRoadSpan;
class CMaterial;
class CMesh;

extern CNamedHeap gQuickMeshHeap; // "Quick mesh"

constexpr int32_t QUICK_MESH_TAG = 0x514D5348;          // 'QMSH'
constexpr int32_t ENV_QUICK_MESH_TAG = 0x454D5348;      // 'EMSH'
constexpr int32_t UNLIT_QUICK_MESH_TAG = 0x4E4D5348;    // 'NMSH'
constexpr int32_t LIGHTMAP_QUICK_MESH_TAG = 0x4C4D5348; // 'LMSH'
constexpr int32_t MAGMA_QUICK_MESH_TAG = 0x4D4D5348;    // 'MMSH'

// Render-state ids a quick mesh is drawn with.
constexpr int32_t RS_DIFFUSE = 3;
constexpr int32_t RS_INTERIOR_LIGHT = 5;
constexpr int32_t RS_ENVIRONMENT = 6;
constexpr int32_t RS_TEXTURE = 7;
constexpr int32_t RS_TEXTURE_ALPHA_FADE = 9;
constexpr int32_t RS_TEXTURE_MASK = 11;
constexpr int32_t RS_TEXTURE_TRANSPARENT = 12;
constexpr int32_t RS_TEXTURE_ALPHA = 13;
constexpr int32_t RS_TEXTURE_ADD = 14;
constexpr int32_t RS_MIRRORED = 0x800; // added on the reflection pass

// Vertices of one quick mesh built from a mesh's faces: half a view's vertex pool, the other half
// left for the vertices that clipping adds.
constexpr size_t QUICK_MESH_VERTEX_LIMIT = 2048;

// One corner's indices into the tables; corners share a vertex only when all four agree.
struct QuickVertex
{
    uint32_t positionIndex;
    uint32_t normalIndex;
    uint32_t uvIndex;
    uint32_t colourIndex; // 0 when the mesh has no colours
};

struct QuickTriangle
{
    uint32_t vertex[3]; // in the winding of the source face
    float plane[4];     // a, b, c, d: p is in front when a p.x + b p.y + c p.z + d >= 0
};

struct QuickUv
{
    float u;
    float v;

    bool operator==(const QuickUv&) const = default;
};

// The form in which a mesh is drawn: the triangles of one material with their own de-duplicated
// tables and object-space planes for back-face culling. Kinds share the data and differ in how
// they draw.
class CQuickMesh
{
  public:
    NAMED_HEAP_ALLOCATION(gQuickMeshHeap)

    CQuickMesh() = default;
    virtual ~CQuickMesh() = default;

    // The faces of mesh that use material (pointer identity).
    static std::unique_ptr<CQuickMesh> constructFromFaces(const CMesh& mesh, CMaterial* material);
    // The same faces in as many quick meshes as it takes for each to have at most
    // QUICK_MESH_VERTEX_LIMIT vertices, in face order: a draw fills a view's vertex pool with
    // all the vertices of one quick mesh, and what clipping adds must still fit.
    static std::vector<std::unique_ptr<CQuickMesh>> constructPartsFromFaces(const CMesh& mesh,
                                                                            CMaterial* material);
    // The part of a road span on the cluster's 32 x 32 square, textured across the road and
    // along it one tile per lane count x 2.5 cross-sections, with an unfilled light cache.
    static std::unique_ptr<CQuickMesh> constructRoadPiece(const CRoadSpan& span,
                                                          const CCluster& cluster);
    // A deep copy of the plain kind, without a light cache.
    static std::unique_ptr<CQuickMesh> copyConstruct(const CQuickMesh& source);

    virtual bool isKindOf(int32_t tag) const { return tag == QUICK_MESH_TAG; }
    // objectToWorld null: the positions are world coordinates. eye: the camera in object space.
    // waterMask: 0, or the water clip bit to cut away (0x80 keeps what is above the water).
    virtual void draw(const CMatrix43* objectToWorld,
                      CCameraView& view,
                      const CVector3& eye,
                      bool clip,
                      int32_t waterMask,
                      bool reflectionPass);
    // The projected-light switch, for the plain textured state only.
    virtual void setFlag(bool on);

    // Dents this copy of rest: positions near point move along direction by force.
    void applyDent(const CQuickMesh& rest,
                   const CVector3& point,
                   const CVector3& direction,
                   float force);
    void recomputePlanes();
    void computeBoundingSphere();

    // Exact matches only; appends when absent. Answer the index.
    static uint32_t findOrAddVector3(const CVector3& value, std::vector<CVector3>& table);
    static uint32_t findOrAddUv(const QuickUv& value, std::vector<QuickUv>& table);
    static uint32_t findOrAddVertex(const QuickVertex& value, std::vector<QuickVertex>& table);

    std::vector<CVector3> positions;
    std::vector<CVector3> normals;
    std::vector<QuickUv> uvs;
    std::vector<CVector3> colours; // red, green, blue 0..1; empty: lighting starts from the sun
    std::vector<QuickVertex> vertices;
    std::vector<QuickTriangle> triangles;
    int32_t renderState = RS_TEXTURE;
    bool receivesProjectedLight = false;
    CMaterial* material = nullptr; // not counted: the mesh's faces hold it
    std::unique_ptr<QuickLightCache> lightCache;
    // The drawing object's static-light record for this part, set around each of its draws;
    // null for none. Lighting prefers it to lightCache.
    QuickLightCache* staticLight = nullptr;
    CVector3 sphereCentre;
    float sphereRadius = 0.0f;
    float dynamicLightWeight = 0.0f; // 0..1, set by every draw; dynamic lights need > 0

  protected:
    CQuickMesh(CQuickMesh&&) = default;

  private:
    // The faces of material from face first on, until the next would take the mesh past
    // vertexLimit vertices; first is left at the face the next run starts from.
    static std::unique_ptr<CQuickMesh>
    constructFaceRun(const CMesh& mesh, CMaterial* material, size_t& first, size_t vertexLimit);
};

// Drawn with a reflection of the world's environment map over it.
class CEnvQuickMesh : public CQuickMesh
{
  public:
    explicit CEnvQuickMesh(CQuickMesh&& base) : CQuickMesh(std::move(base)) {}

    bool isKindOf(int32_t tag) const override
    {
        return tag == ENV_QUICK_MESH_TAG || tag == QUICK_MESH_TAG;
    }
    void draw(const CMatrix43* objectToWorld,
              CCameraView& view,
              const CVector3& eye,
              bool clip,
              int32_t waterMask,
              bool reflectionPass) override;
    void setFlag(bool) override {}

    // The environment-map coordinate of a vertex seen along viewVector with that normal.
    static void environmentUv(const CMatrix43* objectToWorld,
                              const CVector3& viewVector,
                              const CVector3& normal,
                              float& u,
                              float& v);
};

// Drawn white, without lighting.
class CUnlitQuickMesh : public CQuickMesh
{
  public:
    explicit CUnlitQuickMesh(CQuickMesh&& base) : CQuickMesh(std::move(base)) {}

    bool isKindOf(int32_t tag) const override
    {
        return tag == UNLIT_QUICK_MESH_TAG || tag == QUICK_MESH_TAG;
    }
    void draw(const CMatrix43* objectToWorld,
              CCameraView& view,
              const CVector3& eye,
              bool clip,
              int32_t waterMask,
              bool reflectionPass) override;
    void setFlag(bool) override {}
};

// Drawn in two passes: the material's light map, then its texture.
class CLightmapQuickMesh : public CQuickMesh
{
  public:
    explicit CLightmapQuickMesh(CQuickMesh&& base) : CQuickMesh(std::move(base)) {}

    bool isKindOf(int32_t tag) const override
    {
        return tag == LIGHTMAP_QUICK_MESH_TAG || tag == QUICK_MESH_TAG;
    }
    void draw(const CMatrix43* objectToWorld,
              CCameraView& view,
              const CVector3& eye,
              bool clip,
              int32_t waterMask,
              bool reflectionPass) override;
    void setFlag(bool) override {}
};

// Unlit and translucent by the material's alpha, back faces included.
class CMagmaQuickMesh : public CQuickMesh
{
  public:
    explicit CMagmaQuickMesh(CQuickMesh&& base) : CQuickMesh(std::move(base)) {}

    bool isKindOf(int32_t tag) const override
    {
        return tag == MAGMA_QUICK_MESH_TAG || tag == QUICK_MESH_TAG;
    }
    void draw(const CMatrix43* objectToWorld,
              CCameraView& view,
              const CVector3& eye,
              bool clip,
              int32_t waterMask,
              bool reflectionPass) override;
    void setFlag(bool) override {}
};

// The current world's two environment maps (texture ids, -1 none) and the selector that picks the
// second from 0.5 on; environment-mapped meshes near the eye reflect the chosen one.
extern int32_t gEnvironmentTextures[2];
extern float gEnvironmentSelector;

// The render state of a material's flags: 0x200 alpha, else 0x400 additive, else 0x100
// transparent, else plain texture.
int32_t quickMeshRenderState(uint32_t materialFlags);
