#include "ai/tactics/CTactic.h"
#include "ai/tactics/ChaseTactics.h"
#include "ai/tactics/FollowLeader.h"
#include "ai/tactics/RecoveryTactics.h"
#include "ai/tactics/RouteTactics.h"

#include <cstdio>

// Defined beside the tactic objects that fill it, so that linking the registry links them.
CTactic* gTacticRegistry[TACTIC_COUNT] = {};

// The descriptors of the tactics that are built, by id, with their tests and hooks in evaluation
// order. Next id 14 after a handler's "term..." exit leads back to the controller's home tactic.
namespace
{
constexpr int32_t AVOID_COLLISION = 16;
constexpr int32_t AFTER_HANDLER = 14;
constexpr int32_t FOLLOW_REVERSE = 30;
constexpr int32_t QUADRANT_REVERSE = 31;

TacticState state(const char* name, TacticTest guard, int32_t nextCount, int32_t next)
{
    TacticState s;
    std::snprintf(s.name, sizeof s.name, "%s", name);
    s.guard = guard;
    s.nextCount = nextCount;
    s.nextIds[0] = next;
    for (auto& row : s.weights)
    {
        row[0] = 1;
    }
    return s;
}

TacticDescriptor descriptor(const char* name, int32_t id, int32_t tier)
{
    TacticDescriptor d;
    std::snprintf(d.name, sizeof d.name, "%s", name);
    d.id = id;
    d.tier = tier;
    return d;
}

// A handler that drives a mesh path: a stuck actor backs out; it ends through its two states.
TacticDescriptor meshHandler(const char* name,
                             int32_t id,
                             int32_t tier,
                             TacticHook run,
                             const TacticState& first,
                             const TacticState& second)
{
    TacticDescriptor d = descriptor(name, id, tier);
    d.enterHook = enterMeshHandler;
    d.runHook = run;
    d.transitionCount = 2;
    d.transitions[0] = {isStuck, FOLLOW_REVERSE};
    d.transitions[1] = {never, AVOID_COLLISION};
    d.stateCount = 2;
    d.states[0] = first;
    d.states[1] = second;
    return d;
}

// A waypoint follower of a route search: it ends when the path is done or the search is over.
TacticDescriptor routeFollower(const char* name, int32_t id, int32_t tier, TacticHook run)
{
    TacticDescriptor d = descriptor(name, id, tier);
    d.enterHook = enterPathFollow;
    d.runHook = run;
    d.transitionCount = 1;
    d.transitions[0] = {never, AVOID_COLLISION};
    d.stateCount = 2;
    d.states[0] = state("termFllw", pathFollowOver, 1, AFTER_HANDLER);
    d.states[1] = state("termSrch", routeSearchOver, 1, AFTER_HANDLER);
    return d;
}

TacticDescriptor doSearch()
{
    TacticDescriptor d = descriptor("DO_SEARCH", 20, 0);
    d.enterHook = enterRouteSearch;
    d.runHook = runRouteSearch;
    d.transitionCount = 2;
    d.transitions[0] = {searchFinished, 21};
    d.transitions[1] = {never, AVOID_COLLISION};
    d.stateCount = 1;
    d.states[0] = state("termSrch", routeSearchOver, 1, AFTER_HANDLER);
    return d;
}

TacticDescriptor handleFollowPath()
{
    TacticDescriptor d = descriptor("HANDLE_FOLLOW_PATH", 21, 0);
    d.enterHook = enterPathFollow;
    d.runHook = runPathFollow;
    d.transitionCount = 2;
    d.transitions[0] = {isStuck, FOLLOW_REVERSE};
    d.transitions[1] = {never, AVOID_COLLISION};
    d.stateCount = 2;
    d.states[0] = state("termFllw", pathFollowOver, 0, AFTER_HANDLER);
    d.states[1] = state("termSrch", routeSearchOver, 0, AFTER_HANDLER);
    return d;
}

TacticDescriptor handleInFollowReverse()
{
    TacticDescriptor d = descriptor("HANDLE_IN_FOLLOW_REVERSE", FOLLOW_REVERSE, 0);
    d.enterHook = enterFollowReverse;
    d.runHook = runReverseSlowly;
    d.exitHook = exitFollowReverse;
    d.stateCount = 1;
    d.states[0] = state("termFllwRvrs", handlerTimeUp, 1, AFTER_HANDLER);
    return d;
}

TacticDescriptor handleReverse()
{
    TacticDescriptor d = descriptor("HANDLE_REVERSE", 15, 0);
    d.enterHook = enterReverse;
    d.runHook = runReverse;
    d.stateCount = 1;
    d.states[0] = state("termRev", notReversing, 1, AFTER_HANDLER);
    return d;
}

TacticDescriptor handleAvoidCollision()
{
    TacticDescriptor d = descriptor("HANDLE_AVOID_CLSN", AVOID_COLLISION, 0);
    d.enterHook = enterAvoidCollision;
    d.runHook = runAvoidCollision;
    d.exitHook = exitAvoidCollision;
    d.transitionCount = 1;
    d.transitions[0] = {isStuck, QUADRANT_REVERSE};
    d.stateCount = 1;
    d.states[0] = state("clsnTime", collisionCleared, 1, AFTER_HANDLER);
    return d;
}

TacticDescriptor handleJustDoIt()
{
    TacticDescriptor d = descriptor("HANDLE_JUSTDOIT", 17, 0);
    d.enterHook = enterJustDoIt;
    d.runHook = runJustDoIt;
    d.exitHook = exitJustDoIt;
    d.stateCount = 1;
    d.states[0] = state("clsnTime", handlerTimeUp, 1, AFTER_HANDLER);
    return d;
}

TacticDescriptor handleInQuadrantReverse()
{
    TacticDescriptor d = descriptor("HANDLE_IN_QUADRANT_REVERSE", QUADRANT_REVERSE, 0);
    d.enterHook = enterQuadrantReverse;
    d.runHook = runReverseSlowly;
    d.exitHook = exitQuadrantReverse;
    d.stateCount = 1;
    d.states[0] = state("termQuadRvrs", handlerTimeUp, 1, AFTER_HANDLER);
    return d;
}

TacticDescriptor handlePathToTarget()
{
    TacticDescriptor d = descriptor("HANDLE_PATH_TO_TARGET", 32, 0);
    d.enterHook = enterPathToTarget;
    d.runHook = runRouteSearch;
    d.transitionCount = 2;
    d.transitions[0] = {searchFinished, 33};
    d.transitions[1] = {never, AVOID_COLLISION};
    d.stateCount = 1;
    d.states[0] = state("termSrch", routeSearchOver, 1, AFTER_HANDLER);
    return d;
}

TacticDescriptor handleFollowPathToTarget()
{
    TacticDescriptor d = descriptor("HANDLE_FOLLOW_PATH_TO_TARGET", 33, 0);
    d.runHook = runPathFollow;
    d.transitionCount = 1;
    d.transitions[0] = {never, AVOID_COLLISION};
    d.stateCount = 1;
    d.states[0] = state("termFllw", pathFollowOver, 1, AFTER_HANDLER);
    return d;
}

TacticDescriptor handleExactPath()
{
    TacticDescriptor d = descriptor("HANDLE_EXACT_PATH", 34, 2);
    d.enterHook = enterExactPath;
    d.runHook = runExactPath;
    d.stateCount = 1;
    d.states[0] = state("termExactPath", exactPathOver, 0, AFTER_HANDLER);
    return d;
}

TacticDescriptor tacticMinMaxMesh()
{
    TacticDescriptor d = descriptor("TACTIC_MIN_MAX_MESH", 10, 3);
    d.enterHook = enterMeshChase;
    d.runHook = runMeshChase;
    d.prerequisiteCount = 1;
    d.prerequisites[0] = isOnAIMesh;
    d.transitionCount = 2;
    d.transitions[0] = {meshSearchReadyToAttack, 11};
    d.transitions[1] = {meshSearchReadyToEvade, 12};
    d.states[0] = state("termSrch", routeSearchOver, 1, AFTER_HANDLER); // beyond stateCount
    return d;
}

TacticDescriptor handleMinMaxMeshAttack()
{
    return meshHandler("HANDLE_MIN_MAX_MESH_ATTACK", 11, 2, runMeshAttack,
                       state("termFllw", pathFollowOver, 0, AFTER_HANDLER),
                       state("termMinMaxAttack", minMaxAttackOver, 0, AFTER_HANDLER));
}

TacticDescriptor handleMinMaxMeshEvade()
{
    return meshHandler("HANDLE_MIN_MAX_MESH_EVADE", 12, 2, runMeshWaypoints,
                       state("termMinMaxEvade", minMaxEvadeOver, 0, AFTER_HANDLER),
                       state("termFllw", pathFollowOver, 0, AFTER_HANDLER));
}

TacticDescriptor handleFollowLeader()
{
    TacticDescriptor d = descriptor("HANDLE_FOLLOW_LEADER", 26, 2);
    d.enterHook = enterFollowLeader;
    d.runHook = runFollowLeader;
    d.transitionCount = 1;
    d.transitions[0] = {collisionAhead, AVOID_COLLISION};
    return d;
}

TacticDescriptor tacticFollowMesh()
{
    TacticDescriptor d = descriptor("TACTIC_FOLLOW_MESH", 35, 0);
    d.enterHook = enterMeshFollow;
    d.runHook = runMeshFollow;
    d.prerequisiteCount = 1;
    d.prerequisites[0] = isOnAIMesh;
    d.transitionCount = 4;
    d.transitions[0] = {meshSearchReadyForPoint, 36};
    d.transitions[1] = {meshSearchReadyForLeader, 37};
    d.transitions[2] = {isStuck, FOLLOW_REVERSE};
    d.transitions[3] = {never, AVOID_COLLISION};
    d.states[0] = state("termSrch", routeSearchOver, 1, AFTER_HANDLER); // beyond stateCount
    return d;
}

TacticDescriptor handleFollowMeshPoint()
{
    return meshHandler("HANDLE_FOLLOW_MESH_POINT", 36, 0, runMeshWaypoints,
                       state("termFllw", pathFollowOver, 0, AFTER_HANDLER),
                       state("termFollowMeshPoint", meshPointFollowOver, 0, AFTER_HANDLER));
}

TacticDescriptor handleFollowMeshUser()
{
    return meshHandler("HANDLE_FOLLOW_MESH_USER", 37, 0, runMeshWaypoints,
                       state("termFllw", pathFollowOver, 0, AFTER_HANDLER),
                       state("termFollowMeshUser", meshLeaderFollowOver, 0, AFTER_HANDLER));
}

TacticDescriptor handleTooFarSearch()
{
    TacticDescriptor d = descriptor("HANDLE_TOO_FAR_SEARCH", 18, 0);
    d.enterHook = enterTooFarSearch;
    d.runHook = runRouteSearch;
    d.transitionCount = 2;
    d.transitions[0] = {searchFinished, 19};
    d.transitions[1] = {never, AVOID_COLLISION};
    d.stateCount = 2;
    d.states[0] = state("termTF", targetNearEnough, 1, AFTER_HANDLER);
    d.states[1] = state("termSrch", routeSearchOver, 1, AFTER_HANDLER);
    return d;
}

TacticDescriptor handleTooFarFollow()
{
    TacticDescriptor d = descriptor("HANDLE_TOO_FAR_FOLLOW", 19, 0);
    d.runHook = runPathFollow;
    d.transitionCount = 1;
    d.transitions[0] = {never, AVOID_COLLISION};
    d.stateCount = 2;
    d.states[0] = state("termTF", targetNearEnough, 1, AFTER_HANDLER);
    d.states[1] = state("termFllw", pathFollowOver, 1, AFTER_HANDLER);
    return d;
}

TacticDescriptor doEvadeSearch()
{
    TacticDescriptor d = descriptor("DO_EVADE_SEARCH", 22, 2);
    d.enterHook = enterRouteSearch;
    d.runHook = runRouteSearch;
    d.transitionCount = 2;
    d.transitions[0] = {searchFinished, 23};
    d.transitions[1] = {obstacleAhead, AVOID_COLLISION};
    d.stateCount = 1;
    d.states[0] = state("termSrch", routeSearchOver, 0, AFTER_HANDLER);
    return d;
}

TacticDescriptor handleEvade() { return routeFollower("HANDLE_EVADE", 23, 2, runEvade); }

TacticDescriptor doRaceSearch()
{
    TacticDescriptor d = descriptor("DO_RACE_SEARCH", 24, 0);
    d.enterHook = enterRaceSearch;
    d.runHook = runRouteSearch;
    d.transitionCount = 2;
    d.transitions[0] = {searchFinished, 25};
    d.transitions[1] = {never, AVOID_COLLISION};
    d.stateCount = 1;
    d.states[0] = state("termSrch", routeSearchOver, 0, AFTER_HANDLER);
    return d;
}

TacticDescriptor handleRace() { return routeFollower("HANDLE_RACE", 25, 0, runRace); }

TacticDescriptor gDoSearch = doSearch();
TacticDescriptor gHandleFollowPath = handleFollowPath();
TacticDescriptor gHandleInFollowReverse = handleInFollowReverse();
TacticDescriptor gHandleReverse = handleReverse();
TacticDescriptor gHandleAvoidCollision = handleAvoidCollision();
TacticDescriptor gHandleJustDoIt = handleJustDoIt();
TacticDescriptor gHandleInQuadrantReverse = handleInQuadrantReverse();
TacticDescriptor gHandlePathToTarget = handlePathToTarget();
TacticDescriptor gHandleFollowPathToTarget = handleFollowPathToTarget();
TacticDescriptor gHandleExactPath = handleExactPath();

CTactic gDoSearchTactic(gDoSearch);
CTactic gHandleFollowPathTactic(gHandleFollowPath);
CTactic gHandleInFollowReverseTactic(gHandleInFollowReverse);
CTactic gHandleReverseTactic(gHandleReverse);
CTactic gHandleAvoidCollisionTactic(gHandleAvoidCollision);
CTactic gHandleJustDoItTactic(gHandleJustDoIt);
CTactic gHandleInQuadrantReverseTactic(gHandleInQuadrantReverse);
CTactic gHandlePathToTargetTactic(gHandlePathToTarget);
CTactic gHandleFollowPathToTargetTactic(gHandleFollowPathToTarget);
CTactic gHandleExactPathTactic(gHandleExactPath);

TacticDescriptor gTacticMinMaxMesh = tacticMinMaxMesh();
TacticDescriptor gHandleMinMaxMeshAttack = handleMinMaxMeshAttack();
TacticDescriptor gHandleMinMaxMeshEvade = handleMinMaxMeshEvade();
TacticDescriptor gHandleFollowLeader = handleFollowLeader();
TacticDescriptor gTacticFollowMesh = tacticFollowMesh();
TacticDescriptor gHandleFollowMeshPoint = handleFollowMeshPoint();
TacticDescriptor gHandleFollowMeshUser = handleFollowMeshUser();

CTactic gTacticMinMaxMeshTactic(gTacticMinMaxMesh);
CTactic gHandleMinMaxMeshAttackTactic(gHandleMinMaxMeshAttack);
CTactic gHandleMinMaxMeshEvadeTactic(gHandleMinMaxMeshEvade);
CTactic gHandleFollowLeaderTactic(gHandleFollowLeader);
CTactic gTacticFollowMeshTactic(gTacticFollowMesh);
CTactic gHandleFollowMeshPointTactic(gHandleFollowMeshPoint);
CTactic gHandleFollowMeshUserTactic(gHandleFollowMeshUser);

TacticDescriptor gHandleTooFarSearch = handleTooFarSearch();
TacticDescriptor gHandleTooFarFollow = handleTooFarFollow();
TacticDescriptor gDoEvadeSearch = doEvadeSearch();
TacticDescriptor gHandleEvade = handleEvade();
TacticDescriptor gDoRaceSearch = doRaceSearch();
TacticDescriptor gHandleRace = handleRace();

CTactic gHandleTooFarSearchTactic(gHandleTooFarSearch);
CTactic gHandleTooFarFollowTactic(gHandleTooFarFollow);
CTactic gDoEvadeSearchTactic(gDoEvadeSearch);
CTactic gHandleEvadeTactic(gHandleEvade);
CTactic gDoRaceSearchTactic(gDoRaceSearch);
CTactic gHandleRaceTactic(gHandleRace);
} // namespace
