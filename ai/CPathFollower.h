#pragma once

#include <cstdint>

struct SearchNode;

// The edge to cross between two consecutive nodes of a mesh path, from (x0, z0) to (x1, z1).
struct Portal
{
    float x0 = 0.0f;
    float z0 = 0.0f;
    float x1 = 0.0f;
    float z1 = 0.0f;
};

// The path state of one AI controller: the result of its last path search and the saved state of
// an unfinished one.
class CPathFollower
{
  public:
    static constexpr int MAX_WAYPOINTS = 2000;

    int32_t expansionTotal = 0; // expansions of the search in progress
    int32_t waypointIndex = 0;  // current waypoint or portal
    int32_t waypointCount = 0;  // waypoints or portals of the current path
    Portal portals[MAX_WAYPOINTS];
    SearchNode* openSetRoot = nullptr; // sets of an unfinished search
    SearchNode* nodeSetRoot = nullptr;
};
