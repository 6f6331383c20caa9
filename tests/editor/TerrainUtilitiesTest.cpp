/*
 * Exercises the terrain helpers on the map fixture's terrain: flagging clusters that reach the
 * water, putting an object on the ground or at the cursor height, aligning it with a neighbour,
 * and snapping it to a grid around the brush. The water level, the snap switch and the neighbour
 * search turn are shared state outside the test objects, so the tests put back what they set or
 * compare against a value read beforehand.
 */
#include "editor/TerrainUtilities.h"

#include "core/CObjectHeader.h"
#include "editor/tools/CBrushSet.h"
#include "editor/tools/CTerrainBrush.h"
#include "terrain/CCluster.h"
#include "tests/editor/map2d/Map2DFixture.h"

using TerrainUtilitiesTest = Map2DFixture;

TEST_F(TerrainUtilitiesTest, MarksClustersThatReachTheWater)
{
    // Raises the ground to 5 at every 16 units, so that the one dip made below is the only place
    // low enough to meet the water.
    for (int x = 0; x < 4096; x += 16)
    {
        for (int z = 0; z < 4096; z += 16)
        {
            terrain().setHeightAt(float(x), float(z), 5.0f);
        }
    }
    terrain().setHeightAt(80.0f, 80.0f, 2.0f); // cluster (2, 2) dips to exactly the level
    const float level = CTerrain::getWaterActivationLevel();
    // The level is read back from the terrain at the dip, so the two are equal and the test covers
    // ground that just touches the water.
    CTerrain::setWaterActivationLevel(
        terrain().groundAt(80.0f, 1.0e16f, 80.0f, nullptr, nullptr, true));
    markWaterClusters(&terrain());
    EXPECT_NE(terrain().getCluster(2 * 128 + 2)->flags & CLUSTER_UNDER_WATER, 0u);
    EXPECT_EQ(terrain().getCluster(2 * 128 + 4)->flags & CLUSTER_UNDER_WATER, 0u);
    // With the level at 1 the dip at 2 is dry again, so a second marking has to clear the flag set
    // by the first, not only add new ones.
    CTerrain::setWaterActivationLevel(1.0f);
    markWaterClusters(&terrain());
    EXPECT_EQ(terrain().getCluster(2 * 128 + 2)->flags & CLUSTER_UNDER_WATER, 0u);
    CTerrain::setWaterActivationLevel(level);
}

TEST_F(TerrainUtilitiesTest, PlacesObjectsOnTheGroundOrAtTheCursorHeight)
{
    terrain().setHeightAt(96.0f, 96.0f, 12.5f);
    CObjectHeader object("crate");
    object.setPosition(CVector3{96.0f, 0.0f, 96.0f});
    // The object starts at height 0, so 12.5 can only come from the ground and, with the switch
    // off, the later height only from the cursor.
    gSnapToGround = 1;
    placeOnGround(&object, &terrain());
    EXPECT_FLOAT_EQ(object.transform.row(3).y, 12.5f);
    gSnapToGround = 0;
    placeOnGround(&object, &terrain());
    EXPECT_FLOAT_EQ(object.transform.row(3).y, gCursorHeight);
    EXPECT_FLOAT_EQ(object.transform.row(3).x, 96.0f);
    gSnapToGround = 1;
}

TEST_F(TerrainUtilitiesTest, AlignsWithANeighbourOrTurnsOnePassAWay)
{
    CObjectHeader object("crate");
    object.setPosition(CVector3{100.0f, 0.0f, 100.0f});
    // The turn carries on from earlier searches, so the test checks how far it advances, not its
    // value.
    const uint32_t turn = gNeighbourSearchTurn;
    alignHeightToNeighbour(&object, &terrain()); // no objects at all: four passes
    EXPECT_EQ(gNeighbourSearchTurn, turn + 4);
    EXPECT_FLOAT_EQ(object.transform.row(3).y, 0.0f);
}

// The object goes to the nearest point of the step's grid around the brush, halves going up, at
// the brush's height.
TEST_F(TerrainUtilitiesTest, SnapsToTheGridPointNearestTheBrush)
{
    CTerrainBrush* brush = gTerrainView->brushSet()->current();
    ASSERT_NE(brush, nullptr);
    // Reads the brush when called, so one callback serves all the cases although each moves the
    // brush first.
    const BrushPosition brushPosition = [brush](CVector3* out)
    {
        *out = brush->position();
        return true;
    };
    // With step 32 the halfway point between 32 and 64 is 48: 47.9 goes down to 32 and 48 goes up
    // to 64. Step 1 leaves whole coordinates as they are.
    const struct
    {
        float x, z;
        int32_t step;
        float snappedX, snappedZ;
    } cases[] = {
        {14.9f, 15.0f, 10, 10.0f, 20.0f},
        {15.0f, 24.9f, 10, 20.0f, 20.0f},
        {47.9f, 48.0f, 32, 32.0f, 64.0f},
        {100.0f, 3.0f, 1, 100.0f, 3.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.x);
        brush->setPosition({c.x, 12.5f, c.z});
        CObjectHeader object("crate");
        snapBrushToGrid(&object, brushPosition, c.step);
        const CVector3 at = object.transform.row(3);
        EXPECT_EQ(at.x, c.snappedX);
        EXPECT_EQ(at.z, c.snappedZ);
        EXPECT_EQ(at.y, brush->position().y);
    }
}
