/*
 * Checks the spring contact that keeps a point from passing through a map wall: its constants, its
 * force over several updates and the terrain cells it looks in. The contact finds its walls
 * through the global gTerrain, so the tests set that before the first update and clear it before
 * their terrain goes away. setup comes before update, since it fixes the spring from the mass and
 * gives the starting free position.
 */
#include "weapons/CMapWallContact.h"

#include "terrain/CMapWallSet.h"
#include "terrain/CTerrain.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// A flat terrain with one square wall, 1000 to 1100 in x and z, as gTerrain.
class CWallTerrain : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        terrain.createFlat();
        const CVector3 corners[] = {
            {1000, 0, 1000}, {1000, 0, 1100}, {1100, 0, 1100}, {1100, 0, 1000}};
        terrain.mapWalls->addWall(corners, 4);
        // The index is built after the wall is added, so that the wall is in it.
        terrain.mapWalls->buildCellIndex(&terrain);
        gTerrain = &terrain;
        wall = terrain.mapWalls->getWall(0);
        // Edge 1 runs from corner 0 to corner 1, along x = 1000.
        normal = wall->getEdgeNormal(1);
        // One unit to either side of the edge's middle. Taking the side from the normal keeps
        // front and behind right whichever way the corners wind.
        front = {1000.0f + normal.x, 0.0f, 1050.0f};
        behind = {1000.0f - normal.x, 0.0f, 1050.0f};
    }
    void TearDown() override { gTerrain = nullptr; }

    CTerrain terrain;
    CMapWall* wall = nullptr;
    CVector3 normal;
    CVector3 front;
    CVector3 behind;
};
} // namespace

TEST(CMapWallContact, SpringsFollowTheBodysMass)
{
    CMapWallContact contact;
    EXPECT_EQ(contact.contacts[0].stiffness, 40000.0f);
    EXPECT_EQ(contact.contacts[0].damping, 20000.0f);
    // Stiffness is 12 times the mass, and damping is 3 * sqrt(mass * stiffness): 3 * sqrt(100 *
    // 1200) = 1039.23.
    contact.setup(100.0f, {1, 2, 3});
    for (const auto& c : contact.contacts)
    {
        EXPECT_FLOAT_EQ(c.stiffness, 1200.0f);
        EXPECT_NEAR(c.damping, 1039.23f, 0.01f);
    }
    EXPECT_EQ(contact.freePosition, (CVector3{1, 2, 3}));
}

TEST(CMapWallContact, ATerrainWithoutWallsNeverTouches)
{
    CTerrain terrain;
    terrain.createFlat();
    gTerrain = &terrain;
    CMapWallContact contact;
    contact.setup(100.0f, {10, 0, 10});
    EXPECT_FALSE(contact.update({500, 0, 10}, 0.02f));
    EXPECT_FALSE(contact.isTouching());
    gTerrain = nullptr;
}

TEST_F(CWallTerrain, CrossingAnEdgePushesBackAlongItsNormal)
{
    ASSERT_NEAR(std::fabs(normal.x), 1.0f, 1e-5f);
    CMapWallContact contact;
    contact.setup(100.0f, front);
    const float dt = 0.02f;
    ASSERT_TRUE(contact.update(behind, dt));
    ASSERT_TRUE(contact.isTouching());
    const float k = 1200.0f;
    const float c = 3.0f * std::sqrt(100.0f * k);
    // In numbers, 1200 + 1039.23 / 0.02 is about 53160, so nearly all of the first push is
    // damping.
    const float firstForce = k * 1.0f + c * 1.0f / dt; // depth 1, its rate depth / dt
    EXPECT_NEAR(contact.contacts[0].force, firstForce, 0.5f);
    EXPECT_NEAR(contact.getForce().x, firstForce * normal.x, 0.5f);

    // Resting behind the edge: the spring alone.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(contact.update(behind, dt));
        EXPECT_NEAR(contact.contacts[0].force, k * 1.0f, 1e-3f);
    }
    // Back in front: the contact ends and the point is free again.
    EXPECT_FALSE(contact.update(front, dt));
    EXPECT_FALSE(contact.isTouching());
    EXPECT_EQ(contact.freePosition, front);
}

TEST_F(CWallTerrain, ShortMovesLookAtTheirEndCellsAndLongOnesWalkThe32UnitCells)
{
    std::vector<int32_t> cells;
    CMapWallContact::collectCells(terrain, {100, 0, 100}, {103, 0, 104}, cells);
    EXPECT_EQ(cells.size(), 1u);
    CMapWallContact::collectCells(terrain, {126, 0, 100}, {130, 0, 100}, cells);
    EXPECT_EQ(cells.size(), 2u);
    CMapWallContact::collectCells(terrain, {100, 0, 100}, {200, 0, 100}, cells);
    std::vector<int32_t> expected;
    // The walk goes one step beyond the end: 196 is the last step before 200, yet the cell at 228
    // is expected too.
    for (float x : {100.0f, 132.0f, 164.0f, 196.0f, 228.0f})
    {
        expected.push_back(terrain.clusterIndexAt(x, 100.0f));
    }
    EXPECT_EQ(cells, expected);
}
