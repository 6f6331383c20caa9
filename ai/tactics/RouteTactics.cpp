/*
 * Plans a way along an assigned route and drives the actor over it. Enter hooks load the route
 * into the path follower, runRouteSearch plans toward the present route point on the AI mesh or
 * the terrain grid, and the follow hooks steer along the resulting portals or waypoints. The hooks
 * and guards talk through the follower's fields: searchStatus 0 means the search is finished,
 * while waypointReached, pathDone and routeDone end a stretch. Searching is shared between actors,
 * so each step first has to pass searchGateOpen. planMode records where the plan was made: 0
 * undecided, 1 mesh, 2 grid.
 */
#include "ai/tactics/RouteTactics.h"

#include "ai/AIObjectTests.h"
#include "ai/CAIMesh.h"
#include "ai/CVehicleAI.h"
#include "ai/GridPathSearch.h"
#include "ai/SearchGate.h"
#include "ai/SearchPool.h"
#include "ai/tactics/TacticSupport.h"
#include "objects/CActor.h"
#include "vehicles/CCar.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float ROUTE_CREEP = 0.25f; // of the range-factor speed, while planning

// The assigned route becomes the current one, from its first point, driven forward.
void startAssignedRoute(CActor& actor, CVehicleAI& ai, int32_t searchStatus)
{
    CPathFollower& follower = *ai.pathFollower;
    // Both pointers now name the same route object, nothing is copied. routeSearchOver and
    // exactPathOver compare them, so assigning another route later is what makes those guards
    // hold.
    follower.currentRoute = follower.assignedRoute;
    follower.routeIndex = 0;
    // Without an assigned route the count is 0 and the rest of the state is still reset.
    follower.routeCount = follower.currentRoute != nullptr ? follower.currentRoute->pointCount : 0;
    follower.waypointIndex = 0;
    follower.searchStatus = searchStatus;
    follower.routeDone = 0;
    ai.setControl(AI_EBRAKE_SLOT, 0.0f);
    driveForward(actor);
}

// A car whose engine is off starts it; a damaged engine may refuse.
void startEngine(CActor& actor)
{
    if (actor.isKindOf(CCar::TAG))
    {
        static_cast<CCar&>(actor).engine.startIfStopped(false);
    }
}

float horizontalDistance(const CActor& actor, const CEntity& target)
{
    const CVector3 a = actor.transform.row(3);
    const CVector3 b = target.transform.row(3);
    return std::hypot(b.x - a.x, b.z - a.z);
}

// Off-mesh waypoint driving with the lane change near the target; the turn limits of the far
// and the near case differ between racing and evading.
void driveWaypointLanes(CActor& actor, CEntity* target, float farLimit, float nearLimit)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr)
    {
        return;
    }
    CPathFollower& follower = *ai->pathFollower;
    const CVector3 position = actor.transform.row(3);
    follower.advanceWaypoints(position, false);
    // Asked after advanceWaypoints, so the follower has already moved past the waypoints it is
    // done with. Near the target the look-ahead doubles from 11 to 22.
    const bool near = wobbleNearTarget(follower, position, target);
    const bool keepRight = near && follower.wobbleSide != 0;
    ai->steerToHeading(actor, follower.waypointHeading(position, keepRight, near ? 22.0f : 11.0f));
    if (isPedestrianObject(actor))
    {
        ai->setSpeed(actor, follower.cruiseSpeed);
        return;
    }
    // The steering was set just above, so the speed answers to this frame's turn. When racing, a
    // steering of 0.55 slows the actor far from the target (limit 0.5) but not near it (limit
    // 0.6).
    const float limit = near ? nearLimit : farLimit;
    ai->setSpeed(actor,
                 std::fabs(ai->steering()) > limit ? actor.getRangeFactor() : follower.cruiseSpeed);
}

void searchTowardRoutePoint(CActor& actor, CVehicleAI& ai)
{
    CPathFollower& follower = *ai.pathFollower;
    follower.searchMark = -10.0f;
    const AIRoute* route = follower.assignedRoute;
    const int32_t index = follower.routeIndex;
    // The index is checked against both arrays before nodes is read; the order of the tests
    // matters, as the last one would otherwise read out of range.
    const bool pointValid =
        route != nullptr && index >= 0 && static_cast<size_t>(index) < route->nodes.size() &&
        static_cast<size_t>(index) < route->points.size() && validNode(route->nodes[index]);
    if (searchGateOpen(actor) && validNode(actor.aiMeshNode) && pointValid)
    {
        follower.waypointReached = 0;
        follower.planMode = 1;
        follower.searchStatus =
            gAIMesh->searchPath(follower, actor.aiMeshNode, route->nodes[index]);
        // The search ends at a mesh node; the goal box adds the route's own point to that plan
        // before afterSearchStep looks at the follower.
        appendGoalBox(follower, route->points[static_cast<size_t>(index)]);
        afterSearchStep(actor, follower);
    }
    else
    {
        // Reached when another actor holds the gate, but also when the actor's node or the route
        // point is not valid. While no actor owns the search, this flag closes the gate.
        gSearchRefused = true;
    }
    waitingRule(actor, ai, ROUTE_CREEP);
}

// The throttle of a follow tactic: slow for sharp steering, else the cruise speed.
void followSpeed(CActor& actor, CVehicleAI& ai, float sharpTurn)
{
    const float s = std::fabs(ai.steering());
    if (!isPedestrianObject(actor))
    {
        ai.setSpeed(actor, s > sharpTurn ? actor.getRangeFactor() : ai.pathFollower->cruiseSpeed);
        return;
    }
    pedestrianThrottle(actor, ai, s);
}

// One frame of driving along the mesh portals; near a target the lane wobbles between 0 and 1.
void followMeshPath(CActor& actor, CEntity* target, CVehicleAI& ai)
{
    CPathFollower& follower = *ai.pathFollower;
    const CVector3 position = actor.transform.row(3);
    // wobbleNearTarget comes first in the test, so it is called for pedestrians too; only its
    // answer is dropped for them. They stay in lane 1 with a look-ahead of 3.
    const bool near = wobbleNearTarget(follower, position, target) && !isPedestrianObject(actor);
    const int lane = near && follower.wobbleSide != 0 ? 0 : 1;
    const float lookAhead = near ? 22.0f : (isPedestrianObject(actor) ? 3.0f : 11.0f);
    // The portals are advanced and then steered by with the same lane, so both steps agree on the
    // line being driven.
    follower.advancePortals(position, lane);
    ai.steerToHeading(actor, follower.portalHeading(position, lane, lookAhead));
    followSpeed(actor, ai, near ? 0.6f : 0.4f);
}
} // namespace

// An owner keeps its access even after a refusal, so a search spread over several frames can go
// on; without an owner the gate is open until someone is refused.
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
    // 0 matches neither surface, so the first frame of runRouteSearch plans straight away without
    // a restart.
    ai->pathFollower->planMode = 0;
    startEngine(actor);
}

void enterRaceSearch(CActor& actor, CEntity* target)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr)
    {
        return;
    }
    // Read before enterRouteSearch, which clears routeDone. A finished route is begun again at
    // point 0; an unfinished one is resumed near the actor.
    const bool wasDone = ai->pathFollower->routeDone != 0;
    enterRouteSearch(actor, target);
    if (!wasDone)
    {
        resumeRouteAhead(actor);
    }
}

void enterTooFarSearch(CActor& actor, CEntity* target)
{
    enterPathToTarget(actor, target);
    if (CVehicleAI* ai = vehicleAIOf(actor))
    {
        ai->pathFollower->cruiseSpeed = 25.0f;
    }
}

// Picks the route point to go on from and stores it in routeIndex. It works on currentRoute, so
// the assigned route must have been started first. With no route or no points, routeIndex stays as
// it is.
void resumeRouteAhead(CActor& actor)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    const AIRoute* route = ai != nullptr ? ai->pathFollower->currentRoute : nullptr;
    if (route == nullptr)
    {
        return;
    }
    // The smaller of the two counts keeps the loops inside the array even if pointCount is larger
    // than the points held.
    const int count = std::min(route->pointCount, static_cast<int32_t>(route->points.size()));
    if (count <= 0)
    {
        return;
    }
    const CVector3 p = actor.transform.row(3);
    int nearest = 0;
    float best = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float d = std::hypot(route->points[i].x - p.x, route->points[i].z - p.z);
        // The strict comparison lets the earlier of two equally near points win.
        if (i == 0 || d < best)
        {
            nearest = i;
            best = d;
        }
    }
    int at = nearest;
    // Walks on from the nearest point until cosToPoint gives -0.1 or less, wrapping from the last
    // point to the first. With 4 points and nearest 3 the order is 3, 0, 1, 2; a full lap without
    // a match ends on the nearest point again.
    do
    {
        const CVector3& a = route->points[at];
        const CVector3& b = route->points[(at + 1) % count];
        if (cosToPoint(a.x, a.z, b.x, b.z, p.x, p.z) <= -0.1f)
        {
            break;
        }
        at = (at + 1) % count;
    } while (at != nearest);
    ai->pathFollower->routeIndex = at;
}

// Leaves the route and search state alone, since it drives the plan that the search has just left
// in the follower.
void enterPathFollow(CActor& actor, CEntity*)
{
    if (CVehicleAI* ai = vehicleAIOf(actor))
    {
        ai->setControl(AI_EBRAKE_SLOT, 0.0f);
        driveForward(actor);
    }
}

// Builds a route of its own from the target's position and mesh node at this moment. A target that
// moves on is not tracked until the hook runs again. Without a target the former route stays.
void enterPathToTarget(CActor& actor, CEntity* target)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr || target == nullptr)
    {
        return;
    }
    CPathFollower& follower = *ai->pathFollower;
    AIRoute& own = ownRoute(follower);
    own.points[0] = target->transform.row(3);
    own.nodes[0] = target->aiMeshNode;
    follower.assignedRoute = &own;
    follower.currentRoute = &own;
    follower.searchStatus = 2;
    follower.routeIndex = 0;
    follower.routeCount = own.pointCount;
    follower.waypointIndex = 0;
    driveForward(actor);
}

void enterExactPath(CActor& actor, CEntity*)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr)
    {
        return;
    }
    // Status 0 makes searchFinished hold at once, as the route's points are driven directly and no
    // plan is needed.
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
    // True only when the plan was made on the other surface: a mesh plan (1) whose actor now has
    // node -1, or a grid plan (2) whose actor is back on the mesh.
    if (follower.planMode == (offMesh ? 1 : 2))
    {
        enterRouteSearch(actor, nullptr);
        resetSearchPool();
        resetSearchProgress(follower);
        // Written last because enterRouteSearch sets planMode to 0.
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
    // Runs whether or not the search step was allowed, so an actor refused by the gate is handled
    // as waiting too.
    waitingRule(actor, *ai, ROUTE_CREEP);
}

void runPathFollow(CActor& actor, CEntity* target)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr)
    {
        return;
    }
    // Decided anew each frame, so an actor that leaves the mesh goes over from portals to
    // waypoints at once.
    if (actor.aiMeshNode != -1)
    {
        followMeshPath(actor, target, *ai);
        return;
    }
    CPathFollower& follower = *ai->pathFollower;
    const CVector3 position = actor.transform.row(3);
    const bool pedestrian = isPedestrianObject(actor);
    follower.advanceWaypoints(position, pedestrian);
    ai->steerToHeading(actor, follower.waypointHeading(position, false, pedestrian ? 3.0f : 11.0f));
    followSpeed(actor, *ai, 0.45f);
}

void runExactPath(CActor& actor, CEntity*)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    // Once the path or the route is done, the controls are left as the last frame set them.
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

// On the mesh a route whose first node is not valid ends the search at once; off the mesh the
// nodes are not looked at. Otherwise it ends when the route is done or another one has been
// assigned.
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
    // Any one of the three ends the stretch. An empty plan, with a waypointCount of 0, is over
    // immediately.
    return !(follower.pathDone == 0 && follower.waypointReached == 0 &&
             follower.waypointIndex < follower.waypointCount);
}

// Reaching the end of the route does not make this true, only a newly assigned route does; until
// then runExactPath does nothing.
bool exactPathOver(CActor& actor, CEntity*)
{
    const CVehicleAI* ai = vehicleAIOf(actor);
    return ai == nullptr || ai->pathFollower->currentRoute != ai->pathFollower->assignedRoute;
}

bool never(CActor&, CEntity*) { return false; }

void runRace(CActor& actor, CEntity* target) { driveWaypointLanes(actor, target, 0.5f, 0.6f); }

// Evading slows for gentler turns than racing: far from the target a steering of 0.45 already
// gives up the cruise speed here, but not in runRace.
void runEvade(CActor& actor, CEntity* target) { driveWaypointLanes(actor, target, 0.4f, 0.6f); }

bool targetTooFar(CActor& actor, CEntity* target)
{
    if (target == nullptr)
    {
        return false;
    }
    const float d = horizontalDistance(actor, *target);
    if (actor.aiMeshNode != -1)
    {
        return d > 90.0f;
    }
    if (!target->isKindOf(typeTag("VHCL")))
    {
        return d > 200.0f;
    }
    const float dy = target->transform.row(3).y - actor.transform.row(3).y;
    return std::fabs(dy) > 30.0f || d > 180.0f;
}

// Off the mesh a target outside the "VHCL" kind has a gap between the two tests: at 190 units it
// is neither too far (over 200) nor near enough (up to 180), so small movements do not flip the
// answer. A missing target counts as near enough and not as too far.
bool targetNearEnough(CActor& actor, CEntity* target)
{
    if (target == nullptr)
    {
        return true;
    }
    return horizontalDistance(actor, *target) <= (actor.aiMeshNode != -1 ? 90.0f : 180.0f);
}
