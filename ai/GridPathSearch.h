#pragma once

#include "ai/CPathFollower.h"
#include "core/CVector3.h"

// Plans from position over the 16-unit terrain grid (eight neighbours, road quadrants cheap,
// blocked ones dear) to within 16 units of the follower's current route point, laying stretches
// that run along a road as lane points of that road. At most 200 expansions a call: 1 while the
// search goes on from the sets it keeps in the follower, 0 once the waypoints are written (none
// when the point cannot be reached; toward the most promising point when the pool runs out).
// Adds the call's expansions to expansions.
int searchGridPath(CPathFollower& follower, const CVector3& position, int& expansions);
