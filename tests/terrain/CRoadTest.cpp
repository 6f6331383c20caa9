/*
 * Checks the geometry of roads through their paired edge points, where edgeA[i] and edgeB[i] form
 * one cross-section. Pieces are added in travel order with one carry variable passed from call to
 * call, and finish then closes off the end. The fixture's terrain must be in gTerrain first,
 * because the edge points take their height from it. The last test covers the free functions that
 * find and compare points across roads.
 */
#include "terrain/CRoad.h"

#include "terrain/CTerrain.h"

#include <gtest/gtest.h>

namespace
{

CVector3 centreOf(const CRoad& road, int i)
{
    const CVector3& a = road.edgeA[size_t(i)];
    const CVector3& b = road.edgeB[size_t(i)];
    return {(a.x + b.x) / 2, 0, (a.z + b.z) / 2};
}

std::vector<float> centresX(const CRoad& road)
{
    std::vector<float> xs;
    for (int i = 0; i < road.pointCount; ++i)
    {
        // Rounding to thousandths lets the tests compare float centres with whole numbers exactly.
        xs.push_back(std::round(centreOf(road, i).x * 1000.0f) / 1000.0f);
    }
    return xs;
}

// Roads are set down on a flat terrain at height 10.
class RoadTest : public testing::Test
{
  protected:
    RoadTest()
    {
        terrain.createFlat();
        gTerrain = &terrain;
    }
    ~RoadTest() override { gTerrain = nullptr; }

    CTerrain terrain;
};

} // namespace

TEST_F(RoadTest, StraightRoadsHaveSectionsTwoUnitsApart)
{
    // In the first case the end at 109 takes the place of a section at 108, so the last gap is 3.
    // In the second, 104 is one unit short of the joint at 105, and the carry puts the next
    // section at 106, one unit into the second piece. A piece of no length yields no sections.
    const struct
    {
        std::vector<std::pair<float, float>> pieces;
        std::vector<float> centres;
    } cases[] = {
        {{{100, 109}}, {100, 102, 104, 106, 109}},
        // A road ending on a full step has nothing left to cap.
        {{{100, 105}, {105, 110}}, {100, 102, 104, 106, 108}},
        {{{100, 100}}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.centres));
        CRoad road("Untitled");
        float carry = 0.0f;
        for (const auto& [from, to] : c.pieces)
        {
            road.addStraight({from, 0, 50}, {to, 0, 50}, carry);
        }
        road.finish({c.pieces.back().second, 0, 50});
        EXPECT_EQ(centresX(road), c.centres);
    }
}

TEST_F(RoadTest, EdgesLieHalfTheWidthToEitherSideOnTheGround)
{
    CRoad road("Untitled");
    float carry = 0.0f;
    road.addStraight({100, 0, 50}, {100, 0, 60}, carry);
    road.finish({100, 0, 60});
    ASSERT_GT(road.pointCount, 0);
    EXPECT_EQ(road.edgeA[0], (CVector3{95, 10, 50}));
    EXPECT_EQ(road.edgeB[0], (CVector3{105, 10, 50}));
    // One element serves all the segments of a road this short.
    EXPECT_EQ(road.drawnSegments.size(), 1u);
}

TEST_F(RoadTest, ALoopEndsOnItsFirstSection)
{
    CRoad road("Untitled");
    const CVector3 corners[] = {{100, 0, 100}, {120, 0, 100}, {120, 0, 120}, {100, 0, 120}};
    float carry = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        road.addStraight(corners[i], corners[(i + 1) % 4], carry);
    }
    // The flag is set by the piece that returns to the first corner, before finish runs.
    EXPECT_TRUE(road.closed);
    road.finish(corners[0]);
    EXPECT_EQ(road.edgeA.back(), road.edgeA.front());
    EXPECT_EQ(road.edgeB.back(), road.edgeB.front());
}

TEST_F(RoadTest, ACurvedRoadIsCappedAlongItsEndTangent)
{
    CRoad road("Untitled");
    float carry = 0.0f;
    road.addCurved({100, 0, 100}, {120, 0, 100}, {140, 0, 120}, {140, 0, 140}, carry);
    // This is the third control point, not the curve's end at z = 140, yet the cap is expected at
    // z = 140.
    road.finish({140, 0, 120});
    ASSERT_GT(road.pointCount, 10);
    const CVector3& a = road.edgeA.back();
    const CVector3& b = road.edgeB.back();
    EXPECT_NEAR(a.z, 140.0f, 1e-4); // across a tangent along +z the edges differ in x only
    EXPECT_NEAR(b.z, 140.0f, 1e-4);
    EXPECT_NEAR(std::fabs(a.x - b.x), 10.0f, 1e-4);
    // The last gap is left out, because the cap may lie more than a step from the section before
    // it.
    for (int i = 1; i + 1 < road.pointCount; ++i)
    {
        const float gap = std::hypot(centreOf(road, i).x - centreOf(road, i - 1).x,
                                     centreOf(road, i).z - centreOf(road, i - 1).z);
        EXPECT_NEAR(gap, 2.0f, 0.15f) << i;
    }
}

TEST_F(RoadTest, FindsTheNearestSecondEdgePoint)
{
    CRoad* found = reinterpret_cast<CRoad*>(0x1);
    int index = -7;
    // With no road to find, the road pointer is cleared but the index keeps its old value, so
    // callers must test the pointer first.
    findNearestRoadPoint(0, 0, 0, &found, &index);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(index, -7);

    CRoad first("Untitled");
    float carry = 0.0f;
    first.addStraight({100, 0, 50}, {110, 0, 50}, carry);
    first.finish({110, 0, 50});
    CRoad second("Untitled");
    carry = 0.0f;
    second.addStraight({100.03f, 0, 50}, {110.03f, 0, 50}, carry);
    second.finish({110.03f, 0, 50});
    // Point 2 of the first road is at x = 104, 0.1 away along x, and that of the second at 104.03,
    // 0.13 away. The 0.03 between them still counts as coinciding, while neighbouring points 2
    // units apart do not.
    findNearestRoadPoint(103.9f, 0, 44, &found, &index);
    EXPECT_EQ(found, &first);
    EXPECT_EQ(index, 2);
    EXPECT_TRUE(roadPointsCoincide(&first, 2, &second, 2));
    EXPECT_TRUE(roadPointsCoincide(&first, 3, &first, 3));
    EXPECT_FALSE(roadPointsCoincide(&first, 2, &first, 3));
    EXPECT_FALSE(isSameRoad(nullptr, nullptr));
    EXPECT_TRUE(isSameRoad(&first, &first));
}
