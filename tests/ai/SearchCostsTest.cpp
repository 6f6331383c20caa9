/*
 * Checks the costs that steer the path searches: the step and estimate between mesh nodes, the
 * estimate for fleeing a threat and the estimate on a grid. Each works on squared or level
 * distances, so the expected values are written as a weight times a distance.
 */
#include "ai/SearchCosts.h"

#include <gtest/gtest.h>

namespace
{

AIMeshNode nodeAt(float x, float z, uint16_t surface = 0, float costFactor = 1.0f)
{
    AIMeshNode node;
    node.centre = {x, 7.0f, z};
    node.surface = surface;
    node.costFactor = costFactor;
    return node;
}

TEST(SearchCosts, WeighMeshStepsAndEstimatesBySurface)
{
    // Centres 3 and 4 apart in x and z: squared distance 25, whatever the heights.
    const struct
    {
        uint16_t surface;
        float step;
        float estimate;
    } cases[] = {
        {0, 15.0f * 25, 3.0f * 25},
        {AIM_SURFACE_NEAR_ESCAPE | AIM_SURFACE_KERB, 15.0f * 25, 3.0f * 25},
        {AIM_SURFACE_ROAD, 25.0f, 25.0f},
        {AIM_SURFACE_ROAD | AIM_SURFACE_ROAD_CLASS_3, 0.9f * 25, 0.95f * 25},
        {AIM_SURFACE_ROAD | AIM_SURFACE_ROAD_CLASS_4, 0.8f * 25, 0.9f * 25},
        {AIM_SURFACE_ROAD | AIM_SURFACE_ROAD_CLASS_5, 0.6f * 25, 0.8f * 25},
        {33, 0.6f * 25, 0.8f * 25},    // class 5 wins over class 4 and 3
        {0x38, 15.0f * 25, 3.0f * 25}, // road classes count only on a road
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.surface);
        // This node stays the same in every case, so the weight comes from the other one: entering
        // surface 0 costs 15 * 25 = 375 and is estimated at 75.
        const AIMeshNode from = nodeAt(1.0f, 2.0f, 1);
        const AIMeshNode to = nodeAt(4.0f, 6.0f, c.surface);
        EXPECT_FLOAT_EQ(meshStepCost(from, to), c.step);
        EXPECT_FLOAT_EQ(meshHeuristic(to, from), c.estimate);
    }
    // Surface 1 weighs like a plain road, and the cost factor doubles 25 to 50.
    EXPECT_FLOAT_EQ(meshHeuristic(nodeAt(4.0f, 6.0f, 1, 2.0f), nodeAt(1.0f, 2.0f)), 50.0f);
}

TEST(SearchCosts, EscapeEstimatesFallWithDistance)
{
    const AIMeshNode threat = nodeAt(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(escapeHeuristic(nodeAt(0.0f, 0.0f), threat), 16777216.0f / 25);
    // 30 and 40 give a squared distance of 2500, taken off before the factor 2 applies.
    EXPECT_FLOAT_EQ(escapeHeuristic(nodeAt(30.0f, 40.0f, 0, 2.0f), threat),
                    (16777216.0f - 2500.0f) * 2.0f / 25);
}

TEST(SearchCosts, GridEstimateIsTheOctileDistance)
{
    const struct
    {
        int32_t x, z, goalX, goalZ;
        // The shorter axis is covered diagonally and the rest straight: the last case spans 32 by
        // 48, so 1.414 * 32 + 16.
        float estimate;
    } cases[] = {{0, 0, 0, 0, 0.0f},
                 {0, 0, 48, 0, 48.0f},
                 {16, 16, 0, 0, 1.414f * 16},
                 {32, -16, 0, 32, 1.414f * 32 + 16}};
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(gridHeuristic(c.x, c.z, c.goalX, c.goalZ), c.estimate);
    }
}

} // namespace
