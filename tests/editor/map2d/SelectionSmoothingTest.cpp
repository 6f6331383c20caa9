#include "editor/map2d/SelectionSmoothing.h"

#include "display/CMaterial.h"
#include "editor/tools/CTerrainUndo.h"
#include "terrain/CCluster.h"
#include "tests/editor/map2d/Map2DFixture.h"

#include <climits>
#include <vector>

namespace
{

struct SelectionSmoothingTest : Map2DFixture
{
    void select(int firstRow, int firstColumn, int rows, int columns)
    {
        for (int r = firstRow; r < firstRow + rows; ++r)
        {
            for (int c = firstColumn; c < firstColumn + columns; ++c)
            {
                terrain().setClusterSelected(r * 128 + c, 1);
            }
        }
    }

    // A checkerboard of 0 and 32 on the 16-unit samples: the kernel changes every sample.
    static float checker(int i, int j) { return ((i + j) % 2) * 32.0f; }

    void fillChecker()
    {
        for (int j = 0; j < 20; ++j)
        {
            for (int i = 0; i < 20; ++i)
            {
                terrain().setHeightAt(16.0f * i, 16.0f * j, checker(i, j));
            }
        }
    }

    int changedSamples()
    {
        int count = 0;
        for (int j = 0; j < 20; ++j)
        {
            for (int i = 0; i < 20; ++i)
            {
                count += terrain().heightAt(16.0f * i, 16.0f * j) != checker(i, j) ? 1 : 0;
            }
        }
        return count;
    }
};

} // namespace

TEST_F(SelectionSmoothingTest, SmoothsTheSamplesInsideTheSelection)
{
    // The samples strictly inside the block's outline change: none for one cluster, the centre
    // of a 2 x 2 block, the 3 x 3 around the centre of a 3 x 3 block.
    const struct
    {
        int rows;
        int columns;
        int changed;
    } blocks[] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 1}, {3, 3, 9}, {2, 4, 5}};
    for (const auto& b : blocks)
    {
        terrain().clearSelection();
        fillChecker();
        select(3, 3, b.rows, b.columns);
        smoothSelection2D();
        EXPECT_EQ(changedSamples(), b.changed) << b.rows << " x " << b.columns;
    }
    EXPECT_EQ(terrain().isClusterSelected(3 * 128 + 3), 1); // the selection stays
}

TEST_F(SelectionSmoothingTest, TwoByTwoBlockSmoothsItsCentreWithTheKernel)
{
    terrain().setHeightAt(128.0f, 128.0f, 32.0f);
    select(3, 3, 2, 2);
    smoothSelection2D();
    EXPECT_FLOAT_EQ(terrain().heightAt(128.0f, 128.0f), stored(8.0f)); // 8 x 32 / 32
}

// On uneven ground the undo of a smoothing puts back every sample exactly as it was stored.
TEST_F(SelectionSmoothingTest, UndoLeavesEveryStoredValueOfTheSmoothedGround)
{
    roughen(1024);
    terrain().refreshRect(-INT_MAX, -INT_MAX, INT_MAX, INT_MAX);
    const std::vector<int> before = gridHeights(terrain());
    select(4, 4, 20, 20);
    smoothSelection2D();
    ASSERT_NE(gridHeights(terrain()), before);
    gTerrainUndo.undo(&terrain());
    EXPECT_EQ(gridHeights(terrain()), before);
}

TEST_F(SelectionSmoothingTest, SlopeTexturingPaintsTheSelectedQuadrants)
{
    select(1, 1, 1, 2);
    applyTextureBySlope(0.0, 90.0); // no material: nothing, and the selection stays
    EXPECT_EQ(terrain().isClusterSelected(129), 1);
    EXPECT_EQ(terrain().getCluster(129)->getQuadrantZone(40.0f, 40.0f), nullptr);

    auto* zone = new CMaterial();
    zone->textures[0] = 0;
    terrain().zones->addZone(zone, "gdirt1.bmp");
    gCurrentMaterial2D = CRef<CMaterial>(zone);
    terrain().setHeightAt(48.0f, 48.0f, 40.0f); // steep ground inside cluster 129
    applyTextureBySlope(0.0, 90.0);
    for (const auto& point : {std::pair{33.0f, 33.0f},
                              {50.0f, 33.0f},
                              {33.0f, 50.0f},
                              {50.0f, 50.0f},
                              {70.0f, 33.0f},
                              {90.0f, 60.0f}})
    {
        const CCluster& cluster =
            *terrain().getCluster(terrain().clusterIndexAt(point.first, point.second));
        EXPECT_EQ(cluster.getQuadrantZone(point.first, point.second), zone);
    }
    EXPECT_EQ(terrain().getCluster(0)->getQuadrantZone(1.0f, 1.0f), nullptr);
    EXPECT_EQ(terrain().isClusterSelected(129), 0); // painting clears the selection
}

TEST_F(SelectionSmoothingTest, SlopeAnglesAreAskedAndOrdered)
{
    auto* zone = new CMaterial();
    zone->textures[0] = 0;
    terrain().zones->addZone(zone, "gdirt1.bmp");
    gCurrentMaterial2D = CRef<CMaterial>(zone);
    select(1, 1, 1, 1);
    ScriptedDialog angles;
    angles.texts = {{1007, "60"}, {1286, "30"}};
    ui.queueDialog(angles);
    double lower = -1.0;
    double upper = -1.0;
    EXPECT_EQ(askSlopeAngles(&lower, &upper), 1);
    EXPECT_EQ(lower, 30.0);
    EXPECT_EQ(upper, 60.0);

    // Flat ground is outside 30 to 60 degrees: nothing is painted.
    ui.queueDialog(angles);
    applyTextureBySlope(-1.0, -1.0);
    EXPECT_EQ(terrain().getCluster(129)->getQuadrantZone(40.0f, 40.0f), nullptr);

    ScriptedDialog bad;
    bad.texts = {{1007, "95"}};
    ui.queueDialog(bad);
    EXPECT_EQ(askSlopeAngles(&lower, &upper), 0); // refused, then no answer left: cancelled
    ASSERT_FALSE(ui.messageBoxes().empty());
    EXPECT_EQ(ui.messageBoxes().back().text,
              "The minumum value for Lower Angle is 0.000.  The mamimum is 90.000.  Please adjust "
              "Lower Angle");
}
