#pragma once

#include "ai/CPathFollower.h"

#include <cstdint>
#include <vector>

// The AI routes of the game's mission world. Saves name a route by its place in the table.
class CRouteTable
{
  public:
    // Null for an index below 0 or not below the count.
    AIRoute* getRoute(int32_t index);
    // -1 for none or a route not in the table.
    int32_t indexOfRoute(const AIRoute* route) const;

    std::vector<AIRoute> routes;
};

// The current world's route table; the editor has none.
extern CRouteTable* gRouteTable;
