/*
 * Keeps the terrain heights that strokes replace and writes them back on undo. An edit first has
 * its surroundings copied by take, then changes heights, and afterwards recordChanges compares the
 * grid with that copy and adds the differing samples to the newest group; record adds a single
 * world position instead. Undo takes the newest group, restores it, removes it and refreshes the
 * terrain. The snapshot functions share one walk over the clusters, so a sample has the same place
 * in the values when it is written and when it is compared.
 */
#include "editor/tools/CTerrainUndo.h"

#include "terrain/CCluster.h"
#include "terrain/CHeightCluster.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

CTerrainUndo gTerrainUndo;

void CTerrainUndoGroup::restore(CTerrain* terrain)
{
    if (terrain == nullptr || records.empty())
    {
        return;
    }
    // A sample raised from 10 to 20 and then to 30 has the records 10 and 20; reversed, 20 is
    // written first and 10 last, so it ends at 10.
    std::reverse(records.begin(), records.end());
    std::vector<CCluster*> written; // the clusters whose grid was written directly
    for (const CTerrainUndoRecord& record : records)
    {
        // A world record goes through the terrain by position, while a grid record writes the raw
        // value straight into one cluster, so the copy of a shared point in the neighbouring
        // cluster stays as it is.
        if (record.cluster < 0)
        {
            terrain->setHeightAt(record.x, record.z, record.height);
            continue;
        }
        CCluster* cluster =
            record.cluster < OUTSIDE_INDEX ? terrain->getCluster(record.cluster) : nullptr;
        // A cluster refined or coarsened since has another grid; its old samples are gone.
        if (cluster != nullptr && record.column < cluster->gridSize &&
            record.row < cluster->gridSize)
        {
            // The raw value was stored as a float, which holds all 16-bit integers exactly, so the
            // cast gives back the same number.
            cluster->setGridHeight(record.column, record.row, uint16_t(record.height));
            written.push_back(cluster);
        }
    }
    records.clear();
    // Their under-water flags, steep marks and bounds follow the heights put back.
    std::sort(written.begin(), written.end());
    // Many records can name the same cluster. The sort puts equal pointers side by side, which
    // unique needs, so the update below runs once per cluster.
    written.erase(std::unique(written.begin(), written.end()), written.end());
    for (CCluster* cluster : written)
    {
        // The kind test must come before the cast, since the records may name clusters of another
        // kind.
        if (cluster->isKindOf(CHeightCluster::TAG))
        {
            static_cast<CHeightCluster*>(cluster)->heightsChanged();
        }
    }
}

// The first group is there from the start, so a height recorded before any beginGroup still has a
// group to join.
CTerrainUndo::CTerrainUndo() { groups.emplace_back(0); }

void CTerrainUndo::beginGroup()
{
    // The id is the count of strokes ended so far. With nothing undone, the groups at counter 16
    // are two with id 0 and those with ids 1 to 16; the limit is then 1, so one of the two zeros
    // goes and 17 remain. Each later stroke adds one and drops one.
    groups.emplace_back(counter);
    if (groups.front().id < counter - KEPT_STROKES)
    {
        groups.pop_front();
    }
}

void CTerrainUndo::record(float x, float z, float height)
{
    if (!groups.empty())
    {
        groups.back().addRecord(x, z, height);
    }
}

void CTerrainUndo::undo(CTerrain* terrain)
{
    if (groups.empty())
    {
        return;
    }
    groups.back().restore(terrain);
    // The group goes even when the terrain is null and nothing was written back.
    groups.pop_back();
    if (terrain != nullptr)
    {
        terrain->refreshRect(-INT_MAX, -INT_MAX, INT_MAX, INT_MAX);
    }
}

namespace
{

// Turns a world coordinate into a cluster column, or into a row when given z and the z origin.
// Clusters are 32 units wide, so with origin 0 the coordinate 100 gives 3. The subtraction is done
// in 64 bits so that extreme coordinates cannot overflow, and coordinates off the map land on the
// nearest edge cluster.
int clusterColumn(int64_t world, int32_t origin)
{
    return int(std::clamp<int64_t>((world - origin) / 32, 0, GRID_CLUSTERS - 1));
}

// Calls visit(index, cluster, column, row, n) for every grid sample of the snapshot's clusters
// whose grid still has the size the snapshot holds, n being the sample's place in the values.
template <typename Visit>
void forEachSample(const CTerrain& terrain, const CTerrainGridSnapshot& block, Visit visit)
{
    // k counts clusters and n samples, and both must follow the order in which take filled
    // gridSizes.
    size_t k = 0;
    size_t n = 0;
    for (int row = block.top; row <= block.bottom; ++row)
    {
        for (int column = block.left; column <= block.right; ++column, ++k)
        {
            const int32_t index = row * GRID_CLUSTERS + column;
            CCluster* cluster = terrain.getCluster(index);
            const int size = block.gridSizes[k];
            // A cluster refined or coarsened since has lost its old samples.
            if (cluster != nullptr && cluster->gridSize == size)
            {
                for (int r = 0; r < size; ++r)
                {
                    for (int c = 0; c < size; ++c)
                    {
                        visit(index, *cluster, c, r, n + size_t(r * size + c));
                    }
                }
            }
            // Skipped clusters advance n too, or all later ones would read the wrong values. If
            // the first grid is 5 x 5, the second cluster's samples start at 25 whether or not the
            // first was visited. A missing cluster has size 0 and takes no room.
            n += size_t(size * size);
        }
    }
}

} // namespace

void CTerrainGridSnapshot::take(const CTerrain& terrain, int xa, int za, int xb, int zb)
{
    x0 = xa;
    z0 = za;
    x1 = xb;
    z1 = zb;
    // One cluster is added on the low sides and two on the high sides, cut off at the map's edge.
    // With minX 0, a rectangle from x 100 to 140 touches columns 3 and 4, so columns 2 to 6 are
    // kept.
    left = std::max(clusterColumn(xa, terrain.minX) - 1, 0);
    top = std::max(clusterColumn(za, terrain.minZ) - 1, 0);
    right = std::min(clusterColumn(xb, terrain.minX) + 2, GRID_CLUSTERS - 1);
    bottom = std::min(clusterColumn(zb, terrain.minZ) + 2, GRID_CLUSTERS - 1);
    gridSizes.clear();
    size_t total = 0;
    for (int row = top; row <= bottom; ++row)
    {
        for (int column = left; column <= right; ++column)
        {
            const CCluster* cluster = terrain.getCluster(row * GRID_CLUSTERS + column);
            gridSizes.push_back(cluster != nullptr ? cluster->gridSize : 0);
            total += size_t(gridSizes.back()) * gridSizes.back();
        }
    }
    // The sizes must be complete and the storage large enough before the walk, which reads
    // gridSizes and writes by index. Old contents left by an earlier take are all overwritten,
    // since the sizes were read just now and match.
    values.resize(total);
    forEachSample(terrain, *this,
                  [&](int32_t, CCluster& cluster, int c, int r, size_t n)
                  { values[n] = uint16_t(cluster.getGridHeight(c, r)); });
}

void CTerrainUndo::recordChanges(const CTerrain& terrain, const CTerrainGridSnapshot& before)
{
    if (groups.empty())
    {
        return;
    }
    forEachSample(terrain, before,
                  [&](int32_t index, CCluster& cluster, int c, int r, size_t n)
                  {
                      if (uint16_t(cluster.getGridHeight(c, r)) != before.values[n])
                      {
                          // The index is never negative here, which marks this as a grid record;
                          // restore then ignores the two zero world coordinates.
                          groups.back().records.push_back(
                              {0.0f, 0.0f, float(before.values[n]), index, int16_t(c), int16_t(r)});
                      }
                  });
}

// Uses the same 16-bit comparison as recordChanges, so it is true exactly when that call would
// find something to record. A snapshot never taken has its right and bottom at -1, so nothing is
// visited and the answer is false.
bool CTerrainUndo::hasChanges(const CTerrain& terrain, const CTerrainGridSnapshot& before)
{
    bool changed = false;
    forEachSample(terrain, before,
                  [&](int32_t, CCluster& cluster, int c, int r, size_t n) {
                      changed =
                          changed || uint16_t(cluster.getGridHeight(c, r)) != before.values[n];
                  });
    return changed;
}
