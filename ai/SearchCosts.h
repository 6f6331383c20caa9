#pragma once

#include "ai/AIMeshFile.h"

#include <cstdint>

// Costs and estimates of the path searches; distances are squared and in the x-z plane. Road
// nodes are cheap, the better road classes cheaper still, so paths keep to the roads.

// Cost of moving from one node's centre to the next, weighted by the target node's surface.
float meshStepCost(const AIMeshNode& from, const AIMeshNode& to);
// Estimate from a node to the goal node, weighted by the node's surface and cost factor.
float meshHeuristic(const AIMeshNode& node, const AIMeshNode& goal);
// Estimate of an escape: the farther from the threat, the smaller.
float escapeHeuristic(const AIMeshNode& node, const AIMeshNode& threat);
// Octile distance between grid points.
float gridHeuristic(int32_t x, int32_t z, int32_t goalX, int32_t goalZ);
