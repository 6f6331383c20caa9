#include "ai/CAIMesh.h"

#include "ai/CPathFollower.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "tests/ai/StripMesh.h"
#include "tests/core/ResourceFolder.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

// Portals compare by their ends (the lookup of std::vector needs it in Portal's namespace).
static bool operator==(const Portal& a, const Portal& b)
{
    return a.x0 == b.x0 && a.z0 == b.z0 && a.x1 == b.x1 && a.z1 == b.z1;
}

namespace
{

struct MeshFixture
{
    explicit MeshFixture(const std::string& bytes)
    {
        folder.write("strip.aim", bytes);
        folder.start();
    }
    ~MeshFixture() { unloadAIMesh(); }

    const std::vector<RecordedMessageBox>& boxes()
    {
        return platform.userInterface().messageBoxes();
    }

    CResourceFolder folder;
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};
};

TEST(CAIMesh, FindsTheNodeUnderAPoint)
{
    MeshFixture fixture(StripMesh(5).bytes()); // nodes 0 to 7 in cell 0, 8 and 9 in cell 1
    ASSERT_TRUE(loadAIMesh("strip.aim"));
    CAIMesh& mesh = *gAIMesh;
    ASSERT_EQ(mesh.nodes.size(), 10u);
    EXPECT_TRUE(fixture.boxes().empty());
    const struct
    {
        float x, z;
        int32_t node;
    } cases[] = {
        {5.0f, 2.0f, 0},
        {2.0f, 5.0f, 1},
        {13.0f, 2.0f, 2},
        {35.0f, 6.0f, 9},
        {38.0f, 2.0f, 8},
        {4.0f, 4.0f, 0}, // on the diagonal shared with node 1: node 0 is tested
                         // first
        {8.0f, 4.0f, 3}, // on the side shared with node 0, which only touches it at its corner
        {45.0f, 4.0f, -1},
        {5.0f, 12.0f, -1},
        {-3.0f, 5.0f, -1},
        {5000.0f, 5.0f, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        EXPECT_EQ(mesh.findNodeByCell(c.x, c.z), c.node);
        for (int32_t hint : {-1, 0, 9, 100})
        {
            EXPECT_EQ(mesh.findNodeFromHint(hint, c.x, c.z), c.node);
        }
    }
}

TEST(CAIMesh, HintSearchStopsAtTheHintThatHoldsThePoint)
{
    MeshFixture fixture(StripMesh(5).bytes());
    ASSERT_TRUE(loadAIMesh("strip.aim"));
    CAIMesh& mesh = *gAIMesh;
    EXPECT_EQ(mesh.findNodeFromHint(0, 4.0f, 4.0f), 0);
    // Node 1 shares the diagonal too; starting there gives node 1 and stamps no neighbour.
    EXPECT_EQ(mesh.findNodeFromHint(1, 4.0f, 4.0f), 1);
    for (const AIMeshNode& node : mesh.nodes)
    {
        EXPECT_NE(node.visitStamp, mesh.visitCounter);
    }
}

TEST(CAIMesh, HintSearchFallsBackToTheCellsPastAHundredQueuedNodes)
{
    MeshFixture fixture(StripMesh(90).bytes());
    ASSERT_TRUE(loadAIMesh("strip.aim"));
    CAIMesh& mesh = *gAIMesh;
    const struct
    {
        float x, z;
        int32_t node;
    } cases[] = {{715.0f, 2.0f, 178}, {323.0f, 6.0f, 81}, {45.0f, 2.0f, 10}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(mesh.findNodeByCell(c.x, c.z), c.node);
        EXPECT_EQ(mesh.findNodeFromHint(0, c.x, c.z), c.node);
    }
    // Far along the chain the queue ran out before reaching the node: nodes past it stay unstamped.
    mesh.findNodeFromHint(0, 715.0f, 2.0f);
    EXPECT_NE(mesh.nodes[178].visitStamp, mesh.visitCounter);
}

// A mesh the user picks by path loads from that path, outside the data folders; a bare name is
// still a record found through them.
TEST(CAIMesh, AMeshNamedByPathLoadsFromThatPath)
{
    MeshFixture fixture(StripMesh(5).bytes());
    CTempFolder elsewhere;
    elsewhere.write("sample.aim", StripMesh(2).bytes());
    ASSERT_TRUE(loadAIMesh((elsewhere / "sample.aim").c_str()));
    EXPECT_EQ(gAIMesh->nodes.size(), 4u);
    ASSERT_TRUE(loadAIMesh("strip.aim"));
    EXPECT_EQ(gAIMesh->nodes.size(), 10u);
    EXPECT_TRUE(fixture.boxes().empty());

    EXPECT_FALSE(loadAIMesh((elsewhere / "gone.aim").c_str()));
    ASSERT_NE(gAIMesh, nullptr);
    EXPECT_TRUE(gAIMesh->nodes.empty());
    ASSERT_EQ(fixture.boxes().size(), 1u);
    EXPECT_EQ(fixture.boxes()[0].text, "Can't find the Linked Mesh " + (elsewhere / "gone.aim"));
}

TEST(CAIMesh, UnreadableFilesLeaveAnEmptyMesh)
{
    StripMesh strip(2);
    const struct
    {
        const char* file;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"missing.aim", strip.bytes(), "Can't find the Linked Mesh missing.aim"},
        {"strip.aim", "version:3" + strip.bytes().substr(9),
         "Can't read the Linked Mesh strip.aim, because its fileversion (3) is higher than the "
         "highest supported fileversion (2)"},
        {"strip.aim", strip.bytes().substr(0, 40),
         "Can't read the Linked Mesh strip.aim: offset 0: expected a point count the file holds"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        MeshFixture fixture(c.bytes);
        EXPECT_FALSE(loadAIMesh(c.file));
        ASSERT_NE(gAIMesh, nullptr);
        ASSERT_EQ(fixture.boxes().size(), 1u);
        EXPECT_EQ(fixture.boxes()[0].text, c.message);
        EXPECT_EQ(fixture.boxes()[0].caption, "");
        for (float x : {2.0f, 5.0f, 13.0f})
        {
            EXPECT_EQ(gAIMesh->findNodeByCell(x, 3.0f), -1);
            EXPECT_EQ(gAIMesh->findNodeFromHint(0, x, 3.0f), -1);
        }
    }
}

std::vector<Portal> usedPortals(const CPathFollower& follower, int written)
{
    return std::vector<Portal>(follower.portals, follower.portals + written);
}

TEST(CAIMesh, SearchPathWritesThePortalsOfTheShortestPath)
{
    MeshFixture fixture(StripMesh(5).bytes());
    ASSERT_TRUE(loadAIMesh("strip.aim"));
    // The strip's chain is 0, 3, 2, 5, 4, 7, 6, 9; each portal is the edge between two nodes.
    const std::vector<Portal> forward = {{8, 0, 8, 8},   {8, 0, 16, 8},  {16, 0, 16, 8},
                                         {16, 0, 24, 8}, {24, 0, 24, 8}, {24, 0, 32, 8},
                                         {32, 0, 32, 8}};
    const struct
    {
        int32_t start, goal;
        int count;
        std::vector<Portal> portals;
    } cases[] = {
        {0, 9, 5, forward},
        {0, 3, 1, {forward[0]}},
        {0, 2, 1, {forward[0], forward[1]}},
        {9, 7, 1, {{32, 8, 32, 0}, {32, 8, 24, 0}}},
        {4, 4, 0, {}},
        {-1, 4, 0, {}},
        {0, 10, 0, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start << " to " << c.goal);
        CPathFollower follower;
        follower.waypointIndex = 3;
        EXPECT_EQ(gAIMesh->searchPath(follower, c.start, c.goal), 0);
        EXPECT_EQ(follower.waypointIndex, 0);
        EXPECT_EQ(follower.waypointCount, c.count);
        EXPECT_TRUE(usedPortals(follower, static_cast<int>(c.portals.size())) == c.portals);
        EXPECT_EQ(follower.openSetRoot, nullptr);
        EXPECT_EQ(follower.nodeSetRoot, nullptr);
    }
}

TEST(CAIMesh, SearchPathGoesOnWhereTheLastCallStopped)
{
    MeshFixture fixture(StripMesh(150).bytes());
    ASSERT_TRUE(loadAIMesh("strip.aim"));
    CPathFollower follower;
    EXPECT_EQ(gAIMesh->searchPath(follower, 0, 299),
              1); // a chain of 298 nodes: over 200 expansions
    EXPECT_NE(follower.openSetRoot, nullptr);
    EXPECT_NE(follower.nodeSetRoot, nullptr);
    EXPECT_EQ(gAIMesh->searchPath(follower, 0, 299), 0);
    EXPECT_EQ(follower.waypointCount, 295);
    EXPECT_TRUE(follower.portals[0] == (Portal{8, 0, 8, 8}));
    EXPECT_TRUE(follower.portals[1] == (Portal{8, 0, 16, 8}));
    EXPECT_TRUE(follower.portals[296] == (Portal{1192, 0, 1192, 8}));
    EXPECT_EQ(follower.openSetRoot, nullptr);
}

TEST(CAIMesh, SearchPathEndsWithThePartPathWhenThePoolRunsOut)
{
    MeshFixture fixture(StripMesh(800).bytes()); // 1600 nodes: more than the pool's records
    ASSERT_TRUE(loadAIMesh("strip.aim"));
    CPathFollower follower;
    int calls = 1;
    while (gAIMesh->searchPath(follower, 0, 1599) == 1 && calls < 20)
    {
        ++calls;
    }
    EXPECT_GT(calls, 2);
    EXPECT_LT(calls, 20);
    EXPECT_GT(follower.waypointCount, 100);
    EXPECT_LT(follower.waypointCount, 1595); // the whole path would use 1595 portals
    EXPECT_TRUE(follower.portals[0] == (Portal{8, 0, 8, 8}));
    EXPECT_EQ(follower.openSetRoot, nullptr);
    EXPECT_EQ(follower.nodeSetRoot, nullptr);
}

TEST(CAIMesh, AnUnreachableGoalIsReportedInOneCall)
{
    StripMesh strip(150);
    strip.nodes[4].neighbours[2] = -1; // cut the chain between nodes 4 and 5
    strip.nodes[5].neighbours[0] = -1;
    MeshFixture fixture(strip.bytes());
    ASSERT_TRUE(loadAIMesh("strip.aim"));
    CPathFollower follower;
    follower.waypointCount = 7;
    EXPECT_EQ(gAIMesh->searchPath(follower, 0, 299), 0);
    EXPECT_EQ(follower.waypointCount, 0);
    EXPECT_EQ(follower.openSetRoot, nullptr);
    // The pool was given back: a long search after it still finds its whole path.
    EXPECT_EQ(gAIMesh->searchPath(follower, 299, 8), 1);
    EXPECT_EQ(gAIMesh->searchPath(follower, 299, 8), 0);
    EXPECT_GT(follower.waypointCount, 200);
}

TEST(CAIMesh, EscapeEndsAtTheFirstNodeFarEnoughFromTheThreat)
{
    const struct
    {
        uint32_t surface;
        float distance; // the goal is beyond this, in the x-z plane here
    } cases[] = {{0, 120.0f}, {AIM_SURFACE_NEAR_ESCAPE, 60.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.surface);
        StripMesh strip(40);
        for (StripNode& node : strip.nodes)
        {
            node.surface = c.surface;
        }
        MeshFixture fixture(strip.bytes());
        ASSERT_TRUE(loadAIMesh("strip.aim"));
        CPathFollower follower;
        EXPECT_EQ(gAIMesh->searchEscape(follower, 1, 0), 0);
        ASSERT_GT(follower.waypointCount, 0);
        // The chain runs along the strip; its last portal ends at the node that is far enough.
        const int portals = follower.waypointCount + 2;
        const Portal& last = follower.portals[portals - 1];
        const float reached = std::max(last.x0, last.x1);
        const CVector3& threat = gAIMesh->nodes[0].centre;
        EXPECT_GT(reached + StripMesh::SIDE - threat.x, c.distance);
        EXPECT_LT(reached - StripMesh::SIDE - threat.x, c.distance);
        EXPECT_EQ(follower.openSetRoot, nullptr);
    }
}

TEST(CAIMesh, AnEscapeOnARoadKeepsToTheRoad)
{
    // Lower nodes are road, upper ones are not; the road nodes touch only upper ones, so an
    // escape that starts on the road has nowhere to go.
    MeshFixture fixture(StripMesh(40).bytes());
    ASSERT_TRUE(loadAIMesh("strip.aim"));
    CPathFollower follower;
    follower.waypointCount = 3;
    EXPECT_EQ(gAIMesh->searchEscape(follower, 2, 0), 0);
    EXPECT_EQ(follower.waypointCount, 0);
}

// The mesh's cells are the terrain's cells: both answer the same cell on and beside every edge,
// and a point off the grid (or no point at all) is outside for both.
TEST(CAIMesh, CellsAreTheTerrainsCellsAtTheirEdges)
{
    CTerrain terrain;
    const float below32 = std::nextafter(32.0f, 0.0f);
    const float below4096 = std::nextafter(4096.0f, 0.0f);
    const float cases[] = {0.0f,    std::nextafter(0.0f, -1.0f),
                           below32, 32.0f,
                           63.999f, 64.0f,
                           2240.0f, below4096,
                           4096.0f, -0.5f,
                           -32.0f,  5000.0f};
    for (float x : cases)
    {
        for (float z : cases)
        {
            SCOPED_TRACE(testing::Message() << x << ", " << z);
            EXPECT_EQ(CAIMesh::cellIndexAt(x, z), terrain.clusterIndexAt(x, z));
        }
    }
    EXPECT_EQ(CAIMesh::cellIndexAt(below32, 32.0f), 128);
    EXPECT_EQ(CAIMesh::cellIndexAt(32.0f, below32), 1);
    EXPECT_EQ(CAIMesh::cellIndexAt(below4096, below4096), CAIMesh::CELL_COUNT - 1);
    const float nan = std::nanf("");
    EXPECT_EQ(CAIMesh::cellIndexAt(nan, 10.0f), CAIMesh::CELL_COUNT);
    EXPECT_EQ(CAIMesh::cellIndexAt(10.0f, nan), CAIMesh::CELL_COUNT);
    EXPECT_EQ(CAIMesh::cellIndexAt(1e30f, -1e30f), CAIMesh::CELL_COUNT);
}

// A terrain based elsewhere than (0, 0): the mesh's cells are still the terrain's, as the writer
// orders the nodes by the terrain's own lookup.
TEST(CAIMesh, CellsFollowATerrainNotBasedAtTheOrigin)
{
    CTerrain terrain;
    terrain.minX = 512;
    terrain.endX = 512 + 4096;
    terrain.minZ = -256;
    terrain.endZ = -256 + 4096;
    gTerrain = &terrain;
    const struct
    {
        float x, z;
        int cell;
    } cases[] = {
        {512.0f, -256.0f, 0},
        {543.9f, -256.0f, 0},
        {544.0f, -224.0f, 129},
        {100.0f, 100.0f, CAIMesh::CELL_COUNT}, // west of the terrain
        {4600.0f, 3830.0f, 127 * 128 + 127},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        EXPECT_EQ(CAIMesh::cellIndexAt(c.x, c.z), c.cell);
        EXPECT_EQ(CAIMesh::cellIndexAt(c.x, c.z), terrain.clusterIndexAt(c.x, c.z));
    }
    gTerrain = nullptr;
}

TEST(CAIMesh, UnloadWithoutAMeshDoesNothing)
{
    unloadAIMesh();
    EXPECT_EQ(gAIMesh, nullptr);
}

} // namespace
