#pragma once

#include "core/CMatrix43.h"
#include "core/CNamedHeap.h"
#include "core/CNamedObject.h"
#include "core/CObjectLink.h"
#include "core/CRefCounted.h"
#include "core/CStickySoundRecord.h"
#include "core/CVector3.h"
#include "meshes/QuickLightCache.h"
#include "terrain/ClusterRect.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class CIndexedMesh;
class CMesh;
class CQuickMesh;
class CView;

// Four-character type code, first letter in the high byte.
constexpr uint32_t typeTag(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

// The static lighting of one quick mesh: a stamp and a colour triple (12 bytes) per vertex.
using StaticLightRecord = QuickLightCache;

constexpr int MESH_SLOTS = 6; // slots 0-2 intact set, 3-5 killed set
constexpr int KILLED_MESH_SET = 3;

// Root of every game object: placement, bounding spheres, level-of-detail meshes, mission text
// block and the virtual operations the whole object family shares.
extern CNamedHeap gObjectClassHeap; // every game object lives here

class CObjectHeader : public CNamedObject
{
  public:
    static constexpr uint32_t TAG = typeTag("OBJC");
    static constexpr uint32_t FLAG_MARKED = 0x1;
    static constexpr uint32_t FLAG_HIDDEN = 0x2;

    explicit CObjectHeader(const char* objectName);
    ~CObjectHeader() override;
    CObjectHeader(const CObjectHeader&) = delete;
    CObjectHeader& operator=(const CObjectHeader&) = delete;

    NAMED_HEAP_ALLOCATION(gObjectClassHeap)

    virtual bool isKindOf(uint32_t tag) const;
    virtual void setBoundingSphere(float x, float y, float z, float radius);
    virtual void computeBoundingSphere();
    virtual void scale(float factor);
    virtual void reservedHook(int argument);
    virtual CMesh* getCurrentMesh() const;
    virtual CMesh* getBaseMesh() const;
    virtual void setLodMesh(CMesh* mesh, int slot);
    virtual void buildRenderMesh();
    virtual void update(float dt);
    virtual void applyPendingMotion(int argument);
    virtual void draw(const CMatrix43& objectToWorld, CView* view);
    virtual float surfaceHeightAt(float x, float y, float z, CVector3* normal);
    virtual bool collideMoving(CObjectHeader* other,
                               float& t,
                               const CMatrix43& selfMatrix,
                               const CMatrix43& otherMatrix,
                               const CVector3& from,
                               bool detailed);
    virtual bool collideProbe(CObjectHeader* other,
                              float& t,
                              const CMatrix43& selfMatrix,
                              const CMatrix43& otherMatrix,
                              const CVector3& from,
                              bool detailed);
    virtual void markCollided(CObjectHeader* other);
    virtual void setMarked(bool flag);
    virtual void setHidden(bool flag, bool selfOnly);
    virtual void resetStaticLighting();
    virtual void setLightingHook(int argument);
    virtual bool isHeaderType(const char* blockName) const;
    virtual void writeText(FILE* file) const;
    virtual bool readText(FILE* file);
    virtual bool load(FILE* stream);
    virtual bool save(FILE* stream);

    void setPosition(const CVector3& point);
    void selectMeshSet(int set);
    // Dents private copies of the current mesh's quick meshes; the mesh itself never changes.
    void deformMesh(const CVector3& impactPoint, const CVector3& impulse, float speed);
    bool isMarked() const { return (flags & FLAG_MARKED) != 0; }
    bool isHidden() const { return (flags & FLAG_HIDDEN) != 0; }

    // Face sweep from p0 to p1 of a sphere of the given thickness over faces whose plane is steeper
    // than the slope limit; the first face hit stores its t.
    static bool sweepFaces(const CVector3& p0,
                           const CVector3& p1,
                           float thickness,
                           const CMesh& mesh,
                           float& t,
                           float slopeLimit);

    CMatrix43 transform;
    CVector3 localCentre;
    float localRadius = 0.0f;
    CVector3 worldCentre;
    float worldRadius = 0.0f;
    CMatrix43 previousTransform; // pending motion, applied by the hierarchy node's walks
    int32_t currentMeshSet = 0;
    CMesh* currentMesh = nullptr; // borrowed from the mesh slots
    CMesh* meshSlots[MESH_SLOTS] = {};
    CRef<CIndexedMesh> renderMesh;                       // built from the current mesh on request
    std::vector<std::unique_ptr<CQuickMesh>> dentCopies; // made by the first dent
    uint32_t flags = 0;
    int32_t savedWord = -1;
    uint8_t noStaticLighting = 1;
    CNamedHeapVector<StaticLightRecord, gStaticLightDataHeap>
        staticLights; // one per quick mesh of the current mesh
    // Heads of the per-quick-mesh chains of the lights that touch the object (filled by the
    // effects layer); the records along a chain belong to their lights.
    std::vector<std::unique_ptr<CObjectLink>> lightLists;
    int32_t collided = 0;
    ClusterRect clusterRect; // the terrain clusters the object is registered on
    std::unique_ptr<CStickySoundRecord> soundRecord; // set by the mission reader, null for none

  protected:
    void freeLightLists();
    // setLodMesh; without the sphere for a caller that computes it once the whole tree is built.
    void placeLodMesh(CMesh* mesh, int slot, bool withSphere);
    bool sweptHit(CObjectHeader* other,
                  float& t,
                  const CMatrix43& selfMatrix,
                  const CMatrix43& otherMatrix,
                  const CVector3& from,
                  bool detailed,
                  bool probe);
};
