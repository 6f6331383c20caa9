/*
 * Runs the grid path search on a flat terrain and checks the waypoints it writes into the
 * follower. The fixture makes its own terrain the current one, gives the follower a route of one
 * point and resets the shared search pool. Its search() then repeats the call until the path is
 * finished, since a long search spreads over several calls.
 */
#include "ai/GridPathSearch.h"

#include "ai/SearchPool.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
// A flat terrain as the current one, and a follower whose route point is goal.
struct GridFixture
{
    explicit GridFixture(const CVector3& goal)
    {
        terrain.createFlat();
        before = gTerrain;
        gTerrain = &terrain;
        route.pointCount = 1;
        route.points = {goal};
        route.nodes = {-1};
        follower->currentRoute = &route;
        follower->routeCount = 1;
        resetSearchPool();
    }
    // The terrain is a member and dies with the fixture, so the global must go back to the earlier
    // one.
    ~GridFixture() { gTerrain = before; }

    // Searches until the path is written; answers the calls it took.
    int search(const CVector3& from)
    {
        int calls = 1;
        int expansions = 0;
        // An answer of 1 means that the search is not finished. The limit of 50 keeps a search
        // without an end from hanging the test.
        while (searchGridPath(*follower, from, expansions) == 1 && calls < 50)
        {
            ++calls;
        }
        return calls;
    }
    void block(float x, float z)
    {
        terrain.getCluster(terrain.clusterIndexAt(x, z))->orQuadrantFlags(x, z, 0x20);
    }

    CTerrain terrain;
    CTerrain* before = nullptr;
    AIRoute route;
    // Declared after the route it points to, so it is destroyed first.
    std::unique_ptr<CPathFollower> follower = std::make_unique<CPathFollower>();
};
} // namespace

TEST(GridPathSearch, AStraightRunGivesItsEndsAndTheRoutePoint)
{
    GridFixture grid({400, 0, 104});
    EXPECT_EQ(grid.search({100, 0, 100}), 1);
    const CPathFollower& f = *grid.follower;
    ASSERT_GE(f.waypointCount, 2);
    EXPECT_EQ(f.waypoints[f.waypointCount - 1].x, 400.0f); // the route point comes last
    EXPECT_EQ(f.waypoints[f.waypointCount - 1].z, 104.0f);
    EXPECT_EQ(f.waypoints[0].x, 96.0f + 8.0f); // the start square's centre: 100 snaps to 96
    for (int i = 0; i < f.waypointCount; ++i)
    {
        // The squares are 16 wide and 104 is the centre of the row from 96 to 112, so a straight
        // run stays within half a square of it.
        EXPECT_NEAR(f.waypoints[i].z, 104.0f, 8.0f) << i;
        EXPECT_EQ(f.waypoints[i].onRoad, 0);
    }
    EXPECT_EQ(f.openSetRoot, nullptr);
    EXPECT_EQ(f.expansionTotal, 0);
}

TEST(GridPathSearch, BlockedQuadrantsAreGoneAround)
{
    GridFixture grid({352, 0, 400});
    for (float z = 8; z < 700; z += 16)
    {
        // The loop visits square centres, so 296 and 312 stay open: a gap two squares wide, from
        // 288 to 320.
        if (z < 296 || z > 320)
        {
            grid.block(232, z); // a wall across the way with a gap at z = 304
        }
    }
    grid.search({96, 0, 400});
    const CPathFollower& f = *grid.follower;
    ASSERT_GT(f.waypointCount, 2);
    bool throughGap = false;
    for (int i = 0; i < f.waypointCount; ++i)
    {
        throughGap = throughGap || f.waypoints[i].z < 330.0f;
    }
    EXPECT_TRUE(throughGap);
    EXPECT_EQ(f.waypoints[f.waypointCount - 1].x, 352.0f);
}

TEST(GridPathSearch, ALongSearchGoesOnOverCalls)
{
    GridFixture grid({3600, 0, 400});
    // The way is 3504 units, or 219 squares of 16, just over what one call expands.
    EXPECT_EQ(grid.search({96, 0, 400}), 2); // some 220 expansions, 200 a call
    EXPECT_EQ(grid.follower->waypoints[grid.follower->waypointCount - 1].x, 3600.0f);
    EXPECT_EQ(grid.follower->openSetRoot, nullptr);
}

TEST(GridPathSearch, NoRoutePointGivesNoPath)
{
    GridFixture grid({0, 0, 0});
    grid.follower->currentRoute = nullptr;
    // A stale count, so the 0 below shows that the search cleared it.
    grid.follower->waypointCount = 5;
    EXPECT_EQ(grid.search({100, 0, 100}), 1);
    EXPECT_EQ(grid.follower->waypointCount, 0);
}
