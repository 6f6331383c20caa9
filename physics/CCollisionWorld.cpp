/*
 * Runs the collision pass over the registered volume trees and files static trees in the terrain
 * clusters. A pass updates the moving trees first, sweeps them along x to pair them with each
 * other, finds static trees through the cells, then resolves and destroys the registered contacts.
 * Removals of moving trees that arrive during the pass are queued, so that movingVolumes is not
 * cut while it is walked. walkCells turns bounds into cells for both filing and lookup, so the two
 * agree.
 */
#include "physics/CCollisionWorld.h"

#include "core/CObjectHeader.h"
#include "physics/CCollisionVolume.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cmath>

CCollisionWorld* gCollisionWorld = nullptr;

namespace
{

constexpr double CLUSTER_SIZE = 32.0;

// The column (or row) of a coordinate, clamped to one beyond the grid on either side so that
// huge or unset bounds convert safely.
int cellCoordinate(float value, int32_t origin)
{
    // Uses floor because a bare cast would round -0.5 up to 0; with origin 0, 70 falls in cell 2
    // and -1 in cell -1.
    const double cell = std::floor((static_cast<double>(value) - origin) / CLUSTER_SIZE);
    if (!(cell >= 0.0))
    {
        return cell < 0.0 ? -1 : GRID_CLUSTERS; // NaN counts as beyond
    }
    // Compared before the cast, since converting a double too large for int is undefined.
    return cell >= GRID_CLUSTERS ? GRID_CLUSTERS : static_cast<int>(cell);
}

// The result lets the callers ignore a volume that is not listed, so that one addRef is not
// released twice.
bool removeFrom(std::vector<CCollisionVolume*>& list, CCollisionVolume* volume)
{
    const auto found = std::find(list.begin(), list.end(), volume);
    if (found == list.end())
    {
        return false;
    }
    list.erase(found);
    return true;
}

void releaseOwner(CCollisionVolume* volume)
{
    if (volume->owner != nullptr)
    {
        volume->owner->release();
    }
}

// The leaves of a tree, in tree order.
void collectLeaves(CCollisionVolume* volume, std::vector<CCollisionVolume*>& out)
{
    // A group without children counts as a leaf; its own collide answers false.
    if (volume->children.empty())
    {
        out.push_back(volume);
        return;
    }
    for (const auto& child : volume->children)
    {
        collectLeaves(child.get(), out);
    }
}

// Every moving leaf of a against every leaf of b whose bounds it overlaps.
int32_t collideTrees(CCollisionVolume* a, CCollisionVolume* b)
{
    std::vector<CCollisionVolume*> left;
    std::vector<CCollisionVolume*> right;
    collectLeaves(a, left);
    collectLeaves(b, right);
    int32_t found = 0;
    for (CCollisionVolume* x : left)
    {
        for (CCollisionVolume* y : right)
        {
            // Checked leaf by leaf because a moving tree may hold static leaves. Only a's leaves
            // start a test, so a pair is tested once, from a's side.
            if (!x->isStatic() && x->boundsOverlap(*y) && x->collide(y))
            {
                ++found;
            }
        }
    }
    return found;
}

} // namespace

int32_t CCollisionWorld::runPass(int32_t stamp)
{
    passRunning = true;
    for (CCollisionVolume* volume : movingVolumes)
    {
        volume->update(stamp);
    }
    // Sweep along x: trees sorted by their lower x bound meet only those that start before
    // they end, so moving trees of constant density cost about linearly in their number.
    std::vector<CCollisionVolume*> sorted = movingVolumes;
    // Needs the fresh bounds from the update loop above; a copy is sorted so that movingVolumes
    // keeps its order.
    std::sort(sorted.begin(), sorted.end(),
              [](const CCollisionVolume* a, const CCollisionVolume* b)
              { return a->boundsMin.x < b->boundsMin.x; });
    int32_t found = 0;
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        CCollisionVolume* a = sorted[i];
        // Sorted starts allow stopping at the first tree past a's end: if a covers x from 0 to 5
        // and the later trees start at 4, 6 and 7, only the first is checked.
        for (size_t j = i + 1; j < sorted.size() && sorted[j]->boundsMin.x <= a->boundsMax.x; ++j)
        {
            if (a->boundsOverlap(*sorted[j]))
            {
                found += collideTrees(a, sorted[j]);
            }
        }
        found += collideWithStatics(a);
    }
    // Registered contacts are resolved once every pair has been seen.
    while (contactTable->count > 0)
    {
        // Taken from the end so that the swap-remove moves no other entry. destroy removes through
        // gContactTable, which has to be this same table for count to fall and the loop to finish.
        CContact* contact = contactTable->entries[contactTable->count - 1];
        contact->resolve();
        contact->destroy();
    }
    // Cleared before the queue is drained, or removeMovingVolume would queue the trees again.
    passRunning = false;
    std::vector<CCollisionVolume*> waiting;
    waiting.swap(pendingRemovals);
    for (CCollisionVolume* volume : waiting)
    {
        removeMovingVolume(volume);
    }
    return found;
}

int32_t CCollisionWorld::collideWithStatics(CCollisionVolume* moving)
{
    // Without a terrain nothing is filed in cells: every static tree is a candidate.
    if (terrain == nullptr)
    {
        int32_t found = 0;
        for (CCollisionVolume* fixed : staticVolumes)
        {
            if (moving->boundsOverlap(*fixed))
            {
                found += collideTrees(moving, fixed);
            }
        }
        return found;
    }
    // The static trees filed in the cells the moving tree covers; one that spans several of
    // them is met once.
    std::vector<CCollisionVolume*> met;
    walkCells(*moving,
              [&met](int32_t, CCluster& cluster)
              {
                  if (cluster.staticVolumes == nullptr)
                  {
                      return;
                  }
                  for (CCollisionVolume* fixed : *cluster.staticVolumes)
                  {
                      if (std::find(met.begin(), met.end(), fixed) == met.end())
                      {
                          met.push_back(fixed);
                      }
                  }
              });
    int32_t found = 0;
    for (CCollisionVolume* fixed : met)
    {
        if (moving->boundsOverlap(*fixed))
        {
            found += collideTrees(moving, fixed);
        }
    }
    return found;
}

CCollisionWorld::CCollisionWorld(CTerrain* cellTerrain)
    : terrain(cellTerrain), contactTable(std::make_unique<CContactTable>())
{
    gContactTable = contactTable.get();
}

CCollisionWorld::~CCollisionWorld()
{
    // A world created later may have published its own table; that one is left in place.
    if (gContactTable == contactTable.get())
    {
        gContactTable = nullptr;
    }
    contactTable.reset();
}

template <typename Visit>
void CCollisionWorld::walkCells(const CCollisionVolume& volume, Visit visit)
{
    if (terrain == nullptr)
    {
        return;
    }
    const int columnLow = cellCoordinate(volume.boundsMin.x, terrain->minX);
    const int columnHigh = cellCoordinate(volume.boundsMax.x, terrain->minX);
    const int rowLow = cellCoordinate(volume.boundsMin.z, terrain->minZ);
    const int rowHigh = cellCoordinate(volume.boundsMax.z, terrain->minZ);
    // Reaching outside adds the outside cluster once: columns -1 to 2 visit 0, 1 and 2 in each
    // row, then OUTSIDE_INDEX at the end.
    const bool beyond =
        columnLow < 0 || rowLow < 0 || columnHigh >= GRID_CLUSTERS || rowHigh >= GRID_CLUSTERS;
    for (int row = std::max(rowLow, 0); row <= std::min(rowHigh, GRID_CLUSTERS - 1); ++row)
    {
        for (int column = std::max(columnLow, 0); column <= std::min(columnHigh, GRID_CLUSTERS - 1);
             ++column)
        {
            const int32_t index = row * GRID_CLUSTERS + column;
            if (CCluster* cluster = terrain->getCluster(index))
            {
                visit(index, *cluster);
            }
        }
    }
    if (beyond)
    {
        if (CCluster* cluster = terrain->getCluster(OUTSIDE_INDEX))
        {
            visit(OUTSIDE_INDEX, *cluster);
        }
    }
}

void CCollisionWorld::addVolume(CCollisionVolume* volume)
{
    // The flag picks the list now, and each list has its own removal, so it should not change
    // while the volume is registered.
    if (volume->isStatic())
    {
        staticVolumes.push_back(volume);
        walkCells(*volume,
                  [volume](int32_t, CCluster& cluster) { cluster.addStaticVolume(volume); });
    }
    else
    {
        movingVolumes.push_back(volume);
    }
    if (volume->owner != nullptr)
    {
        volume->owner->addRef();
    }
}

void CCollisionWorld::removeStaticVolume(CCollisionVolume* volume)
{
    if (!removeFrom(staticVolumes, volume))
    {
        return;
    }
    // The cells are worked out again from the bounds, so a static tree's bounds must stay as they
    // were when it was filed.
    walkCells(*volume,
              [volume](int32_t, CCluster& cluster) { cluster.removeStaticVolume(volume); });
    // Comes last, so the volume is not read after its owner's reference is given back.
    releaseOwner(volume);
}

void CCollisionWorld::removeMovingVolume(CCollisionVolume* volume)
{
    if (passRunning)
    {
        // Nothing is checked yet; a tree queued twice is removed once, as the second try finds it
        // gone from movingVolumes.
        pendingRemovals.push_back(volume);
        return;
    }
    if (!removeFrom(movingVolumes, volume))
    {
        return;
    }
    if (volume->updateStamp != -1)
    {
        walkCells(*volume,
                  [this, volume](int32_t index, CCluster& cluster)
                  {
                      // Past the limit the cell is still cleared, only not recorded.
                      if (deferredCellCount < MAX_DEFERRED_CELLS)
                      {
                          deferredCells[deferredCellCount++] = index;
                      }
                      else
                      {
                          ++droppedDeferredCells;
                      }
                      cluster.removeMovingVolume(volume);
                  });
    }
    releaseOwner(volume);
}
