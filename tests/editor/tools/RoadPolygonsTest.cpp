/*
 * Drives the editor commands that turn the curves of the road list into road objects on the
 * terrain and take them away again. 40170 places them, 40161 places them and also evens the
 * ground, and 40169 and 40168 both remove them. A placed road shows up in gRoadPolygonList, in
 * gRoadList and as spans in the terrain's clusters, so removal has to clear all three. The fixture
 * supplies one straight path without a road type and one Bezier road of type 0.
 */
#include "editor/tools/RoadPolygons.h"

#include "core/WorldGlobals.h"
#include "editor/EditorWindow.h"
#include "editor/tools/CEditPath.h"
#include "editor/tools/CEditRoad.h"
#include "editor/tools/CurveLists.h"
#include "editor/tools/RoadTypes.h"
#include "terrain/CCluster.h"
#include "terrain/CRoad.h"
#include "tests/editor/map2d/Map2DFixture.h"
#include "tests/support/CTempFolder.h"

namespace
{

// The list itself holds the walk's position, since next() takes no argument, so don't call this in
// the middle of another walk over the same list.
size_t countOf(CList<CRoad>& list)
{
    size_t count = 0;
    for (CRoad* road = list.first(); road != nullptr; road = list.next())
    {
        ++count;
    }
    return count;
}

// A missing span list and an empty one count alike, so the tests don't depend on which of the two
// removal leaves behind.
int clustersWithSpans(const CTerrain& terrain)
{
    int count = 0;
    for (int i = 0; i < GRID_CLUSTERS * GRID_CLUSTERS; ++i)
    {
        const CCluster* cluster = terrain.getCluster(i);
        count +=
            cluster != nullptr && cluster->roadSpans != nullptr && !cluster->roadSpans->isEmpty();
    }
    return count;
}

struct RoadPolygonsTest : Map2DFixture
{
    CTempFolder folder; // the smoothing listings land here

    void SetUp() override
    {
        Map2DFixture::SetUp();
        folder.cd();
        auto path = std::make_unique<CEditPath>(0xAAAAAA);
        path->init();
        path->appendPoint(CVector3{800.0f, 0.0f, 800.0f});
        path->appendPoint(CVector3{1200.0f, 0.0f, 820.0f});
        path->roadType = -1;
        getRoadList().push_back(std::move(path));
        auto road = std::make_unique<CEditRoad>(0xAAAAAA, 0xFFFFFF);
        road->init();
        road->appendPoint(CVector3{800.0f, 0.0f, 1600.0f});
        road->appendPoint(CVector3{1000.0f, 0.0f, 1700.0f});
        // An index into the two tables filled below, which need an entry each at 0; the lane count
        // of 4 comes from there.
        road->roadType = 0;
        getRoadList().push_back(std::move(road));
        gRoadTypeTextures = {"asphalt.bmp"};
        gRoadTypeLanes = {4};
    }
    void TearDown() override
    {
        // The road objects sit in global lists, so they are removed before the base fixture is
        // torn down.
        sendCommand(40169);
        getRoadList().clear();
        gRoadTypeTextures.clear();
        gRoadTypeLanes.clear();
        Map2DFixture::TearDown();
    }
};

} // namespace

TEST_F(RoadPolygonsTest, PlacingTwiceLeavesOneRoadObjectPerRoadCurve)
{
    ASSERT_NE(gUpdateList, nullptr);
    sendCommand(40170);
    // The second placement has to replace the first: adding to it would give 4 objects for the 2
    // curves.
    sendCommand(40170);
    ASSERT_EQ(countOf(gRoadPolygonList), 2u);
    EXPECT_EQ(countOf(gRoadList), 2u);
    CRoad* straight = gRoadPolygonList.first();
    CRoad* curved = gRoadPolygonList.next();
    EXPECT_EQ(straight->refCount(), 2);
    EXPECT_EQ(straight->laneCount, 2); // no road type: the road object's default
    EXPECT_EQ(curved->laneCount, 4);   // the road type's lanes
    EXPECT_GT(straight->pointCount, 0);
    EXPECT_GT(curved->pointCount, 0);
    EXPECT_GT(clustersWithSpans(terrain()), 0);
}

TEST_F(RoadPolygonsTest, RemovingTakesTheObjectsAndTheirSpansAway)
{
    // The second command starts from what the first left, which must again be nothing placed.
    for (const int command : {40169, 40168})
    {
        sendCommand(command); // nothing placed: nothing changes
        EXPECT_EQ(countOf(gRoadPolygonList), 0u);
        sendCommand(40170);
        sendCommand(command);
        EXPECT_EQ(countOf(gRoadPolygonList), 0u);
        EXPECT_EQ(countOf(gRoadList), 0u) << command;
        EXPECT_EQ(clustersWithSpans(terrain()), 0) << command;
    }
}

TEST_F(RoadPolygonsTest, ARoadAddedAfterPlacementWaitsForTheNextPlacement)
{
    sendCommand(40170);
    auto later = std::make_unique<CEditPath>(0xAAAAAA);
    later->init();
    later->appendPoint(CVector3{2000.0f, 0.0f, 2000.0f});
    later->appendPoint(CVector3{2400.0f, 0.0f, 2000.0f});
    getRoadList().push_back(std::move(later));
    EXPECT_EQ(countOf(gRoadPolygonList), 2u);
    sendCommand(40170);
    EXPECT_EQ(countOf(gRoadPolygonList), 3u);
}

TEST_F(RoadPolygonsTest, PlacingWithAdjustmentEvensTheGroundUnderStraightRoads)
{
    // The path runs from (800, 800) to (1200, 820), so at x = 1008 it is at z = 810.4, about 10
    // units from this raised post.
    terrain().setHeightAt(1008.0f, 800.0f, 30.0f); // a bump under the path
    terrain().setHeightAt(912.0f, 1648.0f, 30.0f); // and one under the Bezier road
    sendCommand(40170);
    EXPECT_FLOAT_EQ(terrain().heightAt(1008.0f, 800.0f), 30.0f); // placing alone keeps the ground
    sendCommand(40161);
    EXPECT_LT(terrain().heightAt(1008.0f, 800.0f), 30.0f);
    EXPECT_FLOAT_EQ(terrain().heightAt(912.0f, 1648.0f), 30.0f); // a curved road keeps it
    EXPECT_EQ(countOf(gRoadPolygonList), 2u);
}
