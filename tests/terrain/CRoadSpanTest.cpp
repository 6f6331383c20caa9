/*
 * Lays short roads on a flat terrain and checks which clusters receive their spans and what ground
 * queries then answer. The roads find the terrain through gTerrain, which the fixture sets, since
 * no call hands it to them. A road is built in a fixed order: addStraight with a running carry,
 * finish at the end point, then linkToClusters, after which spans and quadrant flags can be read.
 */
#include "terrain/CRoadSpan.h"

#include "display/CMaterial.h"
#include "terrain/CCluster.h"
#include "terrain/CRoad.h"
#include "terrain/CSurfaceQualityTable.h"
#include "terrain/CTerrain.h"

#include <gtest/gtest.h>

namespace
{

class RoadSpanTest : public testing::Test
{
  protected:
    RoadSpanTest()
    {
        terrain.createFlat();
        gTerrain = &terrain;
    }
    ~RoadSpanTest() override
    {
        // OUTSIDE_INDEX is itself a valid index for getCluster, so the loop includes it.
        for (int i = 0; i <= OUTSIDE_INDEX; ++i)
        {
            terrain.getCluster(i)->clearRoadSpans();
        }
        gTerrain = nullptr;
    }

    // The spans of the road in one cluster, as (first, last) pairs.
    std::vector<std::pair<int, int>> spansIn(int index)
    {
        std::vector<std::pair<int, int>> spans;
        CCluster* cluster = terrain.getCluster(index);
        // A null list counts as no spans. next() goes on from the list's own position, so the same
        // list must not be walked again inside this loop.
        for (CRoadSpan* s = cluster->roadSpans ? cluster->roadSpans->first() : nullptr;
             s != nullptr; s = cluster->roadSpans->next())
        {
            spans.push_back({s->firstPoint, s->lastPoint});
        }
        return spans;
    }

    CTerrain terrain;
};

} // namespace

// A road along x at z = 8 crosses from cluster 0 into cluster 1 at x = 32; the two runs share
// the segment that crosses the border.
TEST_F(RoadSpanTest, LinksRunsOfSegmentsToTheirClusters)
{
    CRoad road("Untitled");
    float carry = 0.0f;
    road.addStraight({5, 0, 8}, {50, 0, 8}, carry);
    road.finish({50, 0, 8});
    road.linkToClusters();
    ASSERT_EQ(road.pointCount, 23); // 5, 7 ... 47, and the cap at 50
    // Point 13 is at x = 5 + 2 * 13 = 31 and point 14 at x = 33, so both spans hold the segment
    // between them.
    EXPECT_EQ(spansIn(0), (std::vector<std::pair<int, int>>{{0, 14}}));
    EXPECT_EQ(spansIn(1), (std::vector<std::pair<int, int>>{{13, 22}}));
    EXPECT_EQ(spansIn(128), (std::vector<std::pair<int, int>>{}));
    EXPECT_EQ(terrain.getQuadrantFlags(10, 3) & QUADRANT_ROAD, QUADRANT_ROAD);
    EXPECT_EQ(terrain.getQuadrantFlags(10, 30) & QUADRANT_ROAD, 0);
}

TEST_F(RoadSpanTest, ASegmentOverACornerReachesFourClusters)
{
    CRoad road("Untitled");
    float carry = 0.0f;
    road.addStraight({31, 0, 31}, {34, 0, 34}, carry);
    road.finish({34, 0, 34});
    road.linkToClusters();
    // The centre line runs from cluster 0 to 129 through the corner at (32, 32); the road's width
    // carries its edges into 1 and 128.
    for (const int index : {0, 1, 128, 129})
    {
        EXPECT_FALSE(spansIn(index).empty()) << index;
    }
}

TEST_F(RoadSpanTest, AnswersTheRoadSurfaceOnTheStrip)
{
    SurfaceQuality asphalt;
    CRoad road("Untitled");
    road.material->surface = &asphalt;
    float carry = 0.0f;
    road.addStraight({4, 0, 16}, {28, 0, 16}, carry);
    road.finish({28, 0, 16});
    road.linkToClusters();
    // The road reaches 5 units either side of z = 16, so 20.9 is on it and 21.5 is not; x = 2 lies
    // before its start.
    const struct
    {
        float x, z;
        const SurfaceQuality* surface;
    } cases[] = {
        {10, 16, &asphalt}, {10, 20.9f, &asphalt}, {10, 21.5f, nullptr},
        {6, 16, &asphalt},  {2, 16, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        // A start value that is neither answer shows that groundAt writes null off the road
        // instead of leaving the pointer alone.
        const SurfaceQuality* surface = reinterpret_cast<const SurfaceQuality*>(0x1);
        EXPECT_FLOAT_EQ(terrain.groundAt(c.x, 100, c.z, nullptr, &surface, false), 10.0f);
        EXPECT_EQ(surface, c.surface);
    }
}

TEST_F(RoadSpanTest, TrianglesAreTestedInXZWithAMargin)
{
    const CVector3 p0{0, 0, 0}, p1{10, 5, 0}, p2{0, 9, 10};
    EXPECT_TRUE(CRoadSpan::insideTriangleXZ(2, 2, p0, p1, p2));
    // The long edge is x + z = 10 whatever the heights; this point's sum is 10.05, the next one's
    // 12.
    EXPECT_TRUE(CRoadSpan::insideTriangleXZ(5, 5.05f, p0, p1, p2)); // just past the long edge
    EXPECT_FALSE(CRoadSpan::insideTriangleXZ(6, 6, p0, p1, p2));
    EXPECT_FALSE(CRoadSpan::insideTriangleXZ(1, 1, p0, p0, p2)); // degenerate
}
