/*
 * Keeps a copy of each cluster's level, grid size, heights and normal indices, together with the
 * palette, and later tells which clusters no longer match it. capture fills the state for the
 * whole grid, findChanged compares a rectangle with it, and update renews the records of a
 * rectangle. The state is usable only after a capture that returned true. A false from findChanged
 * means that the comparison does not apply, not that nothing changed.
 */
#include "terrain/CTerrainSaveState.h"

#include <algorithm>
#include <cstring>

bool CTerrainSaveState::recordOf(const CTerrain& terrain, int32_t index, ClusterRecord& record)
{
    const CCluster* cluster = terrain.getCluster(index);
    // The kind is tested before the cast, and on false the record is left untouched.
    if (cluster == nullptr || !cluster->isKindOf(CHeightCluster::TAG))
    {
        return false;
    }
    const auto& height = static_cast<const CHeightCluster&>(*cluster);
    // The empty braces zero both arrays, so samples past the cluster's own grid are zero.
    record = ClusterRecord{cluster, cluster->level, cluster->gridSize, {}, {}};
    const size_t points =
        size_t(std::min<int>(cluster->gridSize * cluster->gridSize, MAX_GRID_POINTS));
    std::copy(height.heights, height.heights + points, record.heights);
    std::copy(height.normalIndices, height.normalIndices + points, record.normalIndices);
    return true;
}

bool CTerrainSaveState::reachesGridNeighbours(const CTerrain& terrain, int32_t index)
{
    // The cells at +x, +z and both follow in the grid's row order; none lies past its last
    // column or row.
    const bool lastColumn = index % GRID_CLUSTERS == GRID_CLUSTERS - 1;
    // With 16,384 cells in rows of 128, the last row starts at index 16,256.
    const bool lastRow = index >= OUTSIDE_INDEX - GRID_CLUSTERS;
    const CCluster* const* cells = terrain.clusters.data() + index;
    const CCluster* x = cells[0]->neighbourPlusX;
    // Cell 0 must reach cells 1, 128 and 129. The conditionals keep the later cells from being
    // read past the grid's edges; the caller must already know that the cell itself is not null.
    return x == (lastColumn ? nullptr : cells[1]) &&
           cells[0]->neighbourPlusZ == (lastRow ? nullptr : cells[GRID_CLUSTERS]) &&
           (x != nullptr ? x->neighbourPlusZ : nullptr) ==
               (lastColumn || lastRow ? nullptr : cells[GRID_CLUSTERS + 1]);
}

bool CTerrainSaveState::samePalette(const CTerrain& terrain) const
{
    return terrain.paletteCount == m_paletteCount &&
           std::memcmp(terrain.palette, m_palette, sizeof m_palette) == 0;
}

bool CTerrainSaveState::capture(const CTerrain& terrain)
{
    m_clusters.resize(size_t(OUTSIDE_INDEX));
    for (int32_t i = 0; i < OUTSIDE_INDEX; ++i)
    {
        // The incremental refresh and palette take a cluster's neighbours by grid position.
        if (!recordOf(terrain, i, m_clusters[size_t(i)]) || !reachesGridNeighbours(terrain, i))
        {
            // A half-filled list would pass for a capture, since empty() looks only at m_clusters.
            m_clusters.clear();
            return false;
        }
    }
    m_paletteCount = terrain.paletteCount;
    std::memcpy(m_palette, terrain.palette, sizeof m_palette);
    return true;
}

bool CTerrainSaveState::findChanged(const CTerrain& terrain,
                                    const ClusterRect& area,
                                    std::vector<int32_t>& changed) const
{
    if (empty() || !samePalette(terrain))
    {
        return false;
    }
    changed.clear();
    // The bounds are inclusive, so the none rectangle runs no pass and gives true with an empty
    // list.
    for (int row = area.firstRow; row <= area.lastRow; ++row)
    {
        for (int column = area.firstColumn; column <= area.lastColumn; ++column)
        {
            // Compared in place: the cluster is the one recorded, so a height cluster.
            const int32_t i = CTerrain::cellIndex(column, row);
            const ClusterRecord& saved = m_clusters[size_t(i)];
            const CCluster* cluster = terrain.getCluster(i);
            if (cluster == nullptr || cluster != saved.cluster ||
                !reachesGridNeighbours(terrain, i))
            {
                // The list may be partly filled here, so callers may read it only on true.
                return false;
            }
            const auto& height = static_cast<const CHeightCluster&>(*cluster);
            const size_t bytes =
                2 * size_t(std::min<int>(cluster->gridSize * cluster->gridSize, MAX_GRID_POINTS));
            // The grid sizes are compared before the memcmp calls, so both sides hold the same
            // count of 16-bit samples, two bytes each.
            if (cluster->level != saved.level || cluster->gridSize != saved.gridSize ||
                std::memcmp(height.heights, saved.heights, bytes) != 0 ||
                std::memcmp(height.normalIndices, saved.normalIndices, bytes) != 0)
            {
                changed.push_back(i);
            }
        }
    }
    return true;
}

void CTerrainSaveState::update(const CTerrain& terrain, const ClusterRect& area)
{
    // Writes by index without resizing, so it needs a state that capture has filled.
    for (int row = area.firstRow; row <= area.lastRow; ++row)
    {
        for (int column = area.firstColumn; column <= area.lastColumn; ++column)
        {
            const int32_t i = CTerrain::cellIndex(column, row);
            recordOf(terrain, i, m_clusters[size_t(i)]);
        }
    }
    m_paletteCount = terrain.paletteCount;
    std::memcpy(m_palette, terrain.palette, sizeof m_palette);
}
