/*
 * Exercises the mesh chase and mesh follow tactics against a small closed terrain whose ridge
 * decides who sees whom. Most cases place an actor and a target, run an entry hook, then call a
 * run hook or an end check and read back the speed and heading asked for, the path follower and
 * the search gate. Searches may spread over several frames, so planning tests loop until the
 * follower's status reaches 0. The fixture shares its terrain, gate and mesh through globals,
 * which it sets up before each test and clears afterwards. One test drives a whole chase with a
 * moving car, and the last checks the registered tactic tables without the fixture.
 */
#include "ai/tactics/ChaseTactics.h"

#include "ai/CAIMesh.h"
#include "ai/CVehicleAI.h"
#include "ai/SearchGate.h"
#include "ai/tactics/CTactic.h"
#include "ai/tactics/FollowLeader.h"
#include "core/CGameClock.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "terrain/CTerrain.h"
#include "tests/ai/KinematicCar.h"
#include "tests/ai/RingMesh.h"
#include "tests/ai/TacticProbes.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
// Tactic ids: they index gTacticRegistry and are also what firstTransition answers, with -1 when
// no transition applies.
constexpr int MIN_MAX_MESH = 10;
constexpr int MESH_ATTACK = 11;
constexpr int MESH_EVADE = 12;
constexpr int FOLLOW_MESH = 35;
constexpr int FOLLOW_MESH_POINT = 36;
constexpr int FOLLOW_MESH_USER = 37;
constexpr float GROUND = 10.0f;       // the flat terrain's height
constexpr float CREEP = 0.15f * 8.0f; // the planning creep of an actor of range factor 8

// A portal is a segment from (x0, z0) to (x1, z1), so {1080, 1150, 1120, 1150} has its centre at
// (1100, 1150).
float centreX(const Portal& p) { return 0.5f * (p.x0 + p.x1); }
float centreZ(const Portal& p) { return 0.5f * (p.z0 + p.z1); }

// Flat ground closed off by a ring from 1024 to 1280, its AI mesh built and loaded. Afterwards a
// ridge 300 units high is raised along x = 1152 from z = 1040 to 1200: the mesh still crosses it,
// but nothing sees across it, so the tests choose by where they stand whether the target is in
// sight.
struct ChaseTest : testing::Test
{
    CResourceFolder folder;
    CHeadlessPlatform platform;
    // Declared after the platform it refers to: members are destroyed in reverse order, so the
    // scope ends while the platform still exists.
    CPlatformScope scope{platform};
    CTerrain terrain;
    CRef<CAskingActor> actor = CRef<CAskingActor>::adopt(new CAskingActor());
    CRef<CAskingActor> other = CRef<CAskingActor>::adopt(new CAskingActor());
    CRef<CMovingEntity> target = CRef<CMovingEntity>::adopt(new CMovingEntity());
    CVehicleAI* ai = nullptr;

    void SetUp() override
    {
        terrain.createFlat();
        // The mesh has to be loaded while the ground is still flat. Raising the ridge first would
        // let it shape the mesh, and the planning tests need paths that cross it.
        loadRingMesh(terrain, folder, 1024, 1280, {1152, GROUND, 1152});
        // A fatal assertion inside a helper returns only from that helper, so SetUp checks for one
        // here before going on.
        ASSERT_FALSE(HasFatalFailure());
        // Eleven height samples, 16 units apart, with both ends included.
        for (int z = 1040; z <= 1200; z += 16)
        {
            terrain.setHeightAt(1152.0f, float(z), 300.0f);
        }
        gTerrain = &terrain;
        gSearchOwner = nullptr;
        beginAIFrame();
        ai = &actor->control();
    }
    void TearDown() override
    {
        // Clears the target while both entities are alive. The fixture's members are destroyed
        // only after TearDown, the target before the actor.
        ai->setTarget(nullptr);
        gSearchOwner = nullptr;
        // The global points at this fixture's own terrain member and would dangle once the fixture
        // is gone.
        gTerrain = nullptr;
        unloadAIMesh();
    }

    // Stands the actor (a metre above the ground) and the target where a case wants them.
    void stand(CEntity& entity, float x, float z, float heading = 0.0f)
    {
        const CVector3 p{x, GROUND + 1.0f, z};
        // An asking actor takes position and heading together. For a plain entity only the
        // position row changes, so it keeps its orientation and the heading argument has no effect
        // on it.
        if (auto* asking = dynamic_cast<CAskingActor*>(&entity))
        {
            asking->place(p, heading);
        }
        else
        {
            entity.transform.setRow(3, p);
        }
        // Looked up again on each placement, because the planners go by the node and not just the
        // position. A case that wants an entity off the mesh must overwrite this with -1 after
        // standing it.
        entity.aiMeshNode = gAIMesh->findNodeByCell(x, z);
    }
    // Runs the hook once a frame until the search is over; answers the frames used.
    int searchUntilReady(void (*hook)(CActor&, CEntity*), CEntity* goal)
    {
        int frames = 0;
        do
        {
            // Each pass is a new AI frame, so a search that does not finish in one frame continues
            // in the next. The status is read through ai, which must therefore be the controller
            // of actor. After 100 calls the loop gives up, so callers that depend on a path check
            // that the status is 0.
            beginAIFrame();
            hook(*actor, goal);
        } while (ai->pathFollower->searchStatus != 0 && ++frames < 100);
        return frames;
    }
};
} // namespace

TEST_F(ChaseTest, WithTheTargetInSightTheChaseIsReadyWithoutSearching)
{
    stand(*actor, 1100, 1100);
    // Both stand at x = 1100, on the same side of the ridge at x = 1152, so nothing blocks the
    // view.
    stand(*target, 1100, 1180);
    // The clock counts milliseconds, so this is 5 s. The accepted time limit of 19 to 22 then lies
    // 14 to 17 s ahead.
    gGameClock.gameTime = 5000;
    enterMeshChase(*actor, target.get());
    EXPECT_EQ(ai->getTarget(), target.get());
    // Status 2 means a path is still wanted, 1 that a search is continuing and 0 that the chase is
    // ready. Entry sets 2; with the target in sight, the first run goes straight to 0.
    EXPECT_EQ(ai->pathFollower->searchStatus, 2);
    EXPECT_GE(ai->tacticMemory.timeUpAt, 19.0f);
    EXPECT_LE(ai->tacticMemory.timeUpAt, 22.0f);
    runMeshChase(*actor, target.get());
    EXPECT_EQ(ai->pathFollower->searchStatus, 0);
    EXPECT_EQ(ai->chaseState, 1);
    EXPECT_FALSE(gSearchRan);
    EXPECT_EQ(gTacticRegistry[MIN_MAX_MESH]->firstTransition(*actor, target.get()), MESH_ATTACK);
    // The evading flag alone switches the choice from attack to evade; the chase is not run again
    // in between.
    ai->evading = 1;
    EXPECT_EQ(gTacticRegistry[MIN_MAX_MESH]->firstTransition(*actor, target.get()), MESH_EVADE);
}

TEST_F(ChaseTest, OutOfSightTheChasePlansToTheTarget)
{
    stand(*actor, 1100, 1100);
    // The straight line from (1100, 1100) to here passes x = 1152 at z of about 1104, inside the
    // ridge's span of 1040 to 1200, so the view is blocked.
    stand(*target, 1220, 1110);
    ASSERT_GE(target->aiMeshNode, 0);
    enterMeshChase(*actor, target.get());
    searchUntilReady(runMeshChase, target.get());
    const CPathFollower& f = *ai->pathFollower;
    ASSERT_EQ(f.searchStatus, 0);
    ASSERT_GT(f.waypointCount, 1);
    // The last counted portal is the goal itself, a segment 0.2 wide centred on the target, which
    // is why more than one waypoint is expected here.
    const Portal& goal = f.portals[f.waypointCount - 1];
    EXPECT_FLOAT_EQ(centreX(goal), 1220.0f);
    EXPECT_FLOAT_EQ(centreZ(goal), 1110.0f);
    EXPECT_NEAR(goal.x1 - goal.x0, 0.2f, 1e-4f);
    EXPECT_EQ(f.currentRoute, &f.route);
    // Point 0 of the route is the goal, not the actor's own position.
    EXPECT_FLOAT_EQ(f.route.points[0].x, 1220.0f);
    EXPECT_FLOAT_EQ(f.route.points[0].z, 1110.0f);
    EXPECT_EQ(f.routeIndex, 0);
    // A finished search must give the gate back, or other actors could not start theirs.
    EXPECT_EQ(gSearchOwner, nullptr);
}

// Away from a target it reached, the escape search drives toward the portal past its path.
TEST_F(ChaseTest, EvadingPlansAnEscapeAwayFromTheTarget)
{
    stand(*actor, 1100, 1100);
    // About 14 units from the actor, inside the 18 at which an attack counts as having reached its
    // target.
    stand(*target, 1090, 1090);
    ai->evading = 1;
    enterMeshChase(*actor, target.get());
    searchUntilReady(runMeshChase, target.get());
    const CPathFollower& f = *ai->pathFollower;
    ASSERT_EQ(f.searchStatus, 0);
    ASSERT_GT(f.waypointCount, 0);
    EXPECT_EQ(f.currentRoute, &f.route);
    // This index is one beyond the counted waypoints: the escape leaves a further portal there and
    // uses its centre as the route's first point.
    const Portal& past = f.portals[f.waypointCount];
    EXPECT_FLOAT_EQ(f.route.points[0].x, centreX(past));
    EXPECT_FLOAT_EQ(f.route.points[0].z, centreZ(past));
    EXPECT_GT(std::hypot(centreX(past) - 1090.0f, centreZ(past) - 1090.0f), 60.0f);
    EXPECT_EQ(gTacticRegistry[MIN_MAX_MESH]->firstTransition(*actor, target.get()), MESH_EVADE);
}

// A search that cannot start leaves the status as it was and creeps straight at 0.15 of the
// range-factor speed.
TEST_F(ChaseTest, ARefusedChaseSearchCreeps)
{
    const struct
    {
        const char* name;
        bool gateHeld;
        float targetX;
        bool targetOffMesh;
        bool actorOffMesh;
    } cases[] = {
        {"the gate belongs to another actor", true, 1220, false, false},
        {"the target is off the mesh", false, 1220, true, false},
        {"the actor is off the mesh", false, 1220, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ai = &actor->control();
        stand(*actor, 1100, 1100);
        stand(*target, c.targetX, 1110);
        // Must follow stand(), which has just looked up a valid node for both entities.
        target->aiMeshNode = c.targetOffMesh ? -1 : target->aiMeshNode;
        actor->aiMeshNode = c.actorOffMesh ? -1 : actor->aiMeshNode;
        enterMeshChase(*actor, target.get());
        // A non-zero start makes the steering visible: one step half-way towards a goal of 0 takes
        // 0.5 to 0.25.
        ai->setControl(AI_STEERING_SLOT, 0.5f);
        beginAIFrame();
        gSearchOwner = c.gateHeld ? other.get() : nullptr;
        runMeshChase(*actor, target.get());
        EXPECT_TRUE(gSearchRefused);
        EXPECT_FALSE(gSearchRan);
        // Still 2, as entry left it, so the search remains wanted and can be asked for again on a
        // later frame.
        EXPECT_EQ(ai->pathFollower->searchStatus, 2);
        EXPECT_FLOAT_EQ(actor->askedSpeed, CREEP);
        EXPECT_FLOAT_EQ(ai->steering(), 0.25f);
        ai->setTarget(nullptr);
    }
}

TEST_F(ChaseTest, TheAttackEndsWithin18UnitsAndTheEscapeBeyond70)
{
    // Reaching the target turns evading on and resets the chase state, while an attack path that
    // merely runs out leaves evading at 0, so attacking is chosen again. An escape ends its
    // evading only beyond 70 units. If its path runs out nearer, evading stays 1 and chase state 2
    // records that, which by itself ends the next check too, as in the "finished before" row. Both
    // 70.1 and exactly 70 are tried because the limit is strict.
    const struct
    {
        const char* name;
        bool evade;
        float distance;
        uint8_t routeDone;
        int32_t chaseState;
        bool over;
        int32_t evading;
        int32_t chaseStateAfter;
    } cases[] = {
        {"attack reached the target", false, 17.9f, 0, 0, true, 1, 0},
        {"attack still going", false, 18.1f, 0, 0, false, 0, 0},
        {"attack path done", false, 40.0f, 1, 0, true, 0, 0},
        {"escape still going", true, 40.0f, 0, 0, false, 1, 0},
        {"escape path done", true, 40.0f, 1, 0, true, 1, 2},
        {"escape far enough", true, 70.1f, 0, 0, true, 0, 0},
        {"escape near, finished before", true, 40.0f, 0, 2, true, 1, 2},
        {"escape at 70 is not far", true, 70.0f, 0, 0, false, 1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        stand(*actor, 1100, 1100);
        // The offset is along z alone, so the table's distance is the true distance between the
        // two.
        stand(*target, 1100, 1100 + c.distance);
        ai->evading = c.evade ? 1 : 0;
        ai->chaseState = c.chaseState;
        ai->pathFollower->routeDone = c.routeDone;
        const bool over = c.evade ? minMaxEvadeOver(*actor, target.get())
                                  : minMaxAttackOver(*actor, target.get());
        EXPECT_EQ(over, c.over);
        EXPECT_EQ(ai->evading, c.evading);
        EXPECT_EQ(ai->chaseState, c.chaseStateAfter);
        if (c.evade && c.routeDone != 0)
        {
            // The escape check uses up the path-done flag; chase state 2 carries the fact on from
            // there.
            EXPECT_EQ(ai->pathFollower->routeDone, 0);
        }
    }
}

TEST_F(ChaseTest, TheAttackRushesATargetInSightAndElseDrivesThePathAFrameLater)
{
    stand(*actor, 1100, 1100);
    stand(*target, 1130, 1130);
    enterMeshHandler(*actor, target.get());
    runMeshAttack(*actor, target.get());
    EXPECT_FLOAT_EQ(actor->askedSpeed, 1000.0f);
    // Headings are atan2(dx, dz), so 0 faces +z. The target is 30 units away on both axes, which
    // gives an eighth of a turn.
    EXPECT_FLOAT_EQ(actor->askedHeading, std::atan2(30.0f, 30.0f));
    EXPECT_EQ(ai->chaseState, 1);
    stand(*target, 1220, 1110); // behind the ridge
    // Reset so that the counts below belong only to the calls made after the target went out of
    // sight.
    actor->speedRequests = 0;
    runMeshAttack(*actor, target.get());
    EXPECT_EQ(ai->chaseState, 2);
    EXPECT_EQ(actor->speedRequests, 0); // this frame only notes it
    CPathFollower& f = *ai->pathFollower;
    f.waypointCount = 1;
    // A hand-made path of one portal ahead of the actor, so the second call has something to drive
    // along without a search.
    f.portals[0] = {1080, 1150, 1120, 1150};
    runMeshAttack(*actor, target.get());
    EXPECT_EQ(actor->speedRequests, 1);
}

// One portal straight ahead, from (1080, 1150) to (1120, 1150): lane 1 aims at x 1092, lane 2 at
// the centre. Steering starts at 0 and moves half-way to the goal.
TEST_F(ChaseTest, WaypointDrivingPicksTheLaneAndTheSpeed)
{
    // From the actor at (1100, 1100) to lane 1's aim at (1092, 1150) is -8 in x and 50 in z. Lane
    // 1 lies 12 units, or 0.3 of the width, from the portal's first end.
    const float lane1 = std::atan2(-8.0f, 50.0f);
    // Steering ends at half of steerGoal, and that value picks the speed. Near the target, 1.2
    // gives 0.6 and still runs at 50, while 1.4 gives 0.7 and drops to 8. Farther off the change
    // comes sooner: 0.4 runs at 50 and 0.5 at 8. Pedestrians ask for no speed but set the
    // throttle, and keep to lane 1 even with the target near.
    const struct
    {
        const char* name;
        bool pedestrian;
        int targetAt; // 0 none, 1 near (60 units), 2 far (120 units)
        float steerGoal;
        float heading;
        float speed; // 0: no speed asked
        float throttle;
    } cases[] = {
        {"vehicle near, gentle", false, 1, 1.2f, 0.0f, 50.0f, 0.0f},
        {"vehicle near, sharp", false, 1, 1.4f, 0.0f, 8.0f, 0.0f},
        {"vehicle far, gentle", false, 2, 0.8f, lane1, 50.0f, 0.0f},
        {"vehicle far, sharp", false, 2, 1.0f, lane1, 8.0f, 0.0f},
        {"vehicle without target", false, 0, 0.0f, lane1, 50.0f, 0.0f},
        {"pedestrian near", true, 1, 0.0f, lane1, 0.0f, 0.2f},
        {"pedestrian turning", true, 1, 1.0f, lane1, 0.0f, 0.5f},
        {"pedestrian turning sharply", true, 1, 1.8f, lane1, 0.0f, -0.9999f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ai = &actor->control();
        ai->pathFollower->cruiseSpeed = 10.0f;
        actor->pedestrian = c.pedestrian;
        actor->steerGoal = c.steerGoal;
        actor->speedRequests = 0;
        stand(*actor, 1100, 1100);
        // A targetAt of 0 also places the target far away, but the hook is then given a null
        // target.
        stand(*target, 1100, c.targetAt == 1 ? 1160.0f : 1220.0f);
        CPathFollower& f = *ai->pathFollower;
        f.waypointCount = 1;
        f.portals[0] = {1080, 1150, 1120, 1150};
        runMeshWaypoints(*actor, c.targetAt == 0 ? nullptr : target.get());
        EXPECT_FLOAT_EQ(actor->askedHeading, c.heading);
        if (c.speed == 0.0f)
        {
            EXPECT_EQ(actor->speedRequests, 0);
            EXPECT_FLOAT_EQ(ai->throttle(), c.throttle);
        }
        else
        {
            EXPECT_FLOAT_EQ(actor->askedSpeed, c.speed);
        }
    }
}

// A clear line to the formation point: the follow-leader step alone, and a continuing search
// is given up with the gate and the pool it held.
TEST_F(ChaseTest, TheMeshFollowWithAClearLineFollowsTheLeaderOnly)
{
    stand(*target, 1100, 1150); // a still leader facing +z
    ai->followSpec.backOffset = -20.0f;
    stand(*actor, 1100, 1120); // 10 short of its place at (1100, 1130)
    enterMeshFollow(*actor, target.get());
    // Set after the entry hook, to stand for a search caught half-way: status 1 with the gate held
    // by this actor.
    ai->pathFollower->searchStatus = 1;
    gSearchOwner = actor.get();
    runMeshFollow(*actor, target.get());
    EXPECT_EQ(ai->pathFollower->searchStatus, 2);
    EXPECT_EQ(gSearchOwner, nullptr);
    EXPECT_FALSE(gSearchRan);
    EXPECT_FALSE(gSearchRefused);
    EXPECT_FLOAT_EQ(actor->askedSpeed, 2.7f);
}

// Without a clear line, the follow plans to the formation point when it lies on the mesh, else
// to the leader; both searches ask the gate.
TEST_F(ChaseTest, TheMeshFollowPlansToThePointOrToTheLeader)
{
    // With the leader at (1200, 1100), a back offset of -30 puts the point at (1200, 1070), on the
    // mesh but behind the ridge. With the leader at x = 1250, a side offset of 60 puts it at x =
    // 1310, past the ring's edge at 1280, so the leader becomes the goal. The last two rows hold
    // the gate to show that no search is asked for when the leader is near or in sight. A speed of
    // -1 marks rows that search, where the speed is not checked.
    const struct
    {
        const char* name;
        CVector3 leader;
        float sideOffset, backOffset;
        CVector3 actor;
        bool gateHeld;
        int32_t goalKind; // 0: no search
        float speed;      // the speed asked for
        // Written as plain numbers: 36 is FOLLOW_MESH_POINT, 37 is FOLLOW_MESH_USER, and -1 means
        // that no handler may start yet.
        int nextTactic;
    } cases[] = {
        {"point beyond the ridge", {1200, 0, 1100}, 0, -30, {1100, 0, 1100}, false, 2, -1, 36},
        {"point beyond, gate held", {1200, 0, 1100}, 0, -30, {1100, 0, 1100}, true, 0, CREEP, -1},
        {"point off the mesh", {1250, 0, 1100}, 60, 0, {1100, 0, 1100}, false, 1, -1, 37},
        {"off the mesh, gate held", {1250, 0, 1100}, 60, 0, {1100, 0, 1100}, true, 0, CREEP, -1},
        {"off the mesh, leader near", {1250, 0, 1100}, 60, 0, {1220, 0, 1100}, true, 0, 0, -1},
        {"off the mesh, leader seen", {1250, 0, 1100}, 60, 0, {1200, 0, 1150}, true, 0, 8, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ai = &actor->control();
        stand(*target, c.leader.x, c.leader.z);
        stand(*actor, c.actor.x, c.actor.z);
        ai->followSpec.sideOffset = c.sideOffset;
        ai->followSpec.backOffset = c.backOffset;
        enterMeshFollow(*actor, target.get());
        gSearchOwner = c.gateHeld ? other.get() : nullptr;
        beginAIFrame();
        // An impossible speed, so the row expecting 0 passes only if the hook really asked for 0.
        actor->askedSpeed = -1.0f;
        runMeshFollow(*actor, target.get());
        // Refusal is expected only where the actor creeps; the other rows with the gate held never
        // ask it.
        EXPECT_EQ(gSearchRefused, c.gateHeld && c.speed == CREEP);
        EXPECT_EQ(gSearchRan, c.goalKind != 0);
        if (c.goalKind != 0)
        {
            searchUntilReady(runMeshFollow, target.get());
            const CPathFollower& f = *ai->pathFollower;
            EXPECT_EQ(ai->meshGoalKind, c.goalKind);
            const CVector3 goal = c.goalKind == 2 ? formationPoint(*target, ai->followSpec)
                                                  : target->transform.row(3);
            EXPECT_FLOAT_EQ(centreX(f.portals[f.waypointCount - 1]), goal.x);
            EXPECT_FLOAT_EQ(centreZ(f.portals[f.waypointCount - 1]), goal.z);
        }
        else
        {
            EXPECT_FLOAT_EQ(actor->askedSpeed, c.speed);
        }
        EXPECT_EQ(gTacticRegistry[FOLLOW_MESH]->firstTransition(*actor, target.get()),
                  c.nextTactic);
        ai->setTarget(nullptr);
    }
}

TEST_F(ChaseTest, TheMeshFollowHandlersEnd)
{
    // Each handler gives way when the other's goal fits better: following the point ends once the
    // point is off the mesh, and following the leader ends once the point is on it. Either also
    // ends when its path is done or its goal is in plain view.
    const struct
    {
        const char* name;
        float leaderX, sideOffset, backOffset, actorX;
        uint8_t routeDone;
        bool pointOver, leaderOver;
    } cases[] = {
        {"path done", 1200, 0, -30, 1100, 1, true, true},
        {"point on the mesh behind the ridge", 1200, 0, -30, 1100, 0, false, true},
        {"point off the mesh, leader hidden", 1250, 60, 0, 1100, 0, true, false},
        {"point off the mesh, leader seen", 1250, 60, 0, 1200, 0, true, true},
        {"point in plain view", 1120, 0, -30, 1100, 0, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        stand(*target, c.leaderX, 1100);
        stand(*actor, c.actorX, 1100);
        ai->followSpec.sideOffset = c.sideOffset;
        ai->followSpec.backOffset = c.backOffset;
        ai->pathFollower->routeDone = c.routeDone;
        EXPECT_EQ(meshPointFollowOver(*actor, target.get()), c.pointOver);
        EXPECT_EQ(ai->pathFollower->routeDone, 0);
        // The first check has cleared the flag, so it is set again for the second handler to see
        // the same situation.
        ai->pathFollower->routeDone = c.routeDone;
        EXPECT_EQ(meshLeaderFollowOver(*actor, target.get()), c.leaderOver);
    }
}

// The whole cycle under the tactic driver: a car plans around the ridge to a still target, comes
// within 18 units, turns to evading, escapes beyond 70 units and turns to attacking again.
TEST_F(ChaseTest, TheMeshChaseReachesTheTargetThenEscapesAndComesBack)
{
    auto car = CRef<CKinematicCar>::adopt(new CKinematicCar());
    // The car gets a controller of its own; the fixture's actor and its ai take no part in this
    // test.
    auto* driver = new CVehicleAI();
    car->aiController = driver;
    car->place(1100, 1100, 0.0f, GROUND + 1.0f);
    stand(*target, 1220, 1110);
    driver->setTarget(target.get());
    driver->start(*car, MIN_MAX_MESH);
    bool reached = false;
    bool escaped = false;
    bool cameBack = false;
    for (int frame = 0; frame < 3000 && !cameBack; ++frame)
    {
        beginAIFrame();
        driver->step(*car);
        car->drive(*driver);
        // The cast drops any fraction of a millisecond. The clock has to advance with the frames,
        // since entering a chase sets a time limit from it.
        gGameClock.gameTime += static_cast<uint32_t>(DT * 1000.0f);
        const float d = std::hypot(car->transform.row(3).x - 1220, car->transform.row(3).z - 1110);
        // The flags latch in order: escaping counts only after reaching, and coming back only
        // after escaping. The 18.5 leaves half a unit of margin over the 18 at which the attack
        // ends, because the car moves on after the driver's step.
        reached = reached || (driver->evading == 1 && d < 18.5f);
        escaped = escaped || (reached && driver->evading == 0 && d > 70.0f);
        cameBack = escaped && d < 18.5f;
    }
    EXPECT_TRUE(reached);
    EXPECT_TRUE(escaped);
    EXPECT_TRUE(cameBack);
    driver->setTarget(nullptr);
}

TEST(ChaseTactics, TheRows)
{
    const struct
    {
        int id;
        const char* name;
        int tier;
        int transitions;
        int firstTarget;
        int lastTarget;
        int states;
    } rows[] = {
        {MIN_MAX_MESH, "TACTIC_MIN_MAX_MESH", 3, 2, MESH_ATTACK, MESH_EVADE, 0},
        {MESH_ATTACK, "HANDLE_MIN_MAX_MESH_ATTACK", 2, 2, 30, 16, 2},
        {MESH_EVADE, "HANDLE_MIN_MAX_MESH_EVADE", 2, 2, 30, 16, 2},
        {FOLLOW_MESH, "TACTIC_FOLLOW_MESH", 0, 4, FOLLOW_MESH_POINT, 16, 0},
        {FOLLOW_MESH_POINT, "HANDLE_FOLLOW_MESH_POINT", 0, 2, 30, 16, 2},
        {FOLLOW_MESH_USER, "HANDLE_FOLLOW_MESH_USER", 0, 2, 30, 16, 2},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        // An assertion rather than an expectation, because the next line dereferences the entry.
        ASSERT_NE(gTacticRegistry[r.id], nullptr);
        const TacticDescriptor& d = gTacticRegistry[r.id]->descriptor();
        EXPECT_STREQ(d.name, r.name);
        EXPECT_EQ(d.tier, r.tier);
        EXPECT_EQ(d.transitionCount, r.transitions);
        EXPECT_EQ(d.transitions[0].targetId, r.firstTarget);
        // Checks only the first and last transitions, so each row needs at least one.
        EXPECT_EQ(d.transitions[r.transitions - 1].targetId, r.lastTarget);
        EXPECT_EQ(d.stateCount, r.states);
    }
    // The planners' "termSrch" record is filled but past the count: never answered, no totals.
    for (int id : {MIN_MAX_MESH, FOLLOW_MESH})
    {
        const TacticDescriptor& d = gTacticRegistry[id]->descriptor();
        EXPECT_STREQ(d.states[0].name, "termSrch");
        EXPECT_EQ(d.states[0].nextIds[0], 14);
        EXPECT_EQ(d.states[0].weightTotals[0], 0);
        CAskingActor actor;
        // The state count is 0 for both planners, so no state can be picked although record 0
        // holds data.
        EXPECT_EQ(gTacticRegistry[id]->firstState(actor, nullptr), -1);
        actor.aiMeshNode = -1;
        EXPECT_FALSE(gTacticRegistry[id]->prerequisitesHold(actor, nullptr));
        // Node 0 is a valid mesh node; only -1 stands for being off the mesh here.
        actor.aiMeshNode = 0;
        EXPECT_TRUE(gTacticRegistry[id]->prerequisitesHold(actor, nullptr));
    }
    EXPECT_STREQ(gTacticRegistry[MESH_EVADE]->descriptor().states[0].name, "termMinMaxEvade");
    EXPECT_STREQ(gTacticRegistry[FOLLOW_MESH_USER]->descriptor().states[1].name,
                 "termFollowMeshUser");
}
