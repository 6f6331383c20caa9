#include "terrain/CNormalCounts.h"

#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"

#include <algorithm>

CNormalCounts::CNormalCounts() : quantiser(7) {}

template <typename F> bool CNormalCounts::countInto(ClusterCells& cells, F count)
{
    const size_t room = size_t(MAX_CLUSTER_NORMALS - cells.count);
    quantiser.journal = cells.at.data() + cells.count;
    quantiser.journalRoom = room;
    quantiser.journalCount = 0;
    count();
    const size_t counted = quantiser.journalCount;
    quantiser.journal = nullptr;
    quantiser.journalRoom = 0;
    quantiser.journalCount = 0;
    cells.count = uint8_t(cells.count + std::min(counted, room));
    return counted <= room;
}

void CNormalCounts::countAll(CTerrain& terrain, bool noteCells)
{
    // Kind by kind over the grid, as the palette has always been counted; a cluster past the
    // room is counted all the same, and leaves the histogram for full counts only.
    m_cells.assign(noteCells ? size_t(OUTSIDE_INDEX) : 0, ClusterCells{});
    bool noted = noteCells;
    const auto sweep = [&](auto visit)
    {
        for (int32_t i = 0; i < OUTSIDE_INDEX; ++i)
        {
            if (CCluster* cluster = terrain.getCluster(i))
            {
                if (noteCells)
                {
                    noted = countInto(m_cells[size_t(i)], [&] { visit(*cluster); }) && noted;
                }
                else
                {
                    visit(*cluster);
                }
            }
        }
    };
    sweep([&](CCluster& c) { c.countCornerNormal(quantiser); });
    sweep([&](CCluster& c) { c.countSeamNormals(quantiser); });
    sweep([&](CCluster& c) { c.countInteriorNormals(quantiser); });
    if (!noted)
    {
        m_cells.clear();
    }
}

bool CNormalCounts::recount(CTerrain& terrain, const std::vector<int32_t>& indices)
{
    if (m_cells.empty())
    {
        return false;
    }
    // The new counts go in before the old ones come out, so that no cell passes through 0 while
    // it still has counts to come.
    std::vector<ClusterCells> old;
    old.reserve(indices.size());
    bool noted = true;
    for (const int32_t i : indices)
    {
        ClusterCells& cells = m_cells[size_t(i)];
        old.push_back(cells);
        cells.count = 0;
        CCluster* cluster = terrain.getCluster(i);
        noted = noted && countInto(cells,
                                   [&]
                                   {
                                       cluster->countCornerNormal(quantiser);
                                       cluster->countSeamNormals(quantiser);
                                       cluster->countInteriorNormals(quantiser);
                                   });
    }
    for (const ClusterCells& cells : old)
    {
        for (int k = 0; k < cells.count; ++k)
        {
            quantiser.addAt(cells.at[size_t(k)], -1);
        }
    }
    if (!noted)
    {
        m_cells.clear();
    }
    return noted;
}
