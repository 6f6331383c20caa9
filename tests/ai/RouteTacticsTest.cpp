/*
 * Checks the tactics that plan and follow routes, from single hooks up to the table of their
 * descriptors. The fixture gives each test an actor with its own controller, a movable target and
 * a square route. A test sets fields of the path follower, calls a hook and reads back either the
 * follower or the speed and heading the actor was asked for. No frame loop runs and no mesh is
 * loaded, so positions and mesh nodes are just what a case puts there.
 */
#include "ai/tactics/RouteTactics.h"

#include "ai/CVehicleAI.h"
#include "ai/tactics/CTactic.h"
#include "ai/tactics/RecoveryTactics.h"
#include "tests/ai/TacticProbes.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
// A square route of four points, (0, 0), (100, 0), (100, 100), (0, 100) in x and z.
AIRoute squareRoute()
{
    AIRoute route;
    route.pointCount = 4;
    route.points = {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}};
    route.nodes = {-1, -1, -1, -1};
    return route;
}

// Members are built in the order written and ai comes from actor's control(), so actor has to stay
// declared before ai. The actor holds the controller; ai only points at it.
struct RouteTacticsTest : testing::Test
{
    CRef<CAskingActor> actor = CRef<CAskingActor>::adopt(new CAskingActor());
    CRef<CMovingEntity> target = CRef<CMovingEntity>::adopt(new CMovingEntity());
    CVehicleAI* ai = &actor->control();
    AIRoute route = squareRoute();

    // The race test points assignedRoute at the fixture's own route. Members are destroyed in
    // reverse order, so route goes before actor and its controller; clearing the pointer here
    // means it never outlives what it points to.
    void TearDown() override { ai->pathFollower->assignedRoute = nullptr; }
};
} // namespace

TEST_F(RouteTacticsTest, ResumingStartsAtTheFirstPointAheadOfTheNearest)
{
    const struct
    {
        // Nearest goes by straight distance: from (-10, 80), point 3 at (0, 100) is at 100 + 400 =
        // 500 squared and point 0 at 100 + 6400 = 6500.
        float x, z;
        int index;
    } cases[] = {
        {90, -20, 1}, // nearest point 1, and the actor is behind it along the route
        {110, 10, 2}, // past point 1: its successor 2 lies ahead
        {10, -5, 0},  // the walk never stops: once round, back at the nearest
        {50, 50, 0},  // all at one distance: the first is the nearest
        {-10, 80, 0}, // nearest 3 lies behind; the walk wraps to 0, which lies ahead
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        actor->place({c.x, 0, c.z}, 0.0f);
        ai->pathFollower->currentRoute = &route;
        // No case expects -1, so an index left by the case before cannot pass for a new result.
        ai->pathFollower->routeIndex = -1;
        resumeRouteAhead(*actor);
        EXPECT_EQ(ai->pathFollower->routeIndex, c.index);
    }
}

TEST_F(RouteTacticsTest, TheRaceResumesAheadOnlyOnARouteNotDone)
{
    actor->place({90, 0, -20}, 0.0f);
    ai->pathFollower->assignedRoute = &route;
    // With the route not done, entry resumes as in the first case of the test above, at point 1.
    ai->pathFollower->routeDone = 0;
    enterRaceSearch(*actor, nullptr);
    EXPECT_EQ(ai->pathFollower->routeIndex, 1);
    EXPECT_EQ(ai->pathFollower->searchStatus, 2);
    // A finished route starts over at point 0, and entering clears the flag, so the route counts
    // as under way again.
    ai->pathFollower->routeDone = 1;
    enterRaceSearch(*actor, nullptr);
    EXPECT_EQ(ai->pathFollower->routeIndex, 0);
    EXPECT_EQ(ai->pathFollower->routeDone, 0);
}

TEST_F(RouteTacticsTest, TheTooFarSearchPlansToTheTargetAtCruiseSpeed25)
{
    target->transform.setRow(3, {300, 4, 500});
    target->aiMeshNode = 7;
    enterTooFarSearch(*actor, target.get());
    const CPathFollower& f = *ai->pathFollower;
    EXPECT_FLOAT_EQ(f.cruiseSpeed, 25.0f);
    // The plan goes into the route the follower itself holds, and both pointers lead to it. Its
    // first point takes the target's position and mesh node.
    EXPECT_EQ(f.assignedRoute, &f.route);
    EXPECT_EQ(f.currentRoute, &f.route);
    EXPECT_EQ(f.route.points[0], (CVector3{300, 4, 500}));
    EXPECT_EQ(f.route.nodes[0], 7);
    EXPECT_EQ(f.searchStatus, 2);
}

TEST_F(RouteTacticsTest, HowFarATargetIsTooFar)
{
    const struct
    {
        // Off the mesh, a target that is no vehicle is near enough up to 180 but too far only
        // beyond 200, so between them neither answer is true and a chase does not flip at one
        // limit. For a vehicle both limits are 180. A height gap above 30 also makes a vehicle too
        // far, yet nearness ignores height, so at 35 above both are true.
        const char* name;
        bool onMesh, vehicle;
        float d, dy;
        bool tooFar, nearEnough;
    } cases[] = {
        {"on the mesh at 90", true, false, 90, 0, false, true},
        {"on the mesh at 91", true, true, 91, 0, true, false},
        {"on the mesh, vehicle far above", true, true, 10, 35, false, true},
        {"off, at 200", false, false, 200, 0, false, false},
        {"off, at 201", false, false, 201, 0, true, false},
        {"off, at 180", false, false, 180, 0, false, true},
        {"off, vehicle at 180", false, true, 180, 0, false, true},
        {"off, vehicle at 181", false, true, 181, 0, true, false},
        {"off, vehicle 35 above", false, true, 10, 35, true, true},
        {"off, vehicle 31 below", false, true, 10, -31, true, true},
        {"off, vehicle 30 above", false, true, 10, 30, false, true},
        {"off, walker 35 above", false, false, 10, 35, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        actor->place({100, 20, 100}, 0.0f);
        // Only the actor's node changes between cases; the target's stays as it was built.
        actor->aiMeshNode = c.onMesh ? 3 : -1;
        target->vehicle = c.vehicle;
        // Since 0.6 and 0.8 squared add up to 1, the level distance is d itself: d = 200 moves the
        // target 120 in x and 160 in z.
        target->transform.setRow(3, {100 + c.d * 0.6f, 20 + c.dy, 100 + c.d * 0.8f});
        EXPECT_EQ(targetTooFar(*actor, target.get()), c.tooFar);
        EXPECT_EQ(targetNearEnough(*actor, target.get()), c.nearEnough);
    }
    // A missing target is never too far and counts as near enough.
    EXPECT_FALSE(targetTooFar(*actor, nullptr));
    EXPECT_TRUE(targetNearEnough(*actor, nullptr));
}

// Waypoints far ahead along +z; the actor at the origin. Near the target the lane keeps right on
// the wobble side and looks further ahead; the turn limits differ between racing and evading.
TEST_F(RouteTacticsTest, RacingAndEvadingPickTheLaneAndTheSpeed)
{
    const struct
    {
        // The steering in a name is half of steerGoal, as 1.2 gives 0.6. Far from the target,
        // racing keeps the cruise speed at 0.5 and drops to 8 at 0.6; near it, 0.6 still passes
        // and 0.7 does not. Evading already slows at 0.5 when far. The pedestrian keeps its speed
        // even at 0.9.
        const char* name;
        bool race, pedestrian;
        int targetAt; // 0 none, 1 near (50 units), 2 far (100 units)
        float steerGoal;
        bool keepRight;
        float lookAhead;
        float speed;
    } cases[] = {
        {"race without target", true, false, 0, 0.0f, false, 11, 20},
        {"race near, wobbling right", true, false, 1, 0.0f, true, 22, 20},
        {"race far, steering 0.5", true, false, 2, 1.0f, false, 11, 20},
        {"race far, steering 0.6", true, false, 2, 1.2f, false, 11, 8},
        {"race near, steering 0.6", true, false, 1, 1.2f, true, 22, 20},
        {"race near, steering 0.7", true, false, 1, 1.4f, true, 22, 8},
        {"evade far, steering 0.5", false, false, 2, 1.0f, false, 11, 8},
        {"evade near, steering 0.6", false, false, 1, 1.2f, true, 22, 20},
        {"pedestrian turning hard", true, true, 2, 1.8f, false, 11, 20},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh controller keeps steering from one case out of the next. control() releases the
        // old one, so ai must be set again or TearDown would write through a dead pointer.
        ai = &actor->control();
        CPathFollower& f = *ai->pathFollower;
        const WaypointInput points[] = {{0, 200, 0}, {40, 400, 0}, {0, 600, 0}};
        f.setWaypoints(points, 3);
        f.cruiseSpeed = 20.0f;
        f.wobbleTime = 1.0e6f; // no lane change in this frame
        f.wobbleSide = 1;
        actor->pedestrian = c.pedestrian;
        actor->steerGoal = c.steerGoal;
        actor->place({0, 0, 0}, 0.0f);
        target->transform.setRow(3, {0, 0, c.targetAt == 1 ? 50.0f : 100.0f});
        CEntity* aim = c.targetAt == 0 ? nullptr : target.get();
        (c.race ? runRace : runEvade)(*actor, aim);
        // The expected heading comes from the follower itself, so this checks which side and
        // look-ahead the tactic passed, not the lane geometry.
        EXPECT_FLOAT_EQ(actor->askedHeading,
                        f.waypointHeading(actor->transform.row(3), c.keepRight, c.lookAhead));
        EXPECT_FLOAT_EQ(actor->askedSpeed, c.speed);
    }
}

TEST(RouteTactics, TheRows)
{
    const struct
    {
        int id;
        const char* name;
        int tier;
        TacticHook run;
        // A secondTarget of -1 marks a tactic with one transition.
        int firstTarget, secondTarget;
        int states;
        int firstNextCount;
    } rows[] = {
        {18, "HANDLE_TOO_FAR_SEARCH", 0, runRouteSearch, 19, 16, 2, 1},
        {19, "HANDLE_TOO_FAR_FOLLOW", 0, runPathFollow, 16, -1, 2, 1},
        {20, "DO_SEARCH", 0, runRouteSearch, 21, 16, 1, 1},
        {22, "DO_EVADE_SEARCH", 2, runRouteSearch, 23, 16, 1, 0},
        {23, "HANDLE_EVADE", 2, runEvade, 16, -1, 2, 1},
        {24, "DO_RACE_SEARCH", 0, runRouteSearch, 25, 16, 1, 0},
        {25, "HANDLE_RACE", 0, runRace, 16, -1, 2, 1},
        {32, "HANDLE_PATH_TO_TARGET", 0, runRouteSearch, 33, 16, 1, 1},
        {33, "HANDLE_FOLLOW_PATH_TO_TARGET", 0, runPathFollow, 16, -1, 1, 1},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        // An assert, because the next line reads through the pointer.
        ASSERT_NE(gTacticRegistry[r.id], nullptr);
        const TacticDescriptor& d = gTacticRegistry[r.id]->descriptor();
        EXPECT_STREQ(d.name, r.name);
        EXPECT_EQ(d.id, r.id);
        EXPECT_EQ(d.tier, r.tier);
        EXPECT_EQ(d.runHook, r.run);
        // Each search row leads first to the tactic with the next id, as 18 to 19, and second to
        // 16; the following rows lead to 16 alone.
        EXPECT_EQ(d.transitions[0].targetId, r.firstTarget);
        EXPECT_EQ(d.transitionCount, r.secondTarget == -1 ? 1 : 2);
        if (r.secondTarget != -1)
        {
            EXPECT_EQ(d.transitions[1].targetId, r.secondTarget);
        }
        EXPECT_EQ(d.stateCount, r.states);
        EXPECT_EQ(d.states[0].nextCount, r.firstNextCount);
        // Rows 22 and 24 have a count of 0 here, yet the first slot still holds 14.
        EXPECT_EQ(d.states[0].nextIds[0], 14);
    }
    // Planning to evade, anything ahead at all hands over to the avoid handler.
    EXPECT_EQ(gTacticRegistry[22]->descriptor().transitions[1].condition, obstacleAhead);
    EXPECT_STREQ(gTacticRegistry[18]->descriptor().states[0].name, "termTF");
    EXPECT_EQ(gTacticRegistry[18]->descriptor().enterHook, enterTooFarSearch);
    EXPECT_EQ(gTacticRegistry[24]->descriptor().enterHook, enterRaceSearch);
}
