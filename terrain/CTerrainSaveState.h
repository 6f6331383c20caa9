#pragma once

#include "core/CVector3.h"
#include "terrain/CHeightCluster.h"
#include "terrain/CTerrain.h"

#include <cstdint>
#include <vector>

// What the seam refresh and the palette build read and write, as a save last left it: each
// cluster's identity, its level and grid, and the palette. A save compares the terrain with it
// to find the clusters changed since. Both steps reach a cluster's neighbours through its
// neighbour pointers, so the state holds only while those are the grid's.
class CTerrainSaveState
{
  public:
    // False, leaving the state empty, when a cell holds no height cluster or a cluster's
    // neighbours are not the grid's.
    bool capture(const CTerrain& terrain);
    bool empty() const { return m_clusters.empty(); }
    // The clusters of the rectangle whose record differs, in index order. False when the terrain
    // differs from the state in more than clusters' grids: a cell holds another cluster or its
    // cluster reaches neighbours other than the grid's, or the palette differs.
    bool findChanged(const CTerrain& terrain,
                     const ClusterRect& area,
                     std::vector<int32_t>& changed) const;
    // Takes the records of the rectangle's clusters and the palette again.
    void update(const CTerrain& terrain, const ClusterRect& area);

  private:
    struct ClusterRecord
    {
        const CCluster* cluster;
        uint8_t level;
        uint8_t gridSize;
        uint16_t heights[MAX_GRID_POINTS];
        uint16_t normalIndices[MAX_GRID_POINTS];
    };

    static bool recordOf(const CTerrain& terrain, int32_t index, ClusterRecord& record);
    // Whether the cell's cluster reaches the grid's cells at +x, +z, and +x's +z (none past the
    // grid's edges).
    static bool reachesGridNeighbours(const CTerrain& terrain, int32_t index);
    bool samePalette(const CTerrain& terrain) const;

    std::vector<ClusterRecord> m_clusters; // per grid cell
    int32_t m_paletteCount = 0;
    CVector3 m_palette[PALETTE_ENTRIES];
};
