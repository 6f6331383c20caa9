#include "ai/tactics/ChaseTactics.h"

#include "ai/AIObjectTests.h"
#include "ai/CAIMesh.h"
#include "ai/CVehicleAI.h"
#include "ai/SearchGate.h"
#include "ai/SearchPool.h"
#include "ai/tactics/FollowLeader.h"
#include "ai/tactics/RouteTactics.h"
#include "ai/tactics/TacticSupport.h"
#include "objects/CActor.h"
#include "terrain/CTerrain.h"
#include "terrain/SegmentHit.h"

#include <cmath>
#include <cstdlib>

namespace
{
constexpr float MESH_CREEP = 0.15f;          // of the range-factor speed, while planning
constexpr float REACHED_SQUARED = 324.0f;    // 18 units: the attack got there
constexpr float ESCAPED_SQUARED = 4900.0f;   // 70 units: far enough to attack again
constexpr float FORMATION_EYE_HEIGHT = 2.0f; // the mesh formation point's height above
constexpr float RUSH_SPEED = 1000.0f;        // as fast as the actor goes
constexpr float PATH_SPEED = 50.0f;

float distanceSquared(const CVector3& a, const CVector3& b)
{
    const CVector3 d = vectorSubtract(a, b);
    return d.dot(d);
}

// The formation point on the mesh: 2 units above the leader's height, and the squared length of
// the formation offset.
CVector3 meshFormationPoint(const CEntity& leader, const AIFollowSpec& spec, float& offsetSquared)
{
    const CVector3 position = leader.transform.row(3);
    CVector3 g = formationPoint(leader, spec);
    const CVector3 offset = vectorSubtract(g, position);
    offsetSquared = offset.dot(offset);
    g.y = position.y + FORMATION_EYE_HEIGHT;
    return g;
}

int32_t meshNodeAt(const CVector3& point)
{
    return gAIMesh != nullptr ? gAIMesh->findNodeByCell(point.x, point.z) : -1;
}

// The path of a mesh search toward point ends in the goal box at it, and the follower's own
// route, pointing there, is the one driven.
void setMeshGoal(CPathFollower& follower, const CVector3& point)
{
    appendGoalBox(follower, point);
    AIRoute& own = ownRoute(follower);
    own.points[0].x = point.x;
    own.points[0].z = point.z;
    follower.currentRoute = &own;
    follower.routeIndex = 0;
}

// One gated mesh search from the actor's node to the goal node, ending at point.
void searchMeshToward(CActor& actor, CPathFollower& follower, int32_t goal, const CVector3& point)
{
    follower.waypointReached = 0;
    follower.searchStatus = gAIMesh->searchPath(follower, actor.aiMeshNode, goal);
    setMeshGoal(follower, point);
    afterSearchStep(actor, follower);
}

// One gated escape search away from the threat node; the route points at the centre of the
// portal the search wrote past the counted ones.
void searchMeshEscape(CActor& actor, CPathFollower& follower, int32_t threat)
{
    follower.waypointReached = 0;
    follower.searchStatus = gAIMesh->searchEscape(follower, actor.aiMeshNode, threat);
    AIRoute& own = ownRoute(follower);
    const int32_t last = follower.waypointCount;
    if (last >= 0 && last < CPathFollower::MAX_WAYPOINTS)
    {
        const Portal& portal = follower.portals[last];
        own.points[0].x = 0.5f * (portal.x0 + portal.x1);
        own.points[0].z = 0.5f * (portal.z0 + portal.z1);
    }
    follower.currentRoute = &own;
    follower.routeIndex = 0;
    afterSearchStep(actor, follower);
}

// A follow search toward a goal of the given kind; a change of kind starts the search afresh.
void searchFollowGoal(
    CActor& actor, CVehicleAI& ai, int32_t kind, int32_t goal, const CVector3& point)
{
    CPathFollower& follower = *ai.pathFollower;
    follower.searchMark = -10.0f;
    if (!searchGateOpen(actor) || !validNode(goal) || !validNode(actor.aiMeshNode))
    {
        gSearchRefused = true;
        return;
    }
    if (ai.meshGoalKind != kind)
    {
        restartMeshSearch(actor);
    }
    ai.meshGoalKind = kind;
    searchMeshToward(actor, follower, goal, point);
}
// A follow handler is over once its path is done (the mark is taken) or nothing is followed;
// else g is the formation point.
bool followPathOver(CActor& actor, CEntity* leader, CVector3& g)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr || leader == nullptr)
    {
        return true;
    }
    if (ai->pathFollower->routeDone != 0)
    {
        ai->pathFollower->routeDone = 0;
        return true;
    }
    float offsetSquared = 0.0f;
    g = meshFormationPoint(*leader, ai->followSpec, offsetSquared);
    return false;
}

// The planners start with a timer, the target chosen and a search pending.
void enterMeshPlanner(CActor& actor, CEntity* target)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr)
    {
        return;
    }
    ai->tacticMemory.timeUpAt = aiGameSeconds() + 14.0f + static_cast<float>(std::rand() % 4);
    ai->setTarget(target);
    ai->pathFollower->searchStatus = 2;
    ai->pathFollower->routeDone = 0;
    driveForward(actor);
    ai->setControl(AI_EBRAKE_SLOT, 0.0f);
    ai->chaseState = 0;
}
} // namespace

bool hasClearLine(CActor& actor, const CVector3& point)
{
    if (gTerrain == nullptr)
    {
        return true;
    }
    SegmentHit hit;
    hit.ignoreObject = &actor;
    hit.t = 1.0f;
    return !gTerrain->intersectSegment(actor.transform.row(3), point, &hit, SEGMENT_FULL);
}

void restartMeshSearch(CActor& actor)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr)
    {
        return;
    }
    CPathFollower& follower = *ai->pathFollower;
    follower.searchStatus = 2;
    follower.routeDone = 0;
    resetSearchProgress(follower);
    if (gSearchOwner == &actor)
    {
        // Only the gate's owner has records in the pool; nobody else could search till it let go.
        resetSearchPool();
        gSearchOwner = nullptr;
    }
}

void enterMeshChase(CActor& actor, CEntity* target) { enterMeshPlanner(actor, target); }

void enterMeshFollow(CActor& actor, CEntity* target) { enterMeshPlanner(actor, target); }

void enterMeshHandler(CActor& actor, CEntity*)
{
    if (CVehicleAI* ai = vehicleAIOf(actor))
    {
        ai->setControl(AI_EBRAKE_SLOT, 0.0f);
        ai->chaseState = 0;
        driveForward(actor);
    }
}

void runMeshChase(CActor& actor, CEntity* target)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr)
    {
        return;
    }
    CPathFollower& follower = *ai->pathFollower;
    follower.searchMark = -10.0f;
    const bool targetOnMesh = target != nullptr && validNode(target->aiMeshNode);
    if (!targetOnMesh || !searchGateOpen(actor))
    {
        gSearchRefused = true;
    }
    else if (ai->evading == 0 && hasLineOfSight(actor, *target))
    {
        // In sight: the attack handler rushes it. The path is the goal box at the target alone,
        // so that an old path that is over (or a waypoint a reverse skipped) does not end the
        // attack before it can reach the target.
        follower.waypointReached = 0;
        follower.waypointIndex = 0;
        follower.waypointCount = 0;
        setMeshGoal(follower, target->transform.row(3));
        follower.searchStatus = 0;
        ai->chaseState = 1;
    }
    else if (!validNode(actor.aiMeshNode))
    {
        gSearchRefused = true;
    }
    else if (ai->evading == 0)
    {
        searchMeshToward(actor, follower, target->aiMeshNode, target->transform.row(3));
    }
    else
    {
        searchMeshEscape(actor, follower, target->aiMeshNode);
    }
    if (follower.searchStatus == 0)
    {
        follower.routeDone = 0;
    }
    waitingRule(actor, *ai, MESH_CREEP);
}

void runMeshAttack(CActor& actor, CEntity* target)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr)
    {
        return;
    }
    if (target != nullptr && hasLineOfSight(actor, *target))
    {
        ai->setSpeed(actor, RUSH_SPEED);
        ai->steerToHeading(actor, headingTo(actor.transform.row(3), target->transform.row(3)));
        ai->chaseState = 1;
    }
    else if (ai->chaseState == 2)
    {
        runMeshWaypoints(actor, target);
    }
    else
    {
        ai->chaseState = 2; // out of sight: drive the path from the next frame on
    }
}

// Portal driving: far from the target along the lane at 0.7 of each portal, near it through the
// portal centres with a longer look-ahead.
void runMeshWaypoints(CActor& actor, CEntity* target)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr)
    {
        return;
    }
    CPathFollower& follower = *ai->pathFollower;
    const CVector3 position = actor.transform.row(3);
    const bool pedestrian = isPedestrianObject(actor);
    const bool near = wobbleNearTarget(follower, position, target) && !pedestrian;
    const int lane = near ? 2 : 1;
    const float lookAhead = near ? 22.0f : (pedestrian ? 3.0f : 11.0f);
    follower.advancePortals(position, lane);
    ai->steerToHeading(actor, follower.portalHeading(position, lane, lookAhead));
    const float s = std::fabs(ai->steering());
    if (pedestrian)
    {
        pedestrianThrottle(actor, *ai, s);
        return;
    }
    ai->setSpeed(actor, s > (near ? 0.6f : 0.4f) ? actor.getRangeFactor() : PATH_SPEED);
}

void runMeshFollow(CActor& actor, CEntity* leader)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr || leader == nullptr)
    {
        return;
    }
    CPathFollower& follower = *ai->pathFollower;
    float offsetSquared = 0.0f;
    const CVector3 g = meshFormationPoint(*leader, ai->followSpec, offsetSquared);
    if (hasClearLine(actor, g))
    {
        if (follower.searchStatus == 1)
        {
            restartMeshSearch(actor);
        }
        runFollowLeader(actor, leader);
        return;
    }
    const int32_t node = meshNodeAt(g);
    if (node >= 0)
    {
        searchFollowGoal(actor, *ai, 2, node, g);
        waitingRule(actor, *ai, MESH_CREEP);
        return;
    }
    const CVector3 position = actor.transform.row(3);
    const CVector3 leaderPosition = leader->transform.row(3);
    const float dx = leaderPosition.x - position.x;
    const float dz = leaderPosition.z - position.z;
    // The stop and the chase by sight keep their own commands while a search is pending; only
    // the search branch waits by creeping.
    if (dx * dx + dz * dz < offsetSquared)
    {
        ai->setSpeed(actor, 0.0f); // already nearer than its place in the formation
        ai->steerStraight(actor);
    }
    else if (hasLineOfSight(actor, *leader))
    {
        ai->setSpeed(actor, actor.getRangeFactor());
        ai->steerToHeading(actor, headingTo(position, leaderPosition));
    }
    else
    {
        searchFollowGoal(actor, *ai, 1, leader->aiMeshNode, leaderPosition);
        waitingRule(actor, *ai, MESH_CREEP);
    }
}

bool isOnAIMesh(CActor& actor, CEntity*) { return actor.aiMeshNode != -1; }

bool isOffAIMesh(CActor& actor, CEntity*) { return actor.aiMeshNode == -1; }

bool meshSearchReadyToAttack(CActor& actor, CEntity*)
{
    const CVehicleAI* ai = vehicleAIOf(actor);
    return ai != nullptr && ai->pathFollower->searchStatus == 0 && ai->evading == 0;
}

bool meshSearchReadyToEvade(CActor& actor, CEntity*)
{
    const CVehicleAI* ai = vehicleAIOf(actor);
    return ai != nullptr && ai->pathFollower->searchStatus == 0 && ai->evading != 0;
}

bool minMaxAttackOver(CActor& actor, CEntity* target)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr)
    {
        return true;
    }
    if (target != nullptr &&
        distanceSquared(actor.transform.row(3), target->transform.row(3)) < REACHED_SQUARED)
    {
        ai->evading = 1;
        return true;
    }
    return ai->pathFollower->routeDone != 0;
}

// Without a target there is nothing to evade: as if it were far away.
bool minMaxEvadeOver(CActor& actor, CEntity* target)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr)
    {
        return true;
    }
    if (ai->pathFollower->routeDone != 0)
    {
        ai->pathFollower->routeDone = 0;
        ai->chaseState = 2;
        return true;
    }
    if (target == nullptr ||
        distanceSquared(actor.transform.row(3), target->transform.row(3)) > ESCAPED_SQUARED)
    {
        ai->evading = 0;
        return true;
    }
    return ai->chaseState == 2;
}

bool meshSearchReadyForPoint(CActor& actor, CEntity*)
{
    const CVehicleAI* ai = vehicleAIOf(actor);
    return ai != nullptr && ai->pathFollower->searchStatus == 0 && ai->meshGoalKind == 2;
}

bool meshSearchReadyForLeader(CActor& actor, CEntity*)
{
    const CVehicleAI* ai = vehicleAIOf(actor);
    return ai != nullptr && ai->pathFollower->searchStatus == 0 && ai->meshGoalKind == 1;
}

// Over once the path is done, or once the formation point lies off the mesh or in plain view.
bool meshPointFollowOver(CActor& actor, CEntity* leader)
{
    CVector3 g;
    if (followPathOver(actor, leader, g))
    {
        return true;
    }
    return meshNodeAt(g) < 0 || hasClearLine(actor, g);
}

// Over once the path is done, once the formation point is on the mesh again, or once the point
// or the leader is in plain view.
bool meshLeaderFollowOver(CActor& actor, CEntity* leader)
{
    CVector3 g;
    if (followPathOver(actor, leader, g))
    {
        return true;
    }
    return meshNodeAt(g) >= 0 || hasClearLine(actor, g) || hasLineOfSight(actor, *leader);
}
