#include "ai/tactics/RouteTactics.h"

#include "ai/AIObjectTests.h"
#include "ai/CAIMesh.h"
#include "ai/CVehicleAI.h"
#include "ai/GridPathSearch.h"
#include "ai/SearchGate.h"
#include "ai/SearchPool.h"
#include "objects/CActor.h"

#include <cmath>
#include <cstdlib>

namespace
{
constexpr float GOAL_BOX_HALF = 0.1f;
constexpr float NEAR_TARGET_SQUARED = 8100.0f; // 90 units

bool validNode(int32_t node)
{
    return gAIMesh != nullptr && node >= 0 && node < static_cast<int32_t>(gAIMesh->nodes.size());
}

bool isPedestrian(const CActor& actor) { return actor.isKindOf(typeTag("PEDO")); }

// The assigned route becomes the current one, from its first point, driven forward.
void startAssignedRoute(CActor& actor, CVehicleAI& ai, int32_t searchStatus)
{
    CPathFollower& follower = *ai.pathFollower;
    follower.currentRoute = follower.assignedRoute;
    follower.routeIndex = 0;
    follower.routeCount = follower.currentRoute != nullptr ? follower.currentRoute->pointCount : 0;
    follower.waypointIndex = 0;
    follower.searchStatus = searchStatus;
    follower.routeDone = 0;
    ai.setControl(AI_EBRAKE_SLOT, 0.0f);
    setDriveDirection(actor, 1.0f);
}

void resetSearchProgress(CPathFollower& follower)
{
    follower.expansionTotal = 0;
    follower.openSetRoot = nullptr;
    follower.nodeSetRoot = nullptr;
}

// The last portal becomes a 0.2-unit square around the goal point.
void appendGoalBox(CPathFollower& follower, const CVector3& goal)
{
    if (follower.waypointCount < 0 || follower.waypointCount >= CPathFollower::MAX_WAYPOINTS)
    {
        return;
    }
    follower.portals[follower.waypointCount++] = {goal.x - GOAL_BOX_HALF, goal.z - GOAL_BOX_HALF,
                                                  goal.x + GOAL_BOX_HALF, goal.z + GOAL_BOX_HALF};
}

void afterSearchStep(CActor& actor, const CPathFollower& follower)
{
    gSearchOwner = follower.searchStatus == 1 ? &actor : nullptr;
    gSearchRan = true;
}

// While no path is ready the actor creeps straight on.
void waitingRule(CActor& actor, CVehicleAI& ai)
{
    CPathFollower& follower = *ai.pathFollower;
    if (follower.searchStatus == 0)
    {
        follower.pathDone = 0;
        return;
    }
    ai.setSpeed(actor, 0.25f * actor.getRangeFactor());
    ai.steerStraight(actor);
}

void searchTowardRoutePoint(CActor& actor, CVehicleAI& ai)
{
    CPathFollower& follower = *ai.pathFollower;
    follower.searchMark = -10.0f;
    const AIRoute* route = follower.assignedRoute;
    const int32_t index = follower.routeIndex;
    const bool pointValid =
        route != nullptr && index >= 0 && static_cast<size_t>(index) < route->nodes.size() &&
        static_cast<size_t>(index) < route->points.size() && validNode(route->nodes[index]);
    if (searchGateOpen(actor) && validNode(actor.aiMeshNode) && pointValid)
    {
        follower.waypointReached = 0;
        follower.planMode = 1;
        follower.searchStatus =
            gAIMesh->searchPath(follower, actor.aiMeshNode, route->nodes[index]);
        appendGoalBox(follower, route->points[static_cast<size_t>(index)]);
        afterSearchStep(actor, follower);
    }
    else
    {
        gSearchRefused = true;
    }
    waitingRule(actor, ai);
}

// The throttle of a follow tactic: slow for sharp steering, else the cruise speed.
void followSpeed(CActor& actor, CVehicleAI& ai, float sharpTurn)
{
    const float s = std::fabs(ai.steering());
    if (!isPedestrian(actor))
    {
        ai.setSpeed(actor, s > sharpTurn ? actor.getRangeFactor() : ai.pathFollower->cruiseSpeed);
        return;
    }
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

// One frame of driving along the mesh portals; near a target the lane wobbles between 0 and 1.
void followMeshPath(CActor& actor, CEntity* target, CVehicleAI& ai)
{
    CPathFollower& follower = *ai.pathFollower;
    const CVector3 position = actor.transform.row(3);
    int lane = 1;
    float lookAhead = isPedestrian(actor) ? 3.0f : 11.0f;
    bool near = false;
    if (target != nullptr)
    {
        if (follower.wobbleTime < aiGameSeconds())
        {
            follower.wobbleTime = aiGameSeconds() + 2.0f + static_cast<float>(std::rand() % 4);
            follower.wobbleSide = follower.wobbleSide != 0 ? 0 : 1;
        }
        const CVector3 t = target->transform.row(3);
        const float dx = t.x - position.x;
        const float dz = t.z - position.z;
        if (!isPedestrian(actor) && dx * dx + dz * dz < NEAR_TARGET_SQUARED)
        {
            near = true;
            lane = follower.wobbleSide != 0 ? 0 : 1;
            lookAhead = 22.0f;
        }
    }
    follower.advancePortals(position, lane);
    ai.steerToHeading(actor, follower.portalHeading(position, lane, lookAhead));
    followSpeed(actor, ai, near ? 0.6f : 0.4f);
}
} // namespace

bool searchGateOpen(const CActor& actor)
{
    return gSearchOwner != nullptr ? gSearchOwner == &actor : !gSearchRefused;
}

void enterRouteSearch(CActor& actor, CEntity*)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr)
    {
        return;
    }
    startAssignedRoute(actor, *ai, 2);
    ai->pathFollower->planMode = 0;
}

void enterPathFollow(CActor& actor, CEntity*)
{
    if (CVehicleAI* ai = vehicleAIOf(actor))
    {
        ai->setControl(AI_EBRAKE_SLOT, 0.0f);
        setDriveDirection(actor, 1.0f);
    }
}

void enterPathToTarget(CActor& actor, CEntity* target)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr || target == nullptr)
    {
        return;
    }
    CPathFollower& follower = *ai->pathFollower;
    AIRoute& own = follower.route;
    own.pointCount = std::max(own.pointCount, 1);
    own.points.resize(static_cast<size_t>(own.pointCount));
    own.nodes.resize(static_cast<size_t>(own.pointCount), -1);
    own.points[0] = target->transform.row(3);
    own.nodes[0] = target->aiMeshNode;
    follower.assignedRoute = &own;
    follower.currentRoute = &own;
    follower.searchStatus = 2;
    follower.routeIndex = 0;
    follower.routeCount = own.pointCount;
    follower.waypointIndex = 0;
    setDriveDirection(actor, 1.0f);
}

void enterExactPath(CActor& actor, CEntity*)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr)
    {
        return;
    }
    startAssignedRoute(actor, *ai, 0);
    ai->pathFollower->pathDone = 0;
}

// Plans on the AI mesh, or over the terrain grid while the actor stands off the mesh; a change
// between the two starts the route's plan again.
void runRouteSearch(CActor& actor, CEntity*)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr)
    {
        return;
    }
    CPathFollower& follower = *ai->pathFollower;
    const bool offMesh = actor.aiMeshNode == -1;
    if (follower.planMode == (offMesh ? 1 : 2))
    {
        enterRouteSearch(actor, nullptr);
        resetSearchPool();
        resetSearchProgress(follower);
        follower.planMode = offMesh ? 2 : 1;
    }
    if (!offMesh)
    {
        searchTowardRoutePoint(actor, *ai);
        return;
    }
    follower.searchMark = -10.0f;
    if (!searchGateOpen(actor))
    {
        gSearchRefused = true;
    }
    else
    {
        follower.waypointReached = 0;
        follower.planMode = 2;
        int expansions = 0;
        follower.searchStatus = searchGridPath(follower, actor.transform.row(3), expansions);
        afterSearchStep(actor, follower);
    }
    waitingRule(actor, *ai);
}

void runPathFollow(CActor& actor, CEntity* target)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr)
    {
        return;
    }
    if (actor.aiMeshNode != -1)
    {
        followMeshPath(actor, target, *ai);
        return;
    }
    CPathFollower& follower = *ai->pathFollower;
    const CVector3 position = actor.transform.row(3);
    const bool pedestrian = isPedestrian(actor);
    follower.advanceWaypoints(position, pedestrian);
    ai->steerToHeading(actor, follower.waypointHeading(position, false, pedestrian ? 3.0f : 11.0f));
    followSpeed(actor, *ai, 0.45f);
}

void runExactPath(CActor& actor, CEntity*)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr || ai->pathFollower->pathDone != 0 || ai->pathFollower->routeDone != 0)
    {
        return;
    }
    CPathFollower& follower = *ai->pathFollower;
    const CVector3 position = actor.transform.row(3);
    follower.advanceRoutePoint(position);
    ai->steerToHeading(actor, follower.routePointHeading(position, 0));
    followSpeed(actor, *ai, 0.45f);
}

bool searchFinished(CActor& actor, CEntity*)
{
    const CVehicleAI* ai = vehicleAIOf(actor);
    return ai != nullptr && ai->pathFollower->searchStatus == 0;
}

bool routeSearchOver(CActor& actor, CEntity*)
{
    const CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr)
    {
        return true;
    }
    const CPathFollower& follower = *ai->pathFollower;
    const AIRoute* route = follower.currentRoute;
    if (actor.aiMeshNode != -1 &&
        (route == nullptr || route->nodes.empty() || !validNode(route->nodes[0])))
    {
        return true;
    }
    return !(follower.routeDone == 0 && follower.currentRoute == follower.assignedRoute);
}

bool pathFollowOver(CActor& actor, CEntity*)
{
    const CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr)
    {
        return true;
    }
    const CPathFollower& follower = *ai->pathFollower;
    return !(follower.pathDone == 0 && follower.waypointReached == 0 &&
             follower.waypointIndex < follower.waypointCount);
}

bool exactPathOver(CActor& actor, CEntity*)
{
    const CVehicleAI* ai = vehicleAIOf(actor);
    return ai == nullptr || ai->pathFollower->currentRoute != ai->pathFollower->assignedRoute;
}

bool never(CActor&, CEntity*) { return false; }

void enterTooFarSearch(CActor& actor, CEntity* target)
{
    enterPathToTarget(actor, target);
    if (CVehicleAI* ai = vehicleAIOf(actor))
    {
        ai->pathFollower->cruiseSpeed = 25.0f;
    }
}

bool targetTooFar(CActor& actor, CEntity* target)
{
    if (target == nullptr)
    {
        return false;
    }
    const CVector3 p = actor.transform.row(3);
    const CVector3 t = target->transform.row(3);
    const float d = std::hypot(t.x - p.x, t.z - p.z);
    if (actor.aiMeshNode != -1)
    {
        return d > 90.0f;
    }
    if (!target->isKindOf(typeTag("VHCL")))
    {
        return d > 200.0f;
    }
    return std::fabs(t.y - p.y) > 30.0f || d > 180.0f;
}

bool targetNearEnough(CActor& actor, CEntity* target)
{
    if (target == nullptr)
    {
        return true; // nothing left to close in on
    }
    const CVector3 p = actor.transform.row(3);
    const CVector3 t = target->transform.row(3);
    return std::hypot(t.x - p.x, t.z - p.z) <= (actor.aiMeshNode != -1 ? 90.0f : 180.0f);
}
