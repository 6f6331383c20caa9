#include "terrain/CTerrainSaveState.h"

#include <algorithm>
#include <cstring>

bool CTerrainSaveState::recordOf(const CTerrain& terrain, int32_t index, ClusterRecord& record)
{
    const CCluster* cluster = terrain.getCluster(index);
    if (cluster == nullptr || !cluster->isKindOf(CHeightCluster::TAG))
    {
        return false;
    }
    const auto& height = static_cast<const CHeightCluster&>(*cluster);
    const CCluster* x = cluster->neighbourPlusX;
    record = ClusterRecord{
        {cluster, x, cluster->neighbourPlusZ, x != nullptr ? x->neighbourPlusZ : nullptr},
        cluster->level,
        cluster->gridSize,
        {},
        {}};
    const size_t points =
        size_t(std::min<int>(cluster->gridSize * cluster->gridSize, MAX_GRID_POINTS));
    std::copy(height.heights, height.heights + points, record.heights);
    std::copy(height.normalIndices, height.normalIndices + points, record.normalIndices);
    return true;
}

bool CTerrainSaveState::samePalette(const CTerrain& terrain) const
{
    return terrain.paletteCount == m_paletteCount &&
           std::memcmp(terrain.palette, m_palette, sizeof m_palette) == 0;
}

bool CTerrainSaveState::capture(const CTerrain& terrain)
{
    m_clusters.resize(size_t(OUTSIDE_INDEX));
    const auto cellAt = [&terrain](int column, int row) -> const CCluster*
    {
        return column < GRID_CLUSTERS && row < GRID_CLUSTERS
                   ? terrain.getCluster(CTerrain::cellIndex(column, row))
                   : nullptr;
    };
    for (int32_t i = 0; i < OUTSIDE_INDEX; ++i)
    {
        ClusterRecord& record = m_clusters[size_t(i)];
        const int column = i % GRID_CLUSTERS;
        const int row = i / GRID_CLUSTERS;
        // The incremental refresh and palette take a cluster's neighbours by grid position.
        if (!recordOf(terrain, i, record) || record.reached[1] != cellAt(column + 1, row) ||
            record.reached[2] != cellAt(column, row + 1) ||
            record.reached[3] != cellAt(column + 1, row + 1))
        {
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
    for (int row = area.firstRow; row <= area.lastRow; ++row)
    {
        for (int column = area.firstColumn; column <= area.lastColumn; ++column)
        {
            const int32_t i = CTerrain::cellIndex(column, row);
            const ClusterRecord& saved = m_clusters[size_t(i)];
            ClusterRecord now;
            if (!recordOf(terrain, i, now) ||
                !std::equal(now.reached, now.reached + 4, saved.reached))
            {
                return false;
            }
            if (!(now == saved))
            {
                changed.push_back(i);
            }
        }
    }
    return true;
}

void CTerrainSaveState::update(const CTerrain& terrain, const ClusterRect& area)
{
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
