/*
 * Keeps the zones of one terrain cell and the lists of what overlaps it, and balances the
 * references that this takes. Objects, lights, projectors and zones are held by reference, road
 * spans are owned, and effects and collision volumes are only pointed to. The remove methods give
 * a reference back only when removeFrom found the item; the destructor returns whatever is left.
 * Adding or removing a static light also resets the lighting of the cell's objects. A cluster that
 * is bare and without zones can be used again through resetBare.
 */
#include "terrain/CCluster.h"

#include "core/CGameClock.h"
#include "display/CMaterial.h"
#include "meshes/CLight.h"
#include "meshes/CLightManager.h"
#include "terrain/CHeightCluster.h"
#include "terrain/CRoad.h"
#include "terrain/CRoadSpan.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

CNamedHeap gClustersHeap("Clusters", 0, 0);
CNamedHeap gHeightClustersHeap("Height Clusters", 0, 0);
CBlockPool gHeightClusterPool(gHeightClustersHeap, sizeof(CHeightCluster), 1024);

namespace
{

// Gives back the reference each item of a counted list holds, then the list.
template <typename T> void releaseCounted(CList<T>*& list)
{
    if (list == nullptr)
    {
        return;
    }
    for (T* item = list->first(); item != nullptr; item = list->next())
    {
        item->release();
    }
    delete list;
    list = nullptr;
}

template <typename T> void deleteList(CList<T>*& list)
{
    delete list;
    list = nullptr;
}

// Takes the pointer by reference, so that a list made here is stored in the cluster's own field.
template <typename T> CList<T>& listOf(CList<T>*& list)
{
    if (list == nullptr)
    {
        list = new CList<T>();
    }
    return *list;
}

// Removes the item and answers whether it was there; false without a list.
template <typename T> bool removeFrom(CList<T>* list, const T* item)
{
    // The answer matters for counted lists: releasing an item that was not listed would give back
    // a reference the cluster never took.
    bool found = false;
    if (list != nullptr)
    {
        list->remove(item, &found);
    }
    return found;
}

} // namespace

CCluster::CCluster(int x, int z)
    : CNamedObject("Cluster"), originZ(static_cast<int16_t>(z)), originX(static_cast<int16_t>(x))
{
}

// The references of the zone slots and the counted lists go back with the cluster, so that a
// terrain that is replaced or destroyed leaves nothing alive behind it. Most clusters have no
// lists at all, and a load remakes 16,384 of them: one test passes the lists by.
CCluster::~CCluster()
{
    releaseZones();
    if (!isBare()) [[unlikely]]
    {
        clearRoadSpans();
        releaseCounted(objects);
        releaseCounted(lightsTag1);
        releaseCounted(lightsTag2);
        releaseCounted(lightsTag3);
        releaseCounted(projectors);
        deleteList(effects);
        deleteList(movingVolumes);
        deleteList(staticVolumes);
    }
}

void CCluster::releaseZones()
{
    for (CMaterial*& zone : quadrantZone)
    {
        if (zone != nullptr)
        {
            zone->release();
            zone = nullptr;
        }
    }
    zoneCount = 0;
}

// A field added to the cluster must be reset here too, or a remade cluster keeps an old value.
static_assert(sizeof(CCluster) == 248, "a new field: reset it in resetBare");

// The zone slots are not cleared here: the caller releases them first, and the asserts check that
// in debug builds only.
void CCluster::resetBare()
{
    assert(isBare() && refCount() == 1);
    assert(std::none_of(quadrantZone, quadrantZone + 4,
                        [](const CMaterial* zone) { return zone != nullptr; }));
    setAlive(true);
    static constexpr char NEW_NAME[NAME_LENGTH + 1] = "Cluster";
    // The comparison covers the whole name buffer, terminator and zero padding included, and
    // spares the write when the name is unchanged.
    if (std::memcmp(name(), NEW_NAME, sizeof NEW_NAME) != 0)
    {
        setName(NEW_NAME);
    }
    selection = 0;
    originZ = 0;
    originX = 0;
    level = 0;
    gridSize = 2;
    zoneCount = 0;
    std::memset(quadrantFlags, 0, sizeof quadrantFlags);
    std::memset(quadrantRotation, 0, sizeof quadrantRotation);
    boundCentre = CVector3{};
    boundRadius = 0.0f;
    neighbourMinusZ = neighbourPlusZ = neighbourMinusX = neighbourPlusX = nullptr;
    flags = 0;
    firstWallEntry = 0;
    // isBare has shown the vector to be empty, but it may still hold memory; clear() would keep
    // that, while the swap hands it to a temporary that frees it.
    if (roadPieces.capacity() != 0)
    {
        std::vector<std::unique_ptr<CQuickMesh>>().swap(roadPieces);
    }
}

// A list counts even when its last item has gone, since the remove methods leave the empty list in
// place. Such a cluster is not bare and cannot go through resetBare.
bool CCluster::isBare() const
{
    return objects == nullptr && lightsTag1 == nullptr && lightsTag2 == nullptr &&
           lightsTag3 == nullptr && projectors == nullptr && effects == nullptr &&
           roadSpans == nullptr && roadPieces.empty() && staticVolumes == nullptr &&
           movingVolumes == nullptr;
}

// A plain cluster has no height grid: the setters and the normal passes do nothing, and the
// queries answer zero or false.
void CCluster::setHeightAt(float, float, float, int) {}
void CCluster::setAllHeights(float, float, float) {}
float CCluster::heightAt(float, float) const { return 0.0f; }
bool CCluster::getQuadrantBit(float, float) const { return false; }
void CCluster::setQuadrantBit(float, float, bool) {}
void CCluster::setFlatHeight(int) {}
void CCluster::refine(int) {}
void CCluster::coarsen() {}
void CCluster::smoothEqualSeams() {}
void CCluster::stitchMixedSeams() {}
void CCluster::stitchMixedCorner() {}
void CCluster::setGridHeight(int, int, uint16_t) {}
int CCluster::getGridHeight(int, int) const { return 0; }
void CCluster::setNormalIndex(int, int, uint16_t) {}
int CCluster::getNormalIndex(int, int) const { return 0; }
void CCluster::countCornerNormal(CColourQuantiser&) {}
void CCluster::countSeamNormals(CColourQuantiser&) {}
void CCluster::countInteriorNormals(CColourQuantiser&) {}
void CCluster::assignCornerNormal(CPaletteSearch&) {}
void CCluster::assignSeamNormals(CPaletteSearch&) {}
void CCluster::assignInteriorNormals(CPaletteSearch&) {}

// The grid is stored row by row: at grid size 3, column 1 of row 2 is index 2 * 3 + 1 = 7. floor
// puts a point just before the origin in column -1, where a cast would give 0; nothing is clamped,
// so the point has to lie in the cluster.
int32_t CCluster::vertexIndexAt(float x, float z) const
{
    const float scale = gCellScale[level & 1];
    const int column = static_cast<int>(std::floor((x - originX) * scale));
    const int row = static_cast<int>(std::floor((z - originZ) * scale));
    return row * gridSize + column;
}

void CCluster::relightObjects()
{
    if (objects == nullptr)
    {
        return;
    }
    for (CObjectHeader* object = objects->first(); object != nullptr; object = objects->next())
    {
        object->resetStaticLighting();
    }
}

// A point on the middle line belongs to the higher quadrant: with origin x 32 and z 64, the point
// (48, 70) has dx 16 and dz 6 and gives 1. Points outside the cluster still give 0 to 3, so the
// index always fits the arrays.
int CCluster::quadrantOf(float x, float z) const
{
    return (x - originX >= QUADRANT_SIZE ? 1 : 0) + (z - originZ >= QUADRANT_SIZE ? 2 : 0);
}

// Here x carries the 2 and the middle line belongs to the lower half: dx 20, dz 5 is byte 2 but
// quadrant 1, and dx 16, dz 6 is byte 0. Use this index for quadrantFlags only.
int CCluster::flagByteOf(float x, float z) const
{
    return (x - originX > QUADRANT_SIZE ? 2 : 0) + (z - originZ > QUADRANT_SIZE ? 1 : 0);
}

// The zone is lent: no reference is added for the caller.
CMaterial* CCluster::getQuadrantZone(float x, float z) const
{
    return quadrantZone[quadrantOf(x, z)];
}

// A refused zone leaves the old one in its slot. zoneCount follows the filled slots: replacing a
// zone takes one off and adds one, filling an empty slot only adds.
void CCluster::setQuadrantZone(float x, float z, CMaterial* zone)
{
    if (zone != nullptr && zone->textures[ZONE_TEXTURE_SLOT] == -1)
    {
        return;
    }
    CMaterial*& slot = quadrantZone[quadrantOf(x, z)];
    if (zone != nullptr)
    {
        zone->addRef(); // before the old one goes: it may be the same zone
    }
    if (slot != nullptr)
    {
        slot->release();
        --zoneCount;
    }
    slot = zone;
    if (zone != nullptr)
    {
        ++zoneCount;
    }
}

void CCluster::clearQuadrantZone(float x, float z)
{
    CMaterial*& slot = quadrantZone[quadrantOf(x, z)];
    if (slot != nullptr)
    {
        slot->release();
        slot = nullptr;
        --zoneCount;
    }
}

void CCluster::cycleQuadrantFlip(float x, float z)
{
    // For quadrant 2, a is 0x04 and b is 0x40, so repeated calls take these bits through 0, 0x04,
    // 0x44, 0x40 and back to 0.
    const uint32_t a = 1u << quadrantOf(x, z);
    const uint32_t b = a << 4;
    const bool hasA = (flags & a) != 0;
    const bool hasB = (flags & b) != 0;
    if (!hasA && !hasB)
    {
        flags |= a;
    }
    else if (hasA && !hasB)
    {
        flags |= b;
    }
    else if (hasA)
    {
        flags &= ~a;
    }
    else
    {
        flags &= ~b;
    }
}

void CCluster::cycleQuadrantRotation(float x, float z)
{
    int8_t& rotation = quadrantRotation[quadrantOf(x, z)];
    // Stays within 0 to 3, the range that readPayload accepts.
    rotation = rotation >= 3 ? 0 : static_cast<int8_t>(rotation + 1);
}

uint8_t CCluster::getQuadrantFlags(float x, float z) const
{
    return quadrantFlags[flagByteOf(x, z)];
}

void CCluster::orQuadrantFlags(float x, float z, uint8_t bits)
{
    // flagByteOf would map an outside point to some quadrant as well, so without this test a road
    // point of the next cluster would mark this one.
    if (x >= originX && x <= originX + CLUSTER_SIZE && z >= originZ && z <= originZ + CLUSTER_SIZE)
    {
        quadrantFlags[flagByteOf(x, z)] |= bits;
    }
}

// Nothing looks for a duplicate: an object added twice is listed twice, with a reference for each
// entry.
void CCluster::addObject(CObjectHeader* object)
{
    object->addRef();
    listOf(objects).append(object);
}

void CCluster::removeObject(CObjectHeader* object)
{
    if (removeFrom(objects, object))
    {
        object->release();
    }
}

// Any tag but 1 and 2 gives the third list, so callers check the range first.
CList<CLight>*& CCluster::lightListOf(int tag)
{
    return tag == 1 ? lightsTag1 : tag == 2 ? lightsTag2 : lightsTag3;
}

// A light is filed once: the terrain's first draw attaches every recorded light again, and a
// second entry would survive the light's removal.
void CCluster::addLight(CLight* light)
{
    const int tag = light->getTag();
    if (tag < 1 || tag > 3)
    {
        return;
    }
    const CList<CLight>* list = lightListOf(tag);
    if (list != nullptr && list->contains(light))
    {
        return;
    }
    light->addRef();
    listOf(lightListOf(tag)).append(light);
    // Tags 1 and 2 feed the objects' static lighting, which is now out of date; the frame number
    // is recorded as the generation of the change.
    if (tag != 3)
    {
        relightObjects();
        gStaticLightGeneration = static_cast<int32_t>(gGameClock.frameCount);
    }
}

// Null means an unknown tag or that no light of the tag was ever filed; a list may also be there
// and empty.
const CList<CLight>* CCluster::lightList(int32_t tag) const
{
    switch (tag)
    {
    case 1:
        return lightsTag1;
    case 2:
        return lightsTag2;
    case 3:
        return lightsTag3;
    default:
        return nullptr;
    }
}

void CCluster::removeLight(CLight* light)
{
    const int tag = light->getTag();
    if (tag < 1 || tag > 3)
    {
        return;
    }
    if (tag != 3)
    {
        relightObjects();
        gStaticLightGeneration = static_cast<int32_t>(gGameClock.frameCount);
    }
    // The list is chosen by the tag the light has now, so a light must be removed before its tag
    // changes.
    if (removeFrom(lightListOf(tag), light))
    {
        light->release();
    }
}

void CCluster::addProjector(CObjectHeader* object)
{
    object->addRef();
    listOf(projectors).append(object);
}

void CCluster::removeProjector(CObjectHeader* object)
{
    if (removeFrom(projectors, object))
    {
        object->release();
    }
}

// No reference is taken, and the destructor deletes the list but not its records: a record has to
// be removed before it dies. The same holds for collision volumes.
void CCluster::addEffect(CEffectRecord* record) { listOf(effects).append(record); }

void CCluster::removeEffect(CEffectRecord* record) { removeFrom(effects, record); }

void CCluster::addStaticVolume(CCollisionVolume* volume) { listOf(staticVolumes).append(volume); }

bool CCluster::removeStaticVolume(CCollisionVolume* volume)
{
    return removeFrom(staticVolumes, volume);
}

bool CCluster::removeMovingVolume(CCollisionVolume* volume)
{
    return removeFrom(movingVolumes, volume);
}

// Each span appends one list entry and one piece, so both stay in the same order.
void CCluster::addRoadSpan(CRoadSpan* span)
{
    CVector3* a = nullptr;
    CVector3* b = nullptr;
    const int32_t count = span->road->getEdges(&a, &b);
    listOf(roadSpans).append(span);
    roadPieces.push_back(CQuickMesh::constructRoadPiece(*span, *this));
    // The span's range is cut to the road's points: first -1 and last 9 on a road of 5 points
    // visits 0 to 4. Points outside this cluster are passed over by orQuadrantFlags.
    for (int32_t i = std::max(span->firstPoint, 0); i <= span->lastPoint && i < count; ++i)
    {
        orQuadrantFlags(a[i].x, a[i].z, QUADRANT_ROAD);
        orQuadrantFlags(b[i].x, b[i].z, QUADRANT_ROAD);
    }
}

void CCluster::clearRoadSpans()
{
    roadPieces.clear();
    if (roadSpans == nullptr)
    {
        return;
    }
    // Deleting the list does not delete its items, so the owned spans go one by one before it.
    for (CRoadSpan* span = roadSpans->first(); span != nullptr; span = roadSpans->next())
    {
        delete span;
    }
    deleteList(roadSpans);
}
