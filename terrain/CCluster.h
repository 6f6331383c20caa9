#pragma once

#include "core/CList.h"
#include "core/CNamedHeap.h"
#include "core/CNamedObject.h"
#include "core/CObjectHeader.h"
#include "core/CVector3.h"
#include "meshes/CLightManager.h"
#include "meshes/CQuickMesh.h"
#include "terrain/WaterLevel.h"

#include <cstdint>
#include <memory>
#include <vector>

class CByteReader;
class CCameraView;
class CByteWriter;
class CCollisionVolume;
class CColourQuantiser;
class CPaletteSearch;
struct CEffectRecord;
class CLight;
class CMaterial;
class CRoadSpan;
class CView;
struct SegmentHit;
struct SurfaceQuality;

extern CNamedHeap gClustersHeap;       // "Clusters": plain clusters (none are made)
extern CNamedHeap gHeightClustersHeap; // "Height Clusters"

constexpr int CLUSTER_SIZE = 32;  // world units per cluster side
constexpr int QUADRANT_SIZE = 16; // world units per quadrant side

// Quadrant flag bits (flag-byte order).
constexpr uint8_t QUADRANT_ROAD = 0x80;
constexpr uint8_t QUADRANT_STEEP_FIRST = 0x40;
constexpr uint8_t QUADRANT_STEEP_SECOND = 0x20;

// Bits of the cluster flags word.
constexpr uint32_t CLUSTER_FLIP_A = 0x00F; // one bit per quadrant
constexpr uint32_t CLUSTER_FLIP_B = 0x0F0; // one bit per quadrant, from bit 4
constexpr uint32_t CLUSTER_HEIGHT_TINT = 0x100;
constexpr uint32_t CLUSTER_UNDER_WATER = 0x800;
constexpr uint32_t CLUSTER_REFLECTIVE = 0x1000;

// One 32 x 32 cell of the terrain: the zone, texture orientation and flags of its four 16 x 16
// quadrants, and the registries of what overlaps it (objects, lights, effects, road spans,
// collision volumes), so that queries by place look only at the lists of one cell. Every list is
// made on its first item. Height data and ground queries come with CHeightCluster.
//
// Two quadrant numberings: quadrant order (zones, rotations, flips, file) is
// (dx >= 16) + 2 (dz >= 16); flag-byte order is 2 (dx > 16) + (dz > 16).
class CCluster : public CNamedObject, public CLitCluster
{
  public:
    static constexpr uint32_t TAG = typeTag("CLST");

    CCluster(int x, int z);
    ~CCluster() override;

    uint32_t memoryUsed() const override { return 0; }
    virtual void setHeightAt(float x, float z, float h, int edgeMask);
    virtual void setAllHeights(float x, float z, float h);
    virtual float heightAt(float x, float z) const;
    virtual bool getQuadrantBit(float x, float z) const;
    virtual void setQuadrantBit(float x, float z, bool on);
    // Tests the segment against the objects of the collision-volume lists.
    virtual bool
    intersectSegment(const CVector3& from, const CVector3& to, SegmentHit& hit, int mode);
    virtual float groundAt(float x,
                           float y,
                           float z,
                           CVector3* normal,
                           const SurfaceQuality** surface,
                           bool probeObjects) = 0;
    // The index of the grid point at or below the point.
    int32_t vertexIndexAt(float x, float z) const;
    // Drops the objects that died; answers true. Height clusters also draw their ground.
    virtual bool draw(CCameraView& view, const uint32_t* litColours, const CVector3* palette);
    void drawRoadSpans(CCameraView& view);
    // The lights filed on the cluster under a tag (1 to 3), for the light manager.
    const CList<CLight>* lightList(int32_t tag) const override;
    void setNeighbours(CCluster* minusZ, CCluster* plusZ, CCluster* minusX, CCluster* plusX)
    {
        neighbourMinusZ = minusZ;
        neighbourPlusZ = plusZ;
        neighbourMinusX = minusX;
        neighbourPlusX = plusX;
    }
    // The chunk of the terrain file: header, payload and (height clusters) height data.
    virtual bool readChunk(CByteReader& file, int version);
    virtual bool writeChunk(CByteWriter& file) const;
    virtual int32_t writeChunkHeader(CByteWriter& file) const;
    // The payload's size in a file of the version.
    static size_t payloadBytes(int version);
    virtual void setFlatHeight(int h);
    virtual void refine(int unused);
    virtual void coarsen();
    virtual void smoothEqualSeams();
    virtual void stitchMixedSeams();
    virtual void stitchMixedCorner();
    virtual void setGridHeight(int column, int row, uint16_t value);
    virtual int getGridHeight(int column, int row) const;
    virtual void setNormalIndex(int column, int row, uint16_t index);
    virtual int getNormalIndex(int column, int row) const;
    virtual void countCornerNormal(CColourQuantiser& quantiser);
    virtual void countSeamNormals(CColourQuantiser& quantiser);
    virtual void countInteriorNormals(CColourQuantiser& quantiser);
    virtual void assignCornerNormal(CPaletteSearch& palette);
    virtual void assignSeamNormals(CPaletteSearch& palette);
    virtual void assignInteriorNormals(CPaletteSearch& palette);
    void relightObjects();
    virtual bool isKindOf(uint32_t tag) const { return tag == TAG; }

    void setSelection(int32_t value) { selection = value; }
    int32_t getSelection() const { return selection; }
    void clearSelection() { selection = 0; }

    // Gives back the quadrants' zones, in quadrant order, and leaves none.
    void releaseZones();
    // True while the cluster holds no registry: no list and no road piece.
    bool isBare() const;

    CMaterial* getQuadrantZone(float x, float z) const;
    // A zone without a texture (first id -1) is refused; null clears the quadrant.
    void setQuadrantZone(float x, float z, CMaterial* zone);
    void clearQuadrantZone(float x, float z);
    // Steps the quadrant's two flips through none, A, A and B, B, none.
    void cycleQuadrantFlip(float x, float z);
    void cycleQuadrantRotation(float x, float z);
    uint8_t getQuadrantFlags(float x, float z) const;
    // Only for points of the cluster's square, edges included.
    void orQuadrantFlags(float x, float z, uint8_t bits);

    void addObject(CObjectHeader* object);
    void removeObject(CObjectHeader* object);
    // Lights go to the list of their tag (1, 2 or 3); static lights (1, 2) relight the objects.
    void addLight(CLight* light);
    void removeLight(CLight* light);
    void addProjector(CObjectHeader* object);
    void removeProjector(CObjectHeader* object);
    void addEffect(CEffectRecord* record);
    void removeEffect(CEffectRecord* record);
    // Takes the span (the cluster deletes it) and marks the quadrants under its edge points as
    // crossed by a road.
    void addRoadSpan(CRoadSpan* span);
    // Deletes every span; the editor does it before it releases its roads.
    void clearRoadSpans();
    void addStaticVolume(CCollisionVolume* volume);
    bool removeStaticVolume(CCollisionVolume* volume);
    bool removeMovingVolume(CCollisionVolume* volume);

    // Quadrant order and flag-byte order of a point of the cluster.
    int quadrantOf(float x, float z) const;
    int flagByteOf(float x, float z) const;

    int32_t selection = 0;
    int16_t originZ;
    int16_t originX;
    uint8_t level = 0;
    uint8_t gridSize = 2;
    uint8_t zoneCount = 0;
    uint8_t quadrantFlags[4] = {};
    int8_t quadrantRotation[4] = {};
    CVector3 boundCentre;
    float boundRadius = 0.0f;
    CMaterial* quadrantZone[4] = {}; // one reference each
    CCluster* neighbourMinusZ = nullptr;
    CCluster* neighbourPlusZ = nullptr;
    CCluster* neighbourMinusX = nullptr;
    CCluster* neighbourPlusX = nullptr;
    uint32_t flags = 0;
    int32_t firstWallEntry = 0;
    CList<CObjectHeader>* objects = nullptr;    // one reference each
    CList<CLight>* lightsTag1 = nullptr;        // one reference each
    CList<CLight>* lightsTag2 = nullptr;        // one reference each
    CList<CLight>* lightsTag3 = nullptr;        // one reference each
    CList<CObjectHeader>* projectors = nullptr; // one reference each
    CList<CEffectRecord>* effects = nullptr;
    CList<CRoadSpan>* roadSpans = nullptr;               // owned
    std::vector<std::unique_ptr<CQuickMesh>> roadPieces; // one per span, built when it is added
    CList<CCollisionVolume>* staticVolumes = nullptr;
    CList<CCollisionVolume>* movingVolumes = nullptr; // nothing adds to it

  protected:
    // A bare cluster that holds no zone and whose one reference is its owner's, left with the
    // fields CCluster(0, 0) gives a new one.
    void resetBare();
    bool readPayload(CByteReader& file, int version);
    void writePayload(CByteWriter& file) const;

  private:
    CList<CLight>*& lightListOf(int tag);
};

// Set: each cluster prints its zone count over its centre. Cleared by the terrain; a debugging aid
// that no command sets.
extern bool gShowZoneCounts;
