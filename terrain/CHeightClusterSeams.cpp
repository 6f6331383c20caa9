// Seam stitching: every point shared by neighbouring clusters takes one height, and the seam of
// a fine cluster beside a coarse one lies on the coarse cluster's straight edge.
#include "core/NumericHelpers.h"
#include "terrain/CHeightCluster.h"
#include "terrain/CTerrain.h"

// Points are stored row by row, with column counting along x and row along z: at gridSize 5, point
// (2, 3) is element 17. Both must lie in 0..gridSize - 1, since a column of gridSize would address
// the next row.
void CHeightCluster::setGridHeight(int column, int row, uint16_t value)
{
    heights[row * gridSize + column] = value;
}

int CHeightCluster::getGridHeight(int column, int row) const
{
    return heights[row * gridSize + column];
}

void CHeightCluster::setNormalIndex(int column, int row, uint16_t index)
{
    normalIndices[row * gridSize + column] = index;
}

int CHeightCluster::getNormalIndex(int column, int row) const
{
    return normalIndices[row * gridSize + column];
}

void CHeightCluster::stitchMixedCorner()
{
    // The corner belongs to four clusters, so all of them must exist. When all four have one size,
    // smoothEqualSeams averages the corner instead.
    CCluster* x = neighbourPlusX;
    CCluster* z = neighbourPlusZ;
    if (x == nullptr || z == nullptr || x->neighbourPlusZ == nullptr)
    {
        return;
    }
    CCluster* d = x->neighbourPlusZ;
    const int n = gridSize;
    if (x->gridSize == n && z->gridSize == n && d->gridSize == n)
    {
        return;
    }
    const int nX = x->gridSize;
    const int nZ = z->gridSize;
    const int sum = getGridHeight(n - 1, n - 1) + z->getGridHeight(nZ - 1, 0) +
                    d->getGridHeight(0, 0) + x->getGridHeight(0, nX - 1);
    // Rounds the mean of the four to an even height, an odd mean going up: a sum of 44 gives 12, a
    // sum of 41 gives 10. Two even ends have a whole midpoint, so a seam of ratio 2 between them
    // is exactly straight.
    const uint16_t v = uint16_t(((sum + 4) >> 2) & ~1);
    setGridHeight(n - 1, n - 1, v);
    z->setGridHeight(nZ - 1, 0, v);
    d->setGridHeight(0, 0, v);
    x->setGridHeight(0, nX - 1, v);
}

namespace
{

// Puts the finer side's inner seam points on the straight lines between the points it shares
// with the coarser side. alongZ: the seam runs along z (a +x seam).
void stitchSeam(CCluster& fine, int fineLine, int coarseSize, bool alongZ)
{
    const auto get = [&](int p)
    { return alongZ ? fine.getGridHeight(fineLine, p) : fine.getGridHeight(p, fineLine); };
    const auto set = [&](int p, int v)
    {
        alongZ ? fine.setGridHeight(fineLine, p, uint16_t(v))
               : fine.setGridHeight(p, fineLine, uint16_t(v));
    };
    const int intervals = coarseSize - 1;
    // Fine steps per coarse step: sizes 9 and 5 give 8 / 4 = 2. Only points between multiples of
    // ratio are written; the multiples are read from the fine cluster and must already hold the
    // shared heights.
    const int ratio = (fine.gridSize - 1) / intervals;
    int previous = get(0);
    for (int g = 0; g < intervals; ++g)
    {
        const int next = get((g + 1) * ratio);
        // Integer division drops the remainder, which falls into the last step: 100 to 107 at
        // ratio 4 gives 101, 102, 103, then 107.
        const int delta = (next - previous) / ratio;
        for (int p = g * ratio + 1; p <= (g + 1) * ratio - 1; ++p)
        {
            previous += delta;
            set(p, previous);
        }
        // Restarting from the shared point keeps the dropped remainder from building up along the
        // seam.
        previous = next;
    }
}

} // namespace

void CHeightCluster::stitchMixedSeams()
{
    if (CCluster* x = neighbourPlusX; x != nullptr && x->gridSize != gridSize)
    {
        // The seam is the last column of this cluster but column 0 of the neighbour, so the line
        // to rewrite depends on which of them is finer.
        const bool thisFiner = gridSize > x->gridSize;
        stitchSeam(thisFiner ? *this : *x, thisFiner ? gridSize - 1 : 0,
                   thisFiner ? x->gridSize : gridSize, true);
    }
    if (CCluster* z = neighbourPlusZ; z != nullptr && z->gridSize != gridSize)
    {
        const bool thisFiner = gridSize > z->gridSize;
        stitchSeam(thisFiner ? *this : *z, thisFiner ? gridSize - 1 : 0,
                   thisFiner ? z->gridSize : gridSize, false);
    }
}

void CHeightCluster::smoothEqualSeams()
{
    const int n = gridSize;
    CCluster* x = neighbourPlusX;
    CCluster* z = neighbourPlusZ;
    const bool equalX = x != nullptr && x->gridSize == n;
    const bool equalZ = z != nullptr && z->gridSize == n;
    if (equalX)
    {
        // Stops before the last point, which is a corner of four clusters and is averaged below.
        // Point 0 may already be settled as another cluster's corner; averaging two equal heights
        // leaves it unchanged.
        for (int r = 0; r <= n - 2; ++r)
        {
            const uint16_t v = uint16_t((getGridHeight(n - 1, r) + x->getGridHeight(0, r)) >> 1);
            setGridHeight(n - 1, r, v);
            x->setGridHeight(0, r, v);
        }
    }
    if (equalZ)
    {
        for (int c = 0; c <= n - 2; ++c)
        {
            const uint16_t v = uint16_t((getGridHeight(c, n - 1) + z->getGridHeight(c, 0)) >> 1);
            setGridHeight(c, n - 1, v);
            z->setGridHeight(c, 0, v);
        }
    }
    CCluster* d = x != nullptr ? x->neighbourPlusZ : nullptr;
    if (equalX && equalZ && d != nullptr)
    {
        // The diagonal cluster may have another size. stitchMixedCorner has then made all four
        // heights equal, and their mean returns the same value.
        const int sum = getGridHeight(n - 1, n - 1) + x->getGridHeight(0, n - 1) +
                        z->getGridHeight(n - 1, 0) + d->getGridHeight(0, 0);
        const uint16_t v = uint16_t(sum >> 2);
        setGridHeight(n - 1, n - 1, v);
        x->setGridHeight(0, n - 1, v);
        z->setGridHeight(n - 1, 0, v);
        d->setGridHeight(0, 0, v);
    }
}

void CTerrain::refreshRect(int x0, int z0, int x1, int z1)
{
    // A cluster is 32 units wide. The margin of one cluster is needed because each cluster handles
    // only its +x and +z seams, so those on the low sides belong to the clusters before it.
    // Offsets 100 to 130 give clusters 2 to 5.
    IntRect rect{int((int64_t(x0) - minX) / 32 - 1), int((int64_t(z0) - minZ) / 32 - 1),
                 int((int64_t(x1) - minX) / 32 + 1), int((int64_t(z1) - minZ) / 32 + 1)};
    if (clipRect(rect, IntRect{0, 0, GRID_CLUSTERS - 1, GRID_CLUSTERS - 1}) < 0)
    {
        return;
    }
    const auto sweep = [&](void (CCluster::*pass)())
    {
        for (int row = rect.top; row <= rect.bottom; ++row)
        {
            for (int column = rect.left; column <= rect.right; ++column)
            {
                if (CCluster* cluster = clusters[size_t(row * GRID_CLUSTERS + column)])
                {
                    (cluster->*pass)();
                }
            }
        }
    };
    // Corners come first because they are the end points from which the mixed seams are
    // interpolated.
    sweep(&CCluster::stitchMixedCorner);
    sweep(&CCluster::stitchMixedSeams);
    sweep(&CCluster::smoothEqualSeams);
}
