/*
 * Exercises the passes that bring neighbouring height clusters back into agreement along shared
 * edges. Each cluster stores its own copy of a border point, so a change on one side leaves a
 * mismatch until a pass on the low-side cluster repairs it. Most tests run the passes directly on
 * a hand-linked block of four clusters; the last goes through the terrain's own refresh.
 */
#include "terrain/CTerrain.h"
#include "tests/terrain/TerrainTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// Four clusters around one corner: this, +x, +z and the diagonal, of the given grid sizes.
struct CCorner
{
    explicit CCorner(std::array<int, 4> sizes)
    {
        for (int i = 0; i < 4; ++i)
        {
            // Bit 0 of i steps along x and bit 1 along z, so cluster 3 sits at (32, 32).
            clusters[size_t(i)] =
                CRef<CHeightCluster>::adopt(new CHeightCluster(32 * (i & 1), 32 * (i >> 1)));
            if (sizes[size_t(i)] == 3)
            {
                clusters[size_t(i)]->refine(1);
            }
            clusters[size_t(i)]->setFlatHeight(1);
        }
        // The arguments run -z, +z, -x, +x.
        self().setNeighbours(nullptr, &z(), nullptr, &x());
        x().setNeighbours(nullptr, &d(), &self(), nullptr);
        z().setNeighbours(&self(), nullptr, nullptr, &d());
    }
    CHeightCluster& self() { return *clusters[0]; }
    CHeightCluster& x() { return *clusters[1]; }
    CHeightCluster& z() { return *clusters[2]; }
    CHeightCluster& d() { return *clusters[3]; }
    // The corner as each of the four holds it.
    std::vector<int> corner()
    {
        const int n = self().gridSize;
        // The same world point has a different grid address in each cluster, and the last index
        // follows that cluster's own size.
        return {self().getGridHeight(n - 1, n - 1), x().getGridHeight(0, x().gridSize - 1),
                z().getGridHeight(z().gridSize - 1, 0), d().getGridHeight(0, 0)};
    }
    void setCorner(std::array<int, 4> h)
    {
        const int n = self().gridSize;
        self().setGridHeight(n - 1, n - 1, uint16_t(h[0]));
        x().setGridHeight(0, x().gridSize - 1, uint16_t(h[1]));
        z().setGridHeight(z().gridSize - 1, 0, uint16_t(h[2]));
        d().setGridHeight(0, 0, uint16_t(h[3]));
    }
    std::array<CRef<CHeightCluster>, 4> clusters;
};

} // namespace

TEST(CTerrainRefresh, StitchesCorners)
{
    const struct
    {
        std::array<int, 4> sizes;
        std::array<int, 4> heights;
        // Equal sizes leave the corner pass nothing to do, so 101 waits for the smoothing. Mixed
        // sizes settle at 100 at once, even from 103, where rounding the mean of 100.75 to nearest
        // would give 101.
        int afterCorner;
        int afterSmooth;
    } cases[] = {
        {{3, 3, 3, 3}, {101, 100, 100, 100}, 101, 100},
        {{3, 2, 2, 2}, {101, 100, 100, 100}, 100, 100},
        {{3, 2, 2, 2}, {103, 100, 100, 100}, 100, 100},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.heights));
        CCorner corner(c.sizes);
        corner.setCorner(c.heights);
        corner.self().stitchMixedCorner();
        EXPECT_EQ(corner.corner()[0], c.afterCorner);
        corner.self().smoothEqualSeams();
        EXPECT_EQ(corner.corner()[0], c.afterSmooth);
        if (c.sizes[1] == 3)
        {
            EXPECT_EQ(corner.corner(), std::vector<int>(4, c.afterSmooth));
        }
    }
}

TEST(CTerrainRefresh, StraightensSeamsBesideCoarseClusters)
{
    const struct
    {
        // The middle is low plus half the difference, truncated towards zero: 100 + 5 / 2 = 102,
        // but 105 - 5 / 2 = 103.
        int low, high, middle;
    } cases[] = {{100, 105, 102}, {105, 100, 103}};
    for (const auto& c : cases)
    {
        CCorner corner({3, 2, 3, 3});
        corner.self().setGridHeight(2, 0, uint16_t(c.low));
        corner.self().setGridHeight(2, 2, uint16_t(c.high));
        corner.self().stitchMixedSeams();
        EXPECT_EQ(corner.self().getGridHeight(2, 1), c.middle);
        EXPECT_EQ(corner.x().getGridHeight(0, 0), 100); // the coarse side is left alone
    }
}

TEST(CTerrainRefresh, AveragesEqualSeams)
{
    CCorner corner({3, 3, 3, 3});
    corner.self().setGridHeight(2, 1, 7);
    corner.x().setGridHeight(0, 1, 8);
    corner.self().smoothEqualSeams();
    EXPECT_EQ(corner.self().getGridHeight(2, 1), 7);
    // (7 + 8) / 2 truncates to 7, and both copies must take it for the seam to close.
    EXPECT_EQ(corner.x().getGridHeight(0, 1), 7);
}

// The refresh reaches one cluster beyond the change, where the seams on its low sides belong.
TEST(CTerrainRefresh, RefreshesTheRectangleGrownByACluster)
{
    CTerrain terrain;
    terrain.createFlat();
    auto* owner = static_cast<CHeightCluster*>(terrain.getCluster(5 * 128 + 5));
    owner->setGridHeight(2, 1, 1400); // its +x seam now disagrees with cluster (6, 5)
    // Neither rectangle comes near the seam: one is off the grid, the other covers clusters 31 to
    // 62 on both axes.
    terrain.refreshRect(-5000, -5000, -4000, -4000);
    terrain.refreshRect(1000, 1000, 2000, 2000);
    EXPECT_EQ(owner->getGridHeight(2, 1), 1400);
    // This lies wholly inside cluster (6, 5), yet the seam belongs to (5, 5); 1400 and 1000
    // average to 1200.
    terrain.refreshRect(6 * 32 + 3, 5 * 32 + 3, 6 * 32 + 4, 5 * 32 + 4);
    EXPECT_EQ(owner->getGridHeight(2, 1), 1200);
    EXPECT_EQ(terrain.getCluster(5 * 128 + 6)->getGridHeight(0, 1), 1200);
}
