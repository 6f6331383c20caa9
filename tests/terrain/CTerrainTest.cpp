/*
 * Checks the terrain as a grid of 128 by 128 clusters, 32 units a side, with one extra cluster at
 * OUTSIDE_INDEX standing for everything off the grid. The tests cover point lookup, the answers
 * given off the grid, block copy and paste, the registration of objects and lights on the clusters
 * they touch, and the steep marks that follow height changes. Read-only tests share one flat
 * terrain, while those that change clusters build their own. Stored heights are hundredths of a
 * unit, so the flat 10.0 appears as 1000.
 */
#include "terrain/CTerrain.h"

#include "core/CHierarchyNode.h"
#include "meshes/CLight.h"
#include "tests/terrain/TerrainTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// One flat terrain for the tests that only read it.
CTerrain& flatTerrain()
{
    // Both statics are initialised on the first call only, so the grid is built once; the comma
    // expression runs reset() and then yields true.
    static CTerrain terrain;
    static const bool made = (terrain.reset(), true);
    (void)made;
    return terrain;
}

} // namespace

TEST(CTerrain, MapsPointsToClusters)
{
    const CTerrain& terrain = flatTerrain();
    const struct
    {
        float x, z;
        // The index is row * 128 + column, so (0, 32) gives 128 and the last cell 127 * 128 + 127
        // = 16383. At x = -0.001 a plain truncation to int would land in column 0, so negative
        // coordinates have to be caught before that.
        int32_t index;
    } cases[] = {
        {0, 0, 0},
        {4095.9f, 4095.9f, 16383},
        {4096, 0, 16384},
        {-0.001f, 10, 16384},
        {100000, 100, 16384},
        {31.999f, 0, 0},
        {32, 0, 1},
        {0, 32, 128},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        EXPECT_EQ(terrain.clusterIndexAt(c.x, c.z), c.index);
    }
    // The limits 5 and 4091 themselves still count as inside.
    EXPECT_FALSE(CTerrain::isOutside(5.0f, 5.0f));
    EXPECT_FALSE(CTerrain::isOutside(4091.0f, 4091.0f));
    EXPECT_TRUE(CTerrain::isOutside(4.999f, 100.0f));
    EXPECT_TRUE(CTerrain::isOutside(100.0f, 4091.5f));
}

TEST(CTerrain, AnswersFixedValuesOffTheGrid)
{
    const CTerrain& terrain = flatTerrain();
    // The normal and the surface start with values the call must overwrite, so an output left
    // untouched fails the test. The fake surface pointer is only compared, never dereferenced.
    CVector3 normal{5, 5, 5};
    const SurfaceQuality* surface = reinterpret_cast<const SurfaceQuality*>(0x1);
    EXPECT_FLOAT_EQ(terrain.groundAt(5000, 0, 5000, &normal, &surface, true), 10.0f);
    EXPECT_EQ(normal, (CVector3{0, 1, 0}));
    EXPECT_EQ(surface, nullptr);
    EXPECT_FLOAT_EQ(terrain.groundAt(5000, 0, 5000, nullptr, nullptr, true), 10.0f);
    // heightAt gives 0 off the grid, unlike groundAt, which gives the flat 10.
    EXPECT_FLOAT_EQ(terrain.heightAt(-1, 0), 0.0f);
    EXPECT_EQ(terrain.getQuadrantFlags(-1, 0), 0);
    EXPECT_FALSE(terrain.getQuadrantBit(-1, 0));
}

TEST(CTerrain, GroundHeightWithoutATerrainIsFlatZero)
{
    // gTerrain is global, so the test sets it before each probe and clears it at the end;
    // otherwise later tests would inherit the flat terrain.
    gTerrain = nullptr;
    CVector3 normal;
    const SurfaceQuality* surface = reinterpret_cast<const SurfaceQuality*>(0x1);
    EXPECT_FLOAT_EQ(groundHeightAt(100, 5, 100, &normal, &surface, true), 0.0f);
    EXPECT_EQ(normal, (CVector3{0, 1, 0}));
    EXPECT_EQ(surface, nullptr);
    gTerrain = &flatTerrain();
    EXPECT_FLOAT_EQ(groundHeightAt(100, 5, 100, &normal, &surface, true), 10.0f);
    gTerrain = nullptr;
}

TEST(CTerrain, ResetMakesALinkedFlatGrid)
{
    const CTerrain& terrain = flatTerrain();
    // The bound is inclusive so that the outside cluster is checked too; it keeps the coarse grid
    // of 2 by 2 points.
    for (int32_t i = 0; i <= OUTSIDE_INDEX; ++i)
    {
        const CCluster* cluster = terrain.getCluster(i);
        ASSERT_TRUE(cluster->isKindOf(CHeightCluster::TAG));
        const auto* height = static_cast<const CHeightCluster*>(cluster);
        ASSERT_EQ(height->gridSize, i == OUTSIDE_INDEX ? 2 : 3) << i;
        ASSERT_TRUE(std::all_of(height->heights,
                                height->heights + height->gridSize * height->gridSize,
                                [](uint16_t h) { return h == 1000; }))
            << i;
    }
    const CCluster* corner = terrain.getCluster(0);
    EXPECT_EQ(corner->neighbourMinusX, nullptr);
    EXPECT_EQ(corner->neighbourMinusZ, nullptr);
    EXPECT_EQ(corner->neighbourPlusX, terrain.getCluster(1));
    EXPECT_EQ(corner->neighbourPlusZ, terrain.getCluster(128));
    EXPECT_EQ(terrain.getCluster(OUTSIDE_INDEX)->neighbourPlusX, nullptr);
    // Only the 16384 grid clusters are counted, at 700 bytes each; the outside cluster is left
    // out.
    EXPECT_EQ(terrain.memoryUsed(), 16384u * 700u);
}

TEST(CTerrain, CopiesAndPastesSelectedBlocks)
{
    CTerrain terrain;
    terrain.createFlat();
    EXPECT_EQ(terrain.copySelection(), nullptr);
    // Row-major, as in the terrain, so a step of one row adds 128.
    const auto cell = [](int column, int row) { return row * 128 + column; };
    for (const int index : {cell(3, 10), cell(4, 10), cell(3, 11)})
    {
        terrain.setClusterSelected(index, 1);
        // A height of 2500 marks the block, which makes its copies easy to tell from the flat
        // 1000.
        static_cast<CHeightCluster*>(terrain.getCluster(index))->heights[0] = 2500;
    }
    const auto clip = terrain.copySelection();
    ASSERT_NE(clip, nullptr);
    std::vector<int32_t> relative;
    for (const auto& entry : clip->clipEntries)
    {
        relative.push_back(entry.relativeIndex);
    }
    // Entries are offsets from cell (3, 10), index 1283: its neighbours at 1284 and 1411 become 1
    // and 128.
    EXPECT_EQ(relative, (std::vector<int32_t>{0, 1, 128}));
    terrain.pasteClusters(clip.get(), cell(20, 50));
    for (const int index : {cell(20, 50), cell(21, 50), cell(20, 51)})
    {
        EXPECT_EQ(static_cast<CHeightCluster*>(terrain.getCluster(index))->heights[0], 2500);
    }
    // A block pasted against the grid's edge keeps to the grid.
    terrain.pasteClusters(clip.get(), cell(127, 127));
    // Only the first entry fits here. The second would fall on 16383 + 1 = 16384, the index of the
    // outside cluster, and the third beyond the array.
    EXPECT_EQ(static_cast<CHeightCluster*>(terrain.getCluster(cell(127, 127)))->heights[0], 2500);
    const auto cut = terrain.cutSelection();
    // Cutting flattens the source cell, which also shows that it stayed selected through the copy
    // and both pastes.
    EXPECT_EQ(static_cast<CHeightCluster*>(terrain.getCluster(cell(3, 10)))->heights[0], 1000);
}

TEST(CTerrain, KeepsWaterParametersNonNegative)
{
    CTerrain::setWaterAnimationSpeed(-3);
    EXPECT_EQ(CTerrain::getWaterAnimationSpeed(), 0.0f);
    CTerrain::setWaterAlpha(200);
    EXPECT_EQ(CTerrain::getWaterAlpha(), 200);
    // These settings are static and outlive the test, so it does not leave its probe values
    // behind.
    CTerrain::setWaterAnimationSpeed(0.2f);
    CTerrain::setWaterAlpha(128);
}

TEST(CTerrain, FindsTheClustersOfASphere)
{
    const struct
    {
        float x, z, r;
        bool onGrid;
        // The fields run low x, low z, high x, high z, both ends inclusive. The sphere at (4100,
        // 100) has its centre off the grid but reaches back to x = 4090, so x is clamped to column
        // 127 while z from 90 to 110 spans rows 2 and 3.
        ClusterRect rect;
    } cases[] = {
        {20, 20, 10, true, {0, 0, 0, 0}},
        {40, 40, 10, true, {0, 0, 1, 1}},
        {-50, 10, 10, false, {}},
        {4100, 100, 10, true, {127, 2, 127, 3}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        const float sphere[4] = {c.x, 0, c.z, c.r};
        ClusterRect rect;
        EXPECT_EQ(CTerrain::clusterRectOfSphere(sphere, &rect), c.onGrid);
        EXPECT_EQ(rect, c.rect);
    }
}

TEST(CTerrain, RegistersObjectsOnTheirClusters)
{
    CTerrain terrain;
    terrain.createFlat();
    auto object = CRef<CObjectHeader>::adopt(new CObjectHeader("crate"));
    object->transform.setRow(3, CVector3{40, 0, 40});
    object->localRadius = 10;
    terrain.insertObject(object.get(), false);
    // One reference is the test's own, one the terrain's, and four come from the clusters: 40 plus
    // or minus 10 crosses the border at 32 on both axes.
    EXPECT_EQ(object->refCount(), 1 + 1 + 4);
    terrain.removeObject(object.get(), false);
    EXPECT_EQ(object->refCount(), 1);

    object->transform.setRow(3, CVector3{-50, 0, 10});
    terrain.insertObject(object.get(), true);
    EXPECT_EQ(object->refCount(), 1); // off the grid: not registered
    // Removing an object that was never registered must not drop a reference, or the test's own
    // would be lost.
    terrain.removeObject(object.get(), true);
    EXPECT_EQ(object->refCount(), 1);
}

TEST(CTerrain, RegistersLightsAroundTheirOwners)
{
    CTerrain terrain;
    terrain.createFlat();
    auto owner = CRef<CHierarchyNode>::adopt(new CHierarchyNode(nullptr, "lamp post"));
    owner->transform.setRow(3, CVector3{40, 0, 40});
    auto light = CRef<CLight>::adopt(new CPointLight("lamp", 2, owner.get(), 0.0f, 0));
    light->range = 10;
    terrain.addLight(light.get());
    ASSERT_EQ(terrain.staticLights.size(), 1u);
    // The light has no position of its own here; the rectangle comes from the owner at (40, 40)
    // and the range of 10.
    EXPECT_EQ(terrain.staticLights[0].rect, (ClusterRect{0, 0, 1, 1}));
    EXPECT_EQ(light->refCount(), 1 + 1 + 4);
    terrain.removeLight(light.get());
    EXPECT_TRUE(terrain.staticLights.empty());
    EXPECT_EQ(light->refCount(), 1);
}

// Raising the grid point (128, 112) on the seam of the clusters at x 96 and x 128 makes the
// quadrants that share it steep on both sides; lowering it again clears them. The quadrants that
// do not use the point keep their marks.
TEST(CTerrain, HeightChangesMarkSteepGroundAgain)
{
    CTerrain terrain;
    terrain.reset();
    // A quadrant has two steep flags, and either one is enough.
    const auto steep = [&](float x, float z) {
        return (terrain.getQuadrantFlags(x, z) & (QUADRANT_STEEP_FIRST | QUADRANT_STEEP_SECOND)) !=
               0;
    };
    const struct
    {
        float x, z;
        bool usesThePoint;
    } quadrants[] = {
        {120, 104, true},  {120, 120, true},  {136, 104, true},  {136, 120, true},
        {104, 104, false}, {152, 120, false}, {120, 136, false}, {136, 88, false},
    };
    // The point rises 30 units above neighbours 16 units away. It is stored in two clusters, so
    // both copies and the marks on both sides have to be updated.
    terrain.setHeightAt(128, 112, 40.0f);
    for (const auto& q : quadrants)
    {
        SCOPED_TRACE(testing::Message() << q.x << ", " << q.z);
        EXPECT_EQ(steep(q.x, q.z), q.usesThePoint);
    }
    terrain.setHeightAt(128, 112, 10.0f);
    for (const auto& q : quadrants)
    {
        EXPECT_FALSE(steep(q.x, q.z));
    }
}
