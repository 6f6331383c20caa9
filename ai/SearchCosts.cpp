/*
 * Weighs squared x-z distances for the mesh searches and measures octile distance for the grid
 * search. The step cost and the goal estimate share the distance and the surface lookup but read
 * separate weight tables, so a change to one table leaves the other as it was.
 */
#include "ai/SearchCosts.h"

#include <algorithm>
#include <cstdlib>

namespace
{

constexpr float ESCAPE_REACH = 16777216.0f; // squared distance beyond any escape goal

float squaredDistance(const AIMeshNode& a, const AIMeshNode& b)
{
    const float dx = b.centre.x - a.centre.x;
    const float dz = b.centre.z - a.centre.z;
    return dx * dx + dz * dz;
}

// Weights by road class, best first: {off road, class 5, class 4, class 3, plain road}.
float surfaceWeight(uint16_t surface, const float (&weights)[5])
{
    // Class bits count only together with the road bit; of several class bits the highest class
    // wins.
    if ((surface & AIM_SURFACE_ROAD) == 0)
    {
        return weights[0];
    }
    if (surface & AIM_SURFACE_ROAD_CLASS_5)
    {
        return weights[1];
    }
    if (surface & AIM_SURFACE_ROAD_CLASS_4)
    {
        return weights[2];
    }
    if (surface & AIM_SURFACE_ROAD_CLASS_3)
    {
        return weights[3];
    }
    return weights[4];
}

// A squared distance of 100 costs 1500 into an off-road node and 60 into a class 5 road node.
constexpr float STEP_WEIGHTS[5] = {15.0f, 0.6f, 0.8f, 0.9f, 1.0f};
constexpr float HEURISTIC_WEIGHTS[5] = {3.0f, 0.8f, 0.9f, 0.95f, 1.0f};

} // namespace

float meshStepCost(const AIMeshNode& from, const AIMeshNode& to)
{
    return squaredDistance(from, to) * surfaceWeight(to.surface, STEP_WEIGHTS);
}

float meshHeuristic(const AIMeshNode& node, const AIMeshNode& goal)
{
    return squaredDistance(node, goal) * surfaceWeight(node.surface, HEURISTIC_WEIGHTS) *
           node.costFactor;
}

float escapeHeuristic(const AIMeshNode& node, const AIMeshNode& threat)
{
    return (ESCAPE_REACH - squaredDistance(node, threat)) * node.costFactor / 25.0f;
}

float gridHeuristic(int32_t x, int32_t z, int32_t goalX, int32_t goalZ)
{
    // For offsets 5 and 2, low is 2: two diagonal steps and three straight ones, 1.414 * 2 + 3 =
    // 5.828.
    const int32_t dx = std::abs(goalX - x);
    const int32_t dz = std::abs(goalZ - z);
    const int32_t low = std::min(dx, dz);
    return 1.414f * static_cast<float>(low) + static_cast<float>(std::max(dx, dz) - low);
}
