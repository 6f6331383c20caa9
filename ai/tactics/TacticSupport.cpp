/*
 * Small steps shared by the tactics that plan and drive mesh paths, working mostly on the actor's
 * CPathFollower. A search step ends in afterSearchStep, which keeps or frees the global gate, and
 * while no path is ready waitingRule lets the actor creep on. The planned path itself is closed by
 * a small box around the goal.
 */
#include "ai/tactics/TacticSupport.h"

#include "ai/AIObjectTests.h"
#include "ai/CAIMesh.h"
#include "ai/CVehicleAI.h"
#include "ai/SearchGate.h"
#include "core/CEntity.h"
#include "objects/CActor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr float GOAL_BOX_HALF = 0.1f;
constexpr float NEAR_TARGET_SQUARED = 8100.0f; // 90 units
} // namespace

bool validNode(int32_t node)
{
    return gAIMesh != nullptr && node >= 0 && node < static_cast<int32_t>(gAIMesh->nodes.size());
}

void driveForward(CActor& actor) { setDriveDirection(actor, 1.0f); }

void resetSearchProgress(CPathFollower& follower)
{
    follower.expansionTotal = 0;
    follower.openSetRoot = nullptr;
    follower.nodeSetRoot = nullptr;
}

void appendGoalBox(CPathFollower& follower, const CVector3& goal)
{
    if (follower.waypointCount < 0 || follower.waypointCount >= CPathFollower::MAX_WAYPOINTS)
    {
        return;
    }
    // A goal at x 10, z 20 gives the box 9.9, 19.9 to 10.1, 20.1; its height plays no part.
    follower.portals[follower.waypointCount++] = {goal.x - GOAL_BOX_HALF, goal.z - GOAL_BOX_HALF,
                                                  goal.x + GOAL_BOX_HALF, goal.z + GOAL_BOX_HALF};
}

AIRoute& ownRoute(CPathFollower& follower)
{
    AIRoute& own = follower.route;
    own.pointCount = std::max(own.pointCount, 1);
    own.points.resize(static_cast<size_t>(own.pointCount));
    // Added nodes start at -1, which validNode rejects, so an unplaced point cannot pass for node
    // 0.
    own.nodes.resize(static_cast<size_t>(own.pointCount), -1);
    return own;
}

bool wobbleNearTarget(CPathFollower& follower, const CVector3& position, const CEntity* target)
{
    if (target == nullptr)
    {
        return false;
    }
    if (follower.wobbleTime < aiGameSeconds())
    {
        // rand() % 4 gives 0 to 3, so a side holds for 2, 3, 4 or 5 seconds.
        follower.wobbleTime = aiGameSeconds() + 2.0f + static_cast<float>(std::rand() % 4);
        follower.wobbleSide = follower.wobbleSide != 0 ? 0 : 1;
    }
    const CVector3 t = target->transform.row(3);
    const float dx = t.x - position.x;
    const float dz = t.z - position.z;
    return dx * dx + dz * dz < NEAR_TARGET_SQUARED;
}

void afterSearchStep(CActor& actor, const CPathFollower& follower)
{
    // Status 1 means the search goes on; any other status frees the gate for the next actor.
    gSearchOwner = follower.searchStatus == 1 ? &actor : nullptr;
    gSearchRan = true;
}

void waitingRule(CActor& actor, CVehicleAI& ai, float creep)
{
    CPathFollower& follower = *ai.pathFollower;
    if (follower.searchStatus == 0)
    {
        follower.pathDone = 0;
        return;
    }
    ai.setSpeed(actor, creep * actor.getRangeFactor());
    ai.steerStraight(actor);
}

void pedestrianThrottle(CActor& actor, CVehicleAI& ai, float s)
{
    if (s > 0.8f)
    {
        ai.fullReverseThrottle(actor);
    }
    else if (s > 0.4f || ai.pathFollower->cruiseSpeed < 5.0f)
    {
        ai.halfThrottle(actor);
    }
    else
    {
        ai.easeThrottleUp(actor);
    }
}

float headingTo(const CVector3& a, const CVector3& b) { return std::atan2(b.x - a.x, b.z - a.z); }
