/*
 * Builds the table of AI tactics during static initialization: small functions fill one descriptor
 * per tactic, and a global tactic object is then constructed from each. The descriptors form a
 * graph by id, where transitions and states name the tactic to go to next. Search tactics lead to
 * the follower that drives their path, fighting tactics lead to recovery handlers or to one
 * another, and most handler states lead out through id 14. The ids run from 0 to 37 and each is
 * used once, so a new tactic needs an id of its own, and a changed id must be changed wherever
 * another descriptor names it.
 */
#include "ai/tactics/CCombatTactic.h"
#include "ai/tactics/CTactic.h"
#include "ai/tactics/ChaseTactics.h"
#include "ai/tactics/CombatTactics.h"
#include "ai/tactics/FollowLeader.h"
#include "ai/tactics/RecoveryTactics.h"
#include "ai/tactics/RouteTactics.h"
#include "objects/CActor.h"

#include <cstdio>
#include <initializer_list>

// Defined beside the tactic objects that fill it, so that linking the registry links them.
CTactic* gTacticRegistry[TACTIC_COUNT] = {};

// The descriptors of the tactics that are built, by id, with their tests and hooks in evaluation
// order. Next id 14 after a handler's "term..." exit leads back to the controller's home tactic.
namespace
{
// These ids are named because many descriptors point at them; the other links are written as plain
// numbers and must match the id given in the target's descriptor.
constexpr int32_t AVOID_COLLISION = 16;
constexpr int32_t AFTER_HANDLER = 14;
constexpr int32_t FOLLOW_REVERSE = 30;
constexpr int32_t QUADRANT_REVERSE = 31;

// Makes a state with a single possible successor. With nextCount 0 the id is still stored in the
// first slot but is not counted as a candidate, so the count and the id have to be read together.
TacticState state(const char* name, TacticTest guard, int32_t nextCount, int32_t next)
{
    TacticState s;
    std::snprintf(s.name, sizeof s.name, "%s", name);
    s.guard = guard;
    s.nextCount = nextCount;
    s.nextIds[0] = next;
    // The first column gets weight 1 in every row, so the lone successor has the same weight
    // whichever row is used for the draw.
    for (auto& row : s.weights)
    {
        row[0] = 1;
    }
    return s;
}

// Sets only the name, id and tier. Hooks, tests and counts keep the defaults of TacticDescriptor,
// so a builder has to set a count along with the entries it fills, or those entries are not seen.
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
    // The stuck test stands first, so backing out is considered before the second transition.
    d.transitions[0] = {isStuck, FOLLOW_REVERSE};
    d.transitions[1] = {never, AVOID_COLLISION};
    d.stateCount = 2;
    // The caller chooses the order of the two exits: the attack handler puts the end of the path
    // first, while the evade handler puts its own end test first.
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
    // The finished search hands over to 21, HANDLE_FOLLOW_PATH, which drives the portals just
    // planned. If the search is over in the other sense, the state below leaves through 14
    // instead.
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
    // Both exits have a next count of 0: 14 is stored but not counted, unlike in DO_SEARCH, whose
    // exit counts it.
    d.states[0] = state("termFllw", pathFollowOver, 0, AFTER_HANDLER);
    d.states[1] = state("termSrch", routeSearchOver, 0, AFTER_HANDLER);
    return d;
}

// Where a stuck path follower goes. It has no transitions, so within this descriptor only the time
// limit ends the reversing. The enter and exit hooks are a pair and differ from those of the
// quadrant reverse, although both handlers share runReverseSlowly.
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
    // Ends on the actor's state rather than on a time limit, in contrast to the two slow reverses.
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
    // An actor stuck while avoiding a collision goes to the quadrant reverse, as the fighting
    // tactics do, and not to the reverse used by path followers.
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
    // The name is the same as in HANDLE_AVOID_CLSN but the guard is not: here the handler's time
    // limit decides, there collisionCleared does.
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

// Runs the same search step as DO_SEARCH and differs in the enter hook, which sets another goal,
// and in the follower it leads to, 33 instead of 21.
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
    // No enter hook is assigned, so enterPathFollow does not run for this follower; it drives on
    // with what the search before it left in the path follower.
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
    // The only listed way out, since this handler has no transitions; a stuck actor or a collision
    // does not lead away from it here.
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
    // Attack is listed before evade, so when both tests hold in the same evaluation the attack is
    // considered first. Handlers 11 and 12 then drive the path the mesh search has produced.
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
    // The evade test comes before the end of the path, the reverse of the attack handler's order.
    // It also uses the plain waypoint run shared with the two mesh follow handlers, while the
    // attack has a run hook of its own.
    return meshHandler("HANDLE_MIN_MAX_MESH_EVADE", 12, 2, runMeshWaypoints,
                       state("termMinMaxEvade", minMaxEvadeOver, 0, AFTER_HANDLER),
                       state("termFllw", pathFollowOver, 0, AFTER_HANDLER));
}

// Has a collision transition but no states, so nothing in this descriptor ends it by time or
// distance.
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
    // Four transitions in a fixed order: a ready path to a point, then one to the leader, and only
    // then the stuck test. A path that is ready is therefore taken before the actor is sent to
    // reverse.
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

// The target of the TOO_FAR transition of the fighting tactics. The round trip is: fight, 18 plans
// toward the target, 19 drives the path, and once targetNearEnough holds 14 leads home.
TacticDescriptor handleTooFarSearch()
{
    TacticDescriptor d = descriptor("HANDLE_TOO_FAR_SEARCH", 18, 0);
    d.enterHook = enterTooFarSearch;
    d.runHook = runRouteSearch;
    d.transitionCount = 2;
    d.transitions[0] = {searchFinished, 19};
    d.transitions[1] = {never, AVOID_COLLISION};
    d.stateCount = 2;
    // Nearness is tested before the end of the search, so an actor whose target has come close
    // again drops the plan without waiting for it to finish.
    d.states[0] = state("termTF", targetNearEnough, 1, AFTER_HANDLER);
    d.states[1] = state("termSrch", routeSearchOver, 1, AFTER_HANDLER);
    return d;
}

TacticDescriptor handleTooFarFollow()
{
    TacticDescriptor d = descriptor("HANDLE_TOO_FAR_FOLLOW", 19, 0);
    // As with 33, no enter hook is assigned, so the setup of enterPathFollow is not repeated after
    // the search.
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
    // Tests obstacleAhead here, where the other route searches have never in the same slot, so an
    // evading actor can break off its search to avoid something in its way.
    d.transitions[1] = {obstacleAhead, AVOID_COLLISION};
    d.stateCount = 1;
    d.states[0] = state("termSrch", routeSearchOver, 0, AFTER_HANDLER);
    return d;
}

TacticDescriptor handleEvade() { return routeFollower("HANDLE_EVADE", 23, 2, runEvade); }

TacticDescriptor doRaceSearch()
{
    TacticDescriptor d = descriptor("DO_RACE_SEARCH", 24, 0);
    // Differs from DO_SEARCH in this enter hook, which resumes a route not yet done ahead of the
    // actor, and in the uncounted successor of its state.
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

// Objects in one source file are constructed in the order of their definitions, so every
// descriptor has to stand above the tactic built from it. A tactic moved above its descriptor
// would be constructed from one not yet filled. The registry itself is zeroed before any of these
// constructors run, so nothing they store is wiped later.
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

// A second group laid out like the first: the descriptors, then the tactics that use them.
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

// Must equal the id in handleTooFarSearch, which writes the number directly.
constexpr int32_t TOO_FAR_SEARCH = 18;

// A state whose next tactic is drawn among several by the weights of one of five rows.
TacticState weightedState(const char* name,
                          TacticTest guard,
                          std::initializer_list<int32_t> next,
                          std::initializer_list<std::initializer_list<int32_t>> rows)
{
    TacticState s;
    std::snprintf(s.name, sizeof s.name, "%s", name);
    s.guard = guard;
    for (const int32_t id : next)
    {
        // nextCount doubles as the write position, so it ends up as the number of ids, including
        // those whose weights are all 0.
        s.nextIds[s.nextCount++] = id;
    }
    int r = 0;
    for (const auto& row : rows)
    {
        int k = 0;
        for (const int32_t weight : row)
        {
            s.weights[r][k++] = weight;
        }
        ++r;
    }
    return s;
}

// A tactic that only chooses: it has no hooks or transitions, just prerequisites and one state
// that draws the tactic to go to.
TacticDescriptor selector(const char* name,
                          int32_t id,
                          std::initializer_list<TacticTest> prerequisites,
                          const TacticState& choice)
{
    TacticDescriptor d = descriptor(name, id, 3);
    for (const TacticTest test : prerequisites)
    {
        d.prerequisites[d.prerequisiteCount++] = test;
    }
    d.stateCount = 1;
    d.states[0] = choice;
    return d;
}

TacticDescriptor tacticsInit()
{
    return selector("TACTICS_INIT", 0, {},
                    weightedState("init", nullptr, {1, 3, 2},
                                  {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}));
}

TacticDescriptor terrainAttack()
{
    return selector("TERRAIN_ATTACK", 1, {isOffAIMesh, isNotPedestrian},
                    weightedState("terrain_attack", nullptr, {9, 4, 7, 8, 13, 0, 0},
                                  {{9, 4, 9, 1, 1, 0, 0},
                                   {8, 2, 5, 2, 1, 0, 0},
                                   {7, 1, 3, 3, 1, 0, 0},
                                   {6, 0, 2, 4, 2, 0, 0},
                                   {5, 0, 1, 5, 2, 0, 0}}));
}

TacticDescriptor meshAttack()
{
    return selector("MESH_ATTACK", 3, {isOnAIMesh, isNotPedestrian},
                    weightedState("mesh_attack", nullptr, {10, 4, 7, 8, 13},
                                  {{59, 0, 0, 1, 0},
                                   {49, 0, 0, 1, 0},
                                   {39, 0, 0, 1, 0},
                                   {29, 0, 0, 1, 0},
                                   {19, 0, 0, 1, 0}}));
}

// A pedestrian's timed attack; its filled state lies beyond stateCount and is never evaluated.
TacticDescriptor pedestrianAttack(const char* name, int32_t id, TacticHook run, const char* state)
{
    TacticDescriptor d = descriptor(name, id, 0);
    d.enterHook = enterTimedAttack;
    d.runHook = run;
    d.prerequisiteCount = 1;
    d.prerequisites[0] = isPedestrian;
    // In this function the name state means the parameter, which hides the function state above;
    // the entry is therefore built with weightedState.
    d.states[0] = weightedState(state, nullptr, {13}, {{1}, {1}, {1}, {1}, {1}});
    return d;
}

// A fighting tactic: its prerequisites and its three transitions in evaluation order, and the
// "timeUp" state that draws the next fighting tactic by the given weights.
TacticDescriptor combat(const char* name,
                        int32_t id,
                        int32_t tier,
                        TacticHook enter,
                        std::initializer_list<TacticTest> prerequisites,
                        std::initializer_list<TacticTransition> transitions,
                        std::initializer_list<std::initializer_list<int32_t>> weights)
{
    // No run hook is set for the fighting tactics; their descriptors are given to CCombatTactic
    // objects instead of plain CTactic ones.
    TacticDescriptor d = descriptor(name, id, tier);
    d.enterHook = enter;
    for (const TacticTest test : prerequisites)
    {
        d.prerequisites[d.prerequisiteCount++] = test;
    }
    for (const TacticTransition& transition : transitions)
    {
        d.transitions[d.transitionCount++] = transition;
    }
    // With an empty weight list no state is added, so the tactic has no timed change to another
    // one and leaves only through its transitions. TACTIC_RAM_ONLY is built this way.
    if (weights.size() != 0)
    {
        d.stateCount = 1;
        // The column order is 4, 7, 8, 13, 9, 10, not ascending. Read {1, 2, 3, 1, 3, 25} as ram
        // 1, brave 2, gunner 3, flee 1, min-max 3 and mesh chase 25, out of 35.
        d.states[0] = weightedState("timeUp", tacticTimeUp, {4, 7, 8, 13, 9, 10}, weights);
    }
    return d;
}

// These three are used by the descriptors below and must stay above them, because globals are
// initialized from top to bottom.
const TacticTransition STUCK = {isStuck, QUADRANT_REVERSE};
const TacticTransition TOO_FAR = {targetTooFar, TOO_FAR_SEARCH};
const TacticTransition COLLISION = {collisionAhead, AVOID_COLLISION};

// Holds the actor until something outside the descriptor changes the tactic: there are no
// transitions and no states. Either hook may be null.
TacticDescriptor idle(const char* name, int32_t id, int32_t tier, TacticHook enter, TacticHook exit)
{
    TacticDescriptor d = descriptor(name, id, tier);
    d.enterHook = enter;
    d.runHook = runHold;
    d.exitHook = exit;
    return d;
}

TacticDescriptor tacticCircle()
{
    // This is the same number as AFTER_HANDLER, which handler states use for the way back to the
    // home tactic.
    TacticDescriptor d = descriptor("TACTIC_CIRCLE", 14, 0);
    d.enterHook = enterCircle;
    d.runHook = runCircle;
    return d;
}

TacticDescriptor gTacticsInit = tacticsInit();
TacticDescriptor gTerrainAttack = terrainAttack();
TacticDescriptor gPedAttack = pedestrianAttack("PED_ATTACK", 2, runPedAttack, "ped_attack");
TacticDescriptor gMeshAttack = meshAttack();
TacticDescriptor gTacticRam = combat("TACTIC_RAM",
                                     4,
                                     3,
                                     enterRam,
                                     {always, always, alwaysHolds, targetIsVehicle},
                                     {STUCK, TOO_FAR, COLLISION},
                                     {{1, 2, 3, 1, 3, 25},
                                      {2, 2, 2, 2, 2, 20},
                                      {1, 1, 2, 3, 2, 15},
                                      {0, 1, 1, 4, 3, 10},
                                      {0, 0, 1, 5, 3, 10}});
TacticDescriptor gPedRam = pedestrianAttack("PED_RAM", 5, runPedRam, "ped_ram");
TacticDescriptor gTacticRamOnly =
    combat("TACTIC_RAM_ONLY", 6, 2, enterRam, {}, {STUCK, TOO_FAR, COLLISION}, {});
TacticDescriptor gTacticBrave = combat("TACTIC_BRAVE",
                                       7,
                                       3,
                                       enterBrave,
                                       {always, always, alwaysHolds, targetIsVehicle},
                                       {STUCK, TOO_FAR, COLLISION},
                                       {{1, 2, 3, 1, 2, 25},
                                        {2, 2, 2, 2, 3, 20},
                                        {1, 1, 2, 3, 4, 15},
                                        {0, 1, 1, 4, 3, 10},
                                        {0, 0, 1, 5, 3, 10}});
// Two differences from ramming: there is no targetIsVehicle prerequisite, so targets other than
// vehicles are allowed, and the collision test comes before the distance test.
TacticDescriptor gTacticGunner = combat("TACTIC_GUNNER",
                                        8,
                                        3,
                                        enterTimedAttack,
                                        {always, always, alwaysHolds},
                                        {STUCK, COLLISION, TOO_FAR},
                                        {{1, 2, 3, 1, 4, 25},
                                         {2, 2, 2, 2, 4, 20},
                                         {1, 1, 2, 3, 4, 15},
                                         {0, 1, 1, 4, 4, 10},
                                         {0, 0, 1, 5, 5, 10}});
TacticDescriptor gTacticMinMax = combat("TACTIC_MIN_MAX",
                                        9,
                                        3,
                                        enterMinMax,
                                        {always, always, alwaysHolds, targetIsVehicle},
                                        {STUCK, TOO_FAR, COLLISION},
                                        {{1, 2, 3, 1, 1, 25},
                                         {2, 2, 2, 2, 1, 20},
                                         {1, 1, 2, 3, 1, 15},
                                         {0, 1, 1, 4, 1, 10},
                                         {0, 0, 1, 5, 2, 10}});
// Has no TOO_FAR transition, so distance from the target does not send a fleeing actor on a search
// back toward it.
TacticDescriptor gTacticFlee = combat("TACTIC_FLEE",
                                      13,
                                      3,
                                      enterFlee,
                                      {always},
                                      {STUCK, COLLISION},
                                      {{1, 2, 3, 1, 2, 25},
                                       {2, 2, 2, 2, 3, 20},
                                       {1, 1, 2, 3, 4, 15},
                                       {0, 1, 1, 4, 3, 10},
                                       {0, 0, 1, 5, 3, 10}});
TacticDescriptor gTacticCircle = tacticCircle();
// Sitting and guarding differ only in name, id and tier. Hiding adds an enter and exit hook, which
// belong together.
TacticDescriptor gDoSit = idle("DO_SIT", 27, 0, nullptr, nullptr);
TacticDescriptor gDoGuard = idle("DO_GUARD", 28, 2, nullptr, nullptr);
TacticDescriptor gDoHide = idle("DO_HIDE", 29, 0, enterHide, exitHide);

CTactic gTacticsInitTactic(gTacticsInit);
CTactic gTerrainAttackTactic(gTerrainAttack);
CTactic gPedAttackTactic(gPedAttack);
CTactic gMeshAttackTactic(gMeshAttack);
// Fighting tactics must be built as CCombatTactic, since their descriptors have no run hook. Both
// ramming tactics pass the same second argument, and the other four each pass a different one.
CCombatTactic gTacticRamTactic(gTacticRam, 0);
CTactic gPedRamTactic(gPedRam);
CCombatTactic gTacticRamOnlyTactic(gTacticRamOnly, 0);
CCombatTactic gTacticBraveTactic(gTacticBrave, 3);
CCombatTactic gTacticGunnerTactic(gTacticGunner, 1);
CCombatTactic gTacticMinMaxTactic(gTacticMinMax, 6);
CCombatTactic gTacticFleeTactic(gTacticFlee, 4);
CTactic gTacticCircleTactic(gTacticCircle);
CTactic gDoSitTactic(gDoSit);
CTactic gDoGuardTactic(gDoGuard);
CTactic gDoHideTactic(gDoHide);
} // namespace
