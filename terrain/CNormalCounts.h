#pragma once

#include "terrain/CColourQuantiser.h"
#include "terrain/CPaletteSearch.h"

#include <array>
#include <cstdint>
#include <vector>

class CTerrain;

// The normal histogram a terrain's palette is built from, with the cells each cluster counted
// into (a cluster counts its far corner, its two far seams and its interior), so that after an
// edit only the clusters whose normals may have moved are counted again.
class CNormalCounts
{
  public:
    CNormalCounts();

    // Every cluster of the grid, into an empty histogram; with noteCells, noting the cells each
    // one counted into, which recount needs.
    void countAll(CTerrain& terrain, bool noteCells);
    // The clusters again, in place of what they counted before; false when a cluster counts more
    // normals than a cluster of the grid has (the histogram is then no longer its terrain's).
    bool recount(CTerrain& terrain, const std::vector<int32_t>& indices);

    CColourQuantiser quantiser;
    // The entries of the palette built from the histogram that the normals' assignments so far
    // were tied on.
    TiedEntries tied;

  private:
    // At most one corner, two seam and one interior normal: a grid of 3 x 3 points.
    static constexpr int MAX_CLUSTER_NORMALS = 4;
    struct ClusterCells
    {
        std::array<uint32_t, MAX_CLUSTER_NORMALS> at;
        uint8_t count = 0;
    };

    // Counts the cluster's normals of one kind, noting their cells; false past the room.
    template <typename F> bool countInto(ClusterCells& cells, F count);

    std::vector<ClusterCells> m_cells; // per grid cell; empty when not noted
};
