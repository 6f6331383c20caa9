#include "ai/CVehicleAI.h"

#include "ai/CAIMesh.h"
#include "ai/SearchGate.h"
#include "ai/tactics/CTactic.h"
#include "ai/tactics/RecoveryTactics.h"
#include "ai/tactics/RouteTactics.h"
#include "core/ArchiveStream.h"
#include "core/CGameClock.h"
#include "core/CList.h"
#include "core/CNameRegistry.h"
#include "core/CObjectBuilder.h"
#include "core/NumericHelpers.h"
#include "core/WorldGlobals.h"
#include "objects/CActor.h"
#include "objects/CSpawnPointList.h"
#include "physics/CRigidBody.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "terrain/CTerrain.h"
#include "tests/ai/AITestActors.h"
#include "tests/ai/RingMesh.h"
#include "tests/core/ResourceFolder.h"
#include "vehicles/CCar.h"
#include "weapons/CWeapon.h"
#include "weapons/CWeaponSystem.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>
#include <unistd.h>

namespace
{
constexpr int DO_SEARCH = 20;
constexpr int PATH_TO_TARGET = 32;
constexpr int HANDLE_FOLLOW_PATH = 21;
constexpr int FOLLOW_REVERSE = 30;
constexpr int RAM_ONLY = 6;
constexpr int TOO_FAR_SEARCH = 18;

// The sample terrain with the ground around the user's start closed off by a ring of slopes,
// and the AI mesh built from that start loaded as the current mesh.
struct SampleMeshTest : testing::Test
{
    CResourceFolder folder;
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};
    CTerrain terrain;

    void SetUp() override
    {
        std::ifstream in(std::string(GS_DATA_DIR) + "/SAMPLE.MRM", std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        ASSERT_TRUE(terrain.readTerrainFile(
            "SAMPLE.MRM", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        loadRingMesh(terrain, folder, 2048, 2432, {2240, 6, 1616 + 600});
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_GT(gAIMesh->nodes.size(), 500u);
        gSearchOwner = nullptr;
        beginAIFrame();
    }
    void TearDown() override { unloadAIMesh(); }

    // Gives the car a controller, starts its tactic and drives until done or out of frames;
    // answers the frames used.
    int run(CKinematicCar& car, CVehicleAI& ai, int tactic, int frames)
    {
        ai.start(car, tactic);
        int frame = 0;
        for (; frame < frames && ai.currentTactic() != -1; ++frame)
        {
            beginAIFrame();
            ai.step(car);
            car.drive(ai);
        }
        return frame;
    }
};

AIRoute routeThrough(const std::vector<CVector3>& points)
{
    AIRoute route;
    route.pointCount = static_cast<int32_t>(points.size());
    route.points = points;
    for (const CVector3& p : points)
    {
        route.nodes.push_back(gAIMesh->findNodeByCell(p.x, p.z));
    }
    return route;
}
} // namespace

TEST_F(SampleMeshTest, TheControllerDrivesARouteToItsGoal)
{
    auto* car = new CKinematicCar();
    CRef<CKinematicCar> owner = CRef<CKinematicCar>::adopt(car);
    auto* ai = new CVehicleAI();
    car->aiController = ai; // the actor holds the controller's one reference
    ai->pathFollower->cruiseSpeed = 20.0f;
    car->place(2100, 2100, 0.0f);
    ASSERT_GE(car->aiMeshNode, 0);
    AIRoute route = routeThrough({{2300, 0, 2150}, {2350, 0, 2350}, {2120, 0, 2380}});
    for (int32_t node : route.nodes)
    {
        ASSERT_GE(node, 0);
    }
    ai->pathFollower->assignedRoute = &route;
    const int frames = run(*car, *ai, DO_SEARCH, 4000);
    EXPECT_EQ(ai->currentTactic(), -1) << "still driving after " << frames << " frames";
    EXPECT_EQ(ai->pathFollower->routeDone, 1);
    // The route is done once its last point is within 30 units.
    EXPECT_LT(distanceXZ(car->transform.row(3), route.points[2]), 40.0f);
    EXPECT_FALSE(gSearchRefused && gSearchOwner != nullptr);
}

TEST_F(SampleMeshTest, TheControllerChasesAMovingTarget)
{
    auto* car = new CKinematicCar();
    CRef<CKinematicCar> owner = CRef<CKinematicCar>::adopt(car);
    auto* ai = new CVehicleAI();
    car->aiController = ai;
    ai->pathFollower->cruiseSpeed = 20.0f;
    car->place(2100, 2100, 0.0f);
    auto walker = CRef<CWalker>::adopt(new CWalker());
    walker->transform.setRow(3, {2150, 0, 2350});
    walker->aiMeshNode = gAIMesh->findNodeByCell(2150, 2350);
    ASSERT_GE(walker->aiMeshNode, 0);
    ai->setTarget(walker.get());
    const float start = distanceXZ(car->transform.row(3), walker->transform.row(3));
    float closest = start;
    ai->start(*car, PATH_TO_TARGET);
    for (int frame = 0; frame < 2000; ++frame)
    {
        beginAIFrame();
        if (ai->currentTactic() == -1)
        {
            ai->start(*car, PATH_TO_TARGET); // plan again toward where the target is now
        }
        ai->step(*car);
        car->drive(*ai);
        walker->walk(1.0f * DT);
        closest = std::min(closest, distanceXZ(car->transform.row(3), walker->transform.row(3)));
    }
    EXPECT_GT(start, 200.0f);
    EXPECT_LT(closest, 30.0f) << "walker at " << walker->transform.row(3).x;
    ai->setTarget(nullptr);
}

// The sample car, loaded from the data folder, standing on the sample terrain inside the ring and
// driven by its controller through its pedals and steering, frame by frame.
struct SampleCarTest : SampleMeshTest
{
    CNameRegistry registry;
    CSpawnPointList spawns;
    std::string previous;
    CRef<CCar> car;

    void SetUp() override
    {
        SampleMeshTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        shutdownFileSystem(); // the mesh is read; the car comes from the data folder
        previous = std::filesystem::current_path().string();
        std::filesystem::current_path(GS_DATA_DIR);
        initFileSystem(nullptr);
        gNameRegistry = &registry;
        gSpawnPointList = &spawns;
        gWorldObjects = new CEntityList();
        gTerrain = &terrain;
        gGameClock.fixedStep = DT;
        CObjectHeader* object = loadObject("dart.vdf");
        ASSERT_NE(object, nullptr);
        ASSERT_TRUE(object->isKindOf(CCar::TAG));
        car = CRef<CCar>::adopt(static_cast<CCar*>(object));
    }
    void TearDown() override
    {
        car = {};
        gGameClock.fixedStep = 0.0;
        gTerrain = nullptr;
        if (gWorldObjects != nullptr)
        {
            gWorldObjects->release();
            gWorldObjects = nullptr;
        }
        gSpawnPointList = nullptr;
        gNameRegistry = nullptr;
        if (!previous.empty())
        {
            std::filesystem::current_path(previous);
        }
        SampleMeshTest::TearDown();
    }

    // Stands the car on the ground at (x, z) facing the heading, engine running, with a
    // controller that the car holds.
    CVehicleAI* drive(float x, float z, float heading)
    {
        CMatrix43 frame;
        frame.setRow(0, {std::cos(heading), 0, -std::sin(heading)});
        frame.setRow(1, {0, 1, 0});
        frame.setRow(2, {std::sin(heading), 0, std::cos(heading)});
        frame.setRow(3, {x, terrain.heightAt(x, z) + 1.0f, z});
        car->transform = frame;
        car->activate();
        car->placeOnGround(frame, 0.0f);
        car->stateFlags &= ~CCombatVehicle::DRIVERLESS;
        car->engine.running = 1;
        car->aiMeshNode = gAIMesh->findNodeByCell(x, z);
        auto* ai = new CVehicleAI();
        car->aiController = ai;
        ai->pathFollower->cruiseSpeed = 15.0f;
        return ai;
    }
    // One frame: the controller decides, the car takes its controls and moves.
    void frame(CVehicleAI& ai)
    {
        beginAIFrame();
        ai.step(*car);
        car->setPedal(ai.throttle());
        car->steering = ai.steering();
        car->stepPhysics(DT);
        gGameClock.gameTime += static_cast<uint32_t>(DT * 1000.0f);
        const CVector3 p = car->transform.row(3);
        const int32_t node = gAIMesh->findNodeFromHint(car->aiMeshNode, p.x, p.z);
        car->aiMeshNode = node >= 0 ? node : gAIMesh->findNodeByCell(p.x, p.z);
    }
};

TEST_F(SampleCarTest, TheControllerDrivesTheSampleCarAlongARouteToItsGoal)
{
    CVehicleAI* ai = drive(2100, 2100, 0.0f);
    ASSERT_GE(car->aiMeshNode, 0);
    AIRoute route = routeThrough({{2300, 0, 2150}, {2350, 0, 2350}, {2120, 0, 2380}});
    ai->pathFollower->assignedRoute = &route;
    ai->start(*car, DO_SEARCH);
    float fastest = 0.0f;
    int frames = 0;
    for (; frames < 6000 && ai->currentTactic() != -1; ++frames)
    {
        frame(*ai);
        fastest = std::max(fastest, car->getSpeed());
    }
    EXPECT_EQ(ai->currentTactic(), -1)
        << "still driving after " << frames << " frames at " << car->transform.row(3).x << ", "
        << car->transform.row(3).z;
    EXPECT_EQ(ai->pathFollower->routeDone, 1);
    EXPECT_LT(distanceXZ(car->transform.row(3), route.points[2]), 40.0f);
    EXPECT_GT(fastest, 5.0f); // it drove, not crept
    EXPECT_EQ(car->stateFlags & CCombatVehicle::KILLED, 0u);
}

TEST_F(SampleCarTest, TheControllerChasesAMovingTargetWithTheSampleCar)
{
    CVehicleAI* ai = drive(2100, 2100, 0.0f);
    auto walker = CRef<CWalker>::adopt(new CWalker());
    walker->transform.setRow(3, {2150, 0, 2350});
    walker->aiMeshNode = gAIMesh->findNodeByCell(2150, 2350);
    ASSERT_GE(walker->aiMeshNode, 0);
    ai->setTarget(walker.get());
    const float start = distanceXZ(car->transform.row(3), walker->transform.row(3));
    float closest = start;
    ai->start(*car, PATH_TO_TARGET);
    // Twenty-two seconds: the car's path ends within 30 units of where the target was when it
    // planned, and the car coasts on past it before it plans again; it comes to about 40 units.
    for (int n = 0; n < 440; ++n)
    {
        if (ai->currentTactic() == -1)
        {
            ai->start(*car, PATH_TO_TARGET); // plan again toward where the target is now
        }
        frame(*ai);
        walker->walk(1.0f * DT);
        closest = std::min(closest, distanceXZ(car->transform.row(3), walker->transform.row(3)));
    }
    EXPECT_GT(start, 200.0f);
    EXPECT_LT(closest, 45.0f) << "car at " << car->transform.row(3).x << ", "
                              << car->transform.row(3).z;
    ai->setTarget(nullptr);
}

// Planning a route starts a car's engine when it is off; a sound engine always starts.
TEST_F(SampleCarTest, ARouteSearchStartsAStoppedEngine)
{
    drive(2100, 2100, 0.0f);
    car->engine.running = 0;
    car->engine.busyTime = 0.0f;
    car->engine.engineState = 4;
    enterRouteSearch(*car, nullptr);
    EXPECT_EQ(car->engine.running, 1);
    EXPECT_FLOAT_EQ(car->driveDirection, 1.0f);
    enterRouteSearch(*car, nullptr); // a running engine is left running
    EXPECT_EQ(car->engine.running, 1);
}

// Open ground ahead: an upright car is not stuck, a tilted one that gives throttle without moving
// is, and backs out straight back.
TEST_F(SampleCarTest, AStillCarGivingThrottleOnOpenGroundIsStuckOnlyWhenTilted)
{
    constexpr float WEST = -1.5707963f;
    constexpr float EAST = 1.5707963f;
    struct Case
    {
        float x, heading, throttle, upY;
        bool stuck;
    } cases[] = {
        {2200, EAST, 1.0f, 1.0f, false}, // upright, nothing ahead
        {2200, EAST, 1.0f, 0.5f, true},  // tilted, nothing ahead: straight back
        {2200, WEST, -1.0f, 0.5f, true}, // reverse throttle counts too
        {2200, EAST, 0.1f, 0.5f, false}, // too little throttle
        {2200, EAST, -0.1f, 0.5f, false},
    };
    CVehicleAI* ai = drive(2200, 2200, 0.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << " throttle " << c.throttle << " up " << c.upY);
        CMatrix43 frame;
        frame.setRow(0, {std::cos(c.heading), 0, -std::sin(c.heading)});
        frame.setRow(1, {0, c.upY, 0});
        frame.setRow(2, {std::sin(c.heading), 0, std::cos(c.heading)});
        frame.setRow(3, {c.x, 0, 2200});
        car->placeOnGround(frame, 0.0f); // on the ground, then at the case's attitude
        frame.setRow(3, car->transform.row(3));
        car->transform = frame;
        car->rigidBody->setVelocity(CVector3{});
        ai->setControl(AI_THROTTLE_SLOT, c.throttle);
        ai->escapeNormal = {};
        ASSERT_LE(car->getSpeed(), 0.8f);
        EXPECT_EQ(isStuck(*car, nullptr), c.stuck);
        if (c.stuck)
        {
            EXPECT_NEAR(ai->escapeNormal.x, -std::sin(c.heading), 1e-5f); // minus the forward row
        }
    }
    // Moving faster than 0.8 is progress, whatever is ahead.
    car->transform.setRow(1, {0, 0.5f, 0});
    car->rigidBody->setVelocity(CVector3{2.0f, 0, 0});
    ai->setControl(AI_THROTTLE_SLOT, 1.0f);
    ASSERT_GT(car->getSpeed(), 0.8f);
    EXPECT_FALSE(isStuck(*car, nullptr));
}

// Following a path at the foot of the ring's slope, the stuck car backs out in reverse for 1.1
// seconds, then drives forward again with its waypoint taken as reached.
TEST_F(SampleCarTest, AStuckFollowerBacksOutForAMomentThenGoesOn)
{
    CVehicleAI* ai = drive(2060, 2200, -1.5707963f);
    AIRoute route = routeThrough({{2300, 0, 2150}});
    ai->pathFollower->assignedRoute = &route;
    ai->start(*car, HANDLE_FOLLOW_PATH);
    ai->setControl(AI_THROTTLE_SLOT, 1.0f);
    car->rigidBody->setVelocity(CVector3{});
    beginAIFrame();
    ai->step(*car);
    ASSERT_EQ(ai->currentTactic(), FOLLOW_REVERSE);
    EXPECT_FLOAT_EQ(car->driveDirection, -1.0f);
    EXPECT_FLOAT_EQ(ai->handlerDeadline, aiGameSeconds() + 1.1f);
    EXPECT_NE(ai->steering(), 0.0f); // steering hard one way while it backs out
    gGameClock.gameTime += 1000;
    beginAIFrame();
    ai->step(*car);
    EXPECT_EQ(ai->currentTactic(), FOLLOW_REVERSE); // not yet: 1.0 of 1.1 seconds
    gGameClock.gameTime += 200;
    beginAIFrame();
    ai->step(*car);
    EXPECT_NE(ai->currentTactic(), FOLLOW_REVERSE);
    EXPECT_FLOAT_EQ(car->driveDirection, 1.0f);
    EXPECT_EQ(ai->pathFollower->waypointReached, 1);
    ai->pathFollower->assignedRoute = nullptr;
}

TEST(CVehicleAI, SteeringMovesHalfWayAndTheRampGetsTheGoal)
{
    CKinematicCar car;
    auto ai = CRef<CVehicleAI>::adopt(new CVehicleAI());
    car.heading = 0.0f;
    ai->steerToHeading(car, 0.25f); // goal 0.5
    EXPECT_FLOAT_EQ(ai->steering(), 0.25f);
    ai->steerToHeading(car, 0.25f);
    EXPECT_FLOAT_EQ(ai->steering(), 0.375f);
    EXPECT_FLOAT_EQ(ai->steeringRamp.target, 0.5f);
    ai->steerStraight(car);
    EXPECT_FLOAT_EQ(ai->steering(), 0.1875f);
    EXPECT_FLOAT_EQ(ai->steeringRamp.target, 0.0f);
    ai->personality.traits[0] = 0.2f;
    ai->easeThrottleUp(car);
    EXPECT_FLOAT_EQ(ai->throttle(), 0.2f);
    for (int i = 0; i < 50; ++i)
    {
        ai->easeThrottleUp(car);
    }
    EXPECT_FLOAT_EQ(ai->throttle(), 0.8f);
    ai->fullReverseThrottle(car);
    EXPECT_FLOAT_EQ(ai->throttle(), -0.9999f);
}

TEST(CVehicleAI, ATargetThatIsNoLongerAliveIsNone)
{
    auto ai = CRef<CVehicleAI>::adopt(new CVehicleAI());
    auto walker = CRef<CWalker>::adopt(new CWalker());
    ai->setTarget(walker.get());
    EXPECT_EQ(ai->getTarget(), walker.get());
    walker->fallDead();
    ai->setTarget(walker.get());
    EXPECT_EQ(ai->getTarget(), nullptr);
}

TEST(CVehicleAI, HitsWithoutAnAttackerClearTheStampsOnlyWhenOld)
{
    auto ai = CRef<CVehicleAI>::adopt(new CVehicleAI());
    auto attacker = CRef<CWalker>::adopt(new CWalker());
    gGameClock.frameCount = 100;
    ai->recordHit(attacker.get(), 1);
    EXPECT_EQ(ai->hitRecord.values[0], 100);
    EXPECT_EQ(ai->hitRecord.values[2], 100);
    EXPECT_EQ(ai->flaggedAttacker, attacker.get());
    gGameClock.frameCount = 101;
    ai->recordHit(nullptr, 0);
    EXPECT_EQ(ai->hitRecord.values[2], 100);
    gGameClock.frameCount = 102;
    ai->recordHit(nullptr, 0);
    EXPECT_EQ(ai->hitRecord.values[0], -10);
    EXPECT_EQ(ai->hitRecord.values[1], -10);
    EXPECT_EQ(ai->hitRecord.values[2], -10);
}

TEST(CTactic, TheRegistryAndTheEvaluationOrder)
{
    ASSERT_NE(gTacticRegistry[20], nullptr);
    EXPECT_STREQ(gTacticRegistry[20]->getDescriptor(), "DO_SEARCH");
    EXPECT_STREQ(gTacticRegistry[21]->getDescriptor(), "HANDLE_FOLLOW_PATH");
    EXPECT_STREQ(gTacticRegistry[32]->getDescriptor(), "HANDLE_PATH_TO_TARGET");
    EXPECT_STREQ(gTacticRegistry[33]->getDescriptor(), "HANDLE_FOLLOW_PATH_TO_TARGET");
    EXPECT_STREQ(gTacticRegistry[34]->getDescriptor(), "HANDLE_EXACT_PATH");
    const CTacticBase base;
    EXPECT_STREQ(base.getDescriptor(), "None");
    // A state of count 0 whose first entry holds 14 sums to 0; a single next sums to 1.
    const TacticDescriptor& follow = gTacticRegistry[21]->descriptor();
    EXPECT_EQ(follow.states[0].weightTotals[0], 0);
    EXPECT_EQ(follow.states[0].nextIds[0], 14);
    EXPECT_EQ(gTacticRegistry[20]->descriptor().states[0].weightTotals[4], 1);
    CKinematicCar car;
    EXPECT_TRUE(gTacticRegistry[21]->prerequisitesHold(car, nullptr)); // none to hold
    EXPECT_EQ(gTacticRegistry[34]->firstTransition(car, nullptr), -1); // none to take
}

TEST(TacticMemory, RoundTripsAndATruncatedReadFails)
{
    TacticMemory memory;
    for (int i = 0; i < 50; ++i)
    {
        memory.driverData[i] = i * 3 - 7;
    }
    memory.driverValue = 42;
    memory.timeUpAt = 12.5f;
    FILE* stream = std::tmpfile();
    ASSERT_TRUE(memory.serialize(stream, true, false));
    const long size = std::ftell(stream);
    std::rewind(stream);
    TacticMemory loaded;
    ASSERT_TRUE(loaded.serialize(stream, false, false));
    EXPECT_TRUE(std::equal(memory.driverData, memory.driverData + 50, loaded.driverData));
    EXPECT_EQ(loaded.driverValue, 42);
    EXPECT_EQ(loaded.timeUpAt, 12.5f);
    EXPECT_EQ(loaded.driverEntity, nullptr);
    std::fclose(stream);
    stream = std::tmpfile();
    ASSERT_TRUE(memory.serialize(stream, true, false));
    std::fflush(stream);
    ASSERT_EQ(ftruncate(fileno(stream), size / 2), 0);
    std::rewind(stream);
    EXPECT_FALSE(loaded.serialize(stream, false, false));
    std::fclose(stream);
}

namespace
{
// A controller with every saved field set to a value of its own, the entities taken from the
// mission list so that their references can be saved.
void fillController(CVehicleAI& ai, CEntity& first, CEntity& second)
{
    ai.personality = {3, {0.3f, 0.4f, 0.5f, 0.6f}};
    ai.pathFollower->cruiseSpeed = 17.0f;
    ai.pathFollower->routeIndex = 2;
    ai.hitRecord = {{11, 12, 13, 14}, 5.5f};
    ai.followSpec = {1.5f, -2.5f, 1, &first};
    ai.avoidStart = 1234.5678;
    ai.probeLength = 7.25f;
    ai.escapeNormal = {0.6f, 0.0f, -0.8f};
    ai.avoidHeading = -1.25f;
    ai.avoidSide = -1;
    ai.probesEnabled = 0;
    ai.leftHit = 1;
    ai.rightHit = 1;
    ai.setTarget(&second);
    ai.overlays[0]->first = {1, 2, 3};
    ai.overlays[0]->red = 77;
    ai.overlays[1]->second = {-4, 5, -6};
    ai.overlays[1]->halfWidth = 0.75f;
    ai.reverseSteer = 0.125f;
    ai.interceptValue = -0.375f;
    ai.jinkSign = -1.0f;
    ai.tacticFlags = 6;
    ai.tacticWord = 7;
    ai.aiActive = 0;
    ai.tacticWordAfterActive = 8;
    ai.tacticValues[0] = 0.5f;
    ai.tacticValues[3] = -9.5f;
    ai.tacticMemory.driverData[0] = -3;
    ai.tacticMemory.driverData[49] = 49;
    ai.tacticMemory.driverValue = 21;
    ai.tacticMemory.timeUpAt = 99.5f;
    ai.tacticMemory.driverEntity = &first;
    ai.handlerDeadline = 3.5f;
    ai.handlerFlag = 1;
}

void expectFilled(const CVehicleAI& ai, CEntity& first, CEntity& second)
{
    EXPECT_EQ(ai.personality.level, 3);
    EXPECT_EQ(ai.personality.traits[3], 0.6f);
    EXPECT_EQ(ai.pathFollower->cruiseSpeed, 17.0f);
    EXPECT_EQ(ai.pathFollower->routeIndex, 2);
    const int32_t hits[] = {11, 12, 13, 14};
    EXPECT_TRUE(std::equal(hits, hits + 4, ai.hitRecord.values));
    EXPECT_EQ(ai.hitRecord.scalar, 5.5f);
    EXPECT_EQ(ai.followSpec.sideOffset, 1.5f);
    EXPECT_EQ(ai.followSpec.backOffset, -2.5f);
    EXPECT_EQ(ai.followSpec.close, 1);
    EXPECT_EQ(ai.followSpec.leader, &first);
    EXPECT_EQ(ai.avoidStart, double(1234.5678f)); // the nearest 32-bit float
    EXPECT_EQ(ai.probeLength, 7.25f);
    EXPECT_EQ(ai.escapeNormal, (CVector3{0.6f, 0.0f, -0.8f}));
    EXPECT_EQ(ai.avoidHeading, -1.25f);
    EXPECT_EQ(ai.avoidSide, -1);
    EXPECT_EQ(ai.probesEnabled, 0);
    EXPECT_EQ(ai.leftHit, 1);
    EXPECT_EQ(ai.rightHit, 1);
    EXPECT_EQ(ai.getTarget(), &second);
    EXPECT_EQ(ai.overlays[0]->first, (CVector3{1, 2, 3}));
    EXPECT_EQ(ai.overlays[0]->red, 77);
    EXPECT_EQ(ai.overlays[1]->second, (CVector3{-4, 5, -6}));
    EXPECT_EQ(ai.overlays[1]->halfWidth, 0.75f);
    EXPECT_EQ(ai.reverseSteer, 0.125f);
    EXPECT_EQ(ai.interceptValue, -0.375f);
    EXPECT_EQ(ai.jinkSign, -1.0f);
    EXPECT_EQ(ai.tacticFlags, 6);
    EXPECT_EQ(ai.tacticWord, 7);
    EXPECT_EQ(ai.aiActive, 0);
    EXPECT_EQ(ai.tacticWordAfterActive, 8);
    EXPECT_EQ(ai.tacticValues[0], 0.5f);
    EXPECT_EQ(ai.tacticValues[3], -9.5f);
    EXPECT_EQ(ai.tacticMemory.driverData[0], -3);
    EXPECT_EQ(ai.tacticMemory.driverData[49], 49);
    EXPECT_EQ(ai.tacticMemory.driverValue, 21);
    EXPECT_EQ(ai.tacticMemory.timeUpAt, 99.5f);
    EXPECT_EQ(ai.tacticMemory.driverEntity, &first);
    EXPECT_EQ(ai.handlerDeadline, 3.5f);
    EXPECT_EQ(ai.handlerFlag, 1);
}

struct ControllerRecordTest : testing::Test
{
    CPtrList<CObjectHeader> objects;
    CRef<CWalker> first = CRef<CWalker>::adopt(new CWalker());
    CRef<CWalker> second = CRef<CWalker>::adopt(new CWalker());

    void SetUp() override
    {
        objects.append(first.get());
        objects.append(second.get());
        gMissionObjects = &objects;
    }
    void TearDown() override
    {
        gMissionObjects = nullptr;
        gSerializeText = true;
    }
    // The bytes a filled controller saves.
    std::string savedRecord()
    {
        auto ai = CRef<CVehicleAI>::adopt(new CVehicleAI());
        fillController(*ai, *first, *second);
        FILE* stream = std::tmpfile();
        EXPECT_TRUE(ai->save(stream));
        const long size = std::ftell(stream);
        std::string bytes(static_cast<size_t>(size), '\0');
        std::rewind(stream);
        EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), stream), bytes.size());
        std::fclose(stream);
        ai->setTarget(nullptr);
        return bytes;
    }
    // Loads the bytes into a new controller; answers the load's result.
    bool loads(const std::string& bytes, CRef<CVehicleAI>& into)
    {
        into = CRef<CVehicleAI>::adopt(new CVehicleAI());
        FILE* stream = std::tmpfile();
        std::fwrite(bytes.data(), 1, bytes.size(), stream);
        std::rewind(stream);
        const bool done = into->load(stream);
        std::fclose(stream);
        return done;
    }
};
} // namespace

TEST_F(ControllerRecordTest, EveryFieldRoundTripsInBothForms)
{
    for (const bool text : {true, false})
    {
        SCOPED_TRACE(text ? "text" : "binary");
        gSerializeText = text;
        CRef<CVehicleAI> loaded;
        ASSERT_TRUE(loads(savedRecord(), loaded));
        expectFilled(*loaded, *first, *second);
        loaded->setTarget(nullptr);
    }
}

TEST_F(ControllerRecordTest, AWrongTagOrATruncatedRecordFailsTheLoad)
{
    gSerializeText = false;
    const std::string bytes = savedRecord();
    CRef<CVehicleAI> loaded;
    for (const size_t at : {size_t(0), size_t(4)}) // the record's tag 10, the personality's 11
    {
        std::string wrong = bytes;
        wrong[at] = 12;
        EXPECT_FALSE(loads(wrong, loaded)) << at;
    }
    for (size_t size = 0; size < bytes.size(); size += 3)
    {
        EXPECT_FALSE(loads(bytes.substr(0, size), loaded)) << size;
        loaded->setTarget(nullptr);
    }
    EXPECT_TRUE(loads(bytes, loaded));
    loaded->setTarget(nullptr);
}

// An actor saves its controller's record first; the load of a new actor gives it a controller
// to take it, and an actor without one saves and loads without one.
TEST_F(ControllerRecordTest, AnActorCarriesItsControllerThroughASave)
{
    for (const bool withController : {true, false})
    {
        SCOPED_TRACE(withController ? "with a controller" : "without");
        auto saved = CRef<CKinematicCar>::adopt(new CKinematicCar());
        saved->rangeFactor = 12.5f;
        if (withController)
        {
            auto* ai = new CVehicleAI();
            saved->aiController = ai;
            fillController(*ai, *first, *second);
        }
        FILE* stream = std::tmpfile();
        ASSERT_TRUE(saved->save(stream));
        std::rewind(stream);
        auto loaded = CRef<CKinematicCar>::adopt(new CKinematicCar());
        EXPECT_TRUE(loaded->load(stream));
        std::fclose(stream);
        EXPECT_EQ(loaded->rangeFactor, 12.5f);
        CVehicleAI* ai = vehicleAIOf(*loaded);
        ASSERT_EQ(ai != nullptr, withController);
        if (ai != nullptr)
        {
            expectFilled(*ai, *first, *second);
            ai->setTarget(nullptr);
            vehicleAIOf(*saved)->setTarget(nullptr);
        }
    }
}

namespace
{
// A front gun whose own fire test passes while its target lies within 60 units and a tenth of a
// radian of the carrier's heading.
class CSightGun : public CWeapon
{
  public:
    CSightGun() : CWeapon("sight gun", 0) {}
    bool trackTarget(CObjectHeader* target, float, float, bool) override
    {
        const CMatrix43& carrier = owner->transform;
        const CVector3 d = vectorSubtract(target->transform.row(3), carrier.row(3));
        const float off =
            angleDelta(std::atan2(carrier.row(2).x, carrier.row(2).z), std::atan2(d.x, d.z));
        return std::hypot(d.x, d.z) < 60.0f && std::fabs(off) < 0.1f;
    }
};
} // namespace

// A fighting controller on the sample car closes in on a second sample car across the sample
// terrain, first planning its way in while the target is too far, and pulls the trigger whenever
// its selected gun's own test says the shot would hit.
TEST_F(SampleCarTest, AFightingControllerClosesOnAndFiresAtATargetCar)
{
    CObjectHeader* object = loadObject("dart.vdf");
    ASSERT_NE(object, nullptr);
    CRef<CCar> enemy = CRef<CCar>::adopt(static_cast<CCar*>(object));
    CMatrix43 frame;
    frame.setRow(0, {-1, 0, 0}); // facing away, -z
    frame.setRow(1, {0, 1, 0});
    frame.setRow(2, {0, 0, -1});
    frame.setRow(3, {2180, terrain.heightAt(2180, 2330) + 1.0f, 2330});
    enemy->transform = frame;
    enemy->activate();
    enemy->placeOnGround(frame, 0.0f);
    enemy->aiMeshNode = gAIMesh->findNodeByCell(2180, 2330);
    CVehicleAI* ai = drive(2100, 2100, 0.0f);
    ai->setTarget(enemy.get());
    auto gun = CRef<CSightGun>::adopt(new CSightGun());
    gun->owner = car.get();
    car->weaponSystem->addWeapon(gun.get());
    car->weaponSystem->selectedWeapon = car->weaponSystem->weaponCount - 1;
    ASSERT_EQ(car->weaponSystem->weapon(car->weaponSystem->selectedWeapon), gun.get());
    const float start = distanceXZ(car->transform.row(3), enemy->transform.row(3));
    float closest = start;
    int firing = 0;
    int aligned = 0;
    std::set<int32_t> tactics;
    ai->start(*car, RAM_ONLY);
    for (int n = 0; n < 600; ++n)
    {
        this->frame(*ai);
        tactics.insert(ai->currentTactic());
        const bool pulled = ai->controls->slots[AI_FIRE_SLOT]->isPressed();
        const bool sighted = gun->trackTarget(enemy.get(), 0, 0, false);
        firing += pulled ? 1 : 0;
        aligned += sighted ? 1 : 0;
        closest = std::min(closest, distanceXZ(car->transform.row(3), enemy->transform.row(3)));
    }
    EXPECT_GT(start, 200.0f);
    EXPECT_LT(closest, 8.0f) << "car at " << car->transform.row(3).x << ", "
                             << car->transform.row(3).z;
    EXPECT_EQ(tactics.count(TOO_FAR_SEARCH), 1u) << "it planned its way in";
    EXPECT_EQ(tactics.count(RAM_ONLY), 1u);
    EXPECT_GT(firing, 20);
    // The trigger follows the gun's test of the frame before the car moved on.
    EXPECT_NEAR(firing, aligned, 10);
    ai->setTarget(nullptr);
    this->frame(*ai);
    EXPECT_FALSE(ai->controls->slots[AI_FIRE_SLOT]->isPressed()); // no target, no shot
}
