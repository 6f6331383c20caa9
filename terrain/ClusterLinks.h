#pragma once

#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"

#include <cassert>
#include <cstdint>
#include <vector>

// Links the cell's cluster to the clusters of the four cells beside it, null off the grid. Inline:
// a load links its 16,384 cells one by one amid the rest of their work.
inline void linkCell(const std::vector<CCluster*>& clusters, int32_t cell)
{
    assert(cell >= 0 && cell < OUTSIDE_INDEX && clusters.size() > size_t(OUTSIDE_INDEX));
    const int row = cell / GRID_CLUSTERS;
    const int column = cell % GRID_CLUSTERS;
    CCluster* const* const at = clusters.data() + cell;
    (*at)->setNeighbours(row > 0 ? at[-GRID_CLUSTERS] : nullptr,
                         row + 1 < GRID_CLUSTERS ? at[GRID_CLUSTERS] : nullptr,
                         column > 0 ? at[-1] : nullptr,
                         column + 1 < GRID_CLUSTERS ? at[1] : nullptr);
}
