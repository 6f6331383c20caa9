#pragma once

#include "physics/CContact.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCluster;
class CCollisionVolume;
class CTerrain;

// The registered volume trees: static trees in the static list and filed in every terrain
// cluster their bounds cover, moving trees in the moving list. A registered tree's owner holds
// one more reference, given back by the removal. The world also makes the contact table.
class CCollisionWorld
{
  public:
    static constexpr int32_t MAX_DEFERRED_CELLS = 512;

    // The terrain whose clusters hold the static trees; it may be null (nothing is filed).
    explicit CCollisionWorld(CTerrain* cellTerrain);
    CCollisionWorld(const CCollisionWorld&) = delete;
    CCollisionWorld& operator=(const CCollisionWorld&) = delete;
    ~CCollisionWorld();

    void addVolume(CCollisionVolume* volume);
    // A volume that is not registered is left alone: no cell touched, no reference released.
    void removeStaticVolume(CCollisionVolume* volume);
    // Deferred while a pass runs; cells are touched only once the volume has been updated.
    void removeMovingVolume(CCollisionVolume* volume);

    // One collision pass: every moving tree is updated with the stamp, then each moving box is
    // tested against the boxes of the moving trees and of the static trees filed in the terrain
    // cells it covers whose bounds it overlaps, and the
    // contacts that the overlap tests registered are resolved. Removals that arrive meanwhile
    // wait for its end. Answers the number of contacts found.
    int32_t runPass(int32_t stamp);

    std::vector<CCollisionVolume*> pendingRemovals;
    std::vector<CCollisionVolume*> staticVolumes;
    std::vector<CCollisionVolume*> movingVolumes;
    bool passRunning = false;
    int32_t deferredCells[MAX_DEFERRED_CELLS] = {};
    int32_t deferredCellCount = 0;
    int32_t droppedDeferredCells = 0; // cells cleared while the record was full

  private:
    // The moving tree against the static trees filed in the cells it covers.
    int32_t collideWithStatics(CCollisionVolume* moving);
    // Every cluster the volume's bounds cover, and the outside cluster when they reach beyond
    // the grid; visit gets the cell index and the cluster.
    template <typename Visit> void walkCells(const CCollisionVolume& volume, Visit visit);

    CTerrain* terrain;
    std::unique_ptr<CContactTable> contactTable;
};

// The world of the running game session; null in the editor.
extern CCollisionWorld* gCollisionWorld;
