#include "DrivenCarFiles.h"
#include "core/CGameClock.h"
#include "core/CRandom.h"
#include "core/WorldGlobals.h"
#include "meshes/CLight.h"
#include "objects/CLightFlare.h"
#include "physics/CDamageManager.h"
#include "terrain/CMapWallSet.h"
#include "terrain/CTerrain.h"
#include "weapons/CMapWallContact.h"
#include "weapons/CSpecial.h"
#include "weapons/CWeaponSystem.h"

#include <cmath>
#include <gtest/gtest.h>

using drivencar::FRAME;

TEST(CCarPhysics, CutsAFrameIntoSubsteps)
{
    const struct
    {
        float dt;
        bool viewed;
        bool upsideDown;
        int count;
        float step;
    } cases[] = {
        {0.25f, false, false, 4, 0.025f}, {0.25f, true, false, 8, 0.0125f},
        {0.01f, false, false, 1, 0.01f},  {0.01f, true, false, 1, 0.01f},
        {0.25f, true, true, 4, 0.025f},   {0.05f, false, false, 3, 0.05f / 3.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.dt << " viewed " << c.viewed);
        const Substeps steps = CCar::substepsFor(c.dt, c.viewed, c.upsideDown);
        EXPECT_EQ(steps.count, c.count);
        EXPECT_FLOAT_EQ(steps.step, c.step);
    }
}

TEST(CCarPhysics, LandingDamageGrowsPastTwentyAndOnTheRoof)
{
    const struct
    {
        float impactSpeed;
        float bodySpeed;
        float roof;
        float damage;
    } cases[] = {
        {20.0f, 20.0f, 1.0f, 0.0f},     {30.0f, 30.0f, 1.0f, 1500.0f}, {8.0f, 12.0f, -0.5f, 120.0f},
        {30.0f, 10.0f, -1.0f, 1500.0f}, {0.0f, 20.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.impactSpeed);
        EXPECT_FLOAT_EQ(CCar::impactDamage(c.impactSpeed, c.bodySpeed, c.roof), c.damage);
    }
}

// A landing's "Impact" sound: volume 50 and 50 more per 3000 of damage, at most 100.
TEST(CCarPhysics, TheImpactSoundGrowsWithTheDamage)
{
    const struct
    {
        float damage;
        int32_t volume;
    } cases[] = {{1500.0f, 75}, {0.0f, 50}, {3000.0f, 100}, {9000.0f, 100}, {30.0f, 51}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(CCar::impactVolume(c.damage), c.volume) << c.damage;
    }
}

TEST(CCarPhysics, SteeringNarrowsWithSpeed)
{
    const float quarter = 3.14159265f / 4.0f;
    const struct
    {
        float steering;
        float speed;
        float angle;
    } cases[] = {
        {1.0f, 0.0f, quarter},
        {-0.5f, 0.0f, -quarter * 0.5f},
        {1.0f, -20.0f, quarter * (1.0f - 0.434f)},
        {1.0f, 100.0f, quarter * 0.1f},
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(CCar::steerAngleFor(c.steering, c.speed), c.angle) << c.speed;
    }
}

TEST_F(DrivenCar, SettlesOnItsSpringsAndComesToRest)
{
    CRef<CCar> car = this->car();
    ASSERT_TRUE(car);
    ASSERT_NE(car->rigidBody, nullptr);
    CMatrix43 raised = car->transform;
    raised.m[3][1] = 0.5f;
    car->setBodyTransform(raised, CVector3(0.0f, -1.0f, 0.0f), CVector3{});
    drive(*car, 3.0f);
    // The rest test stops the step at the first moment the car is slow, a little below the
    // springs' balance.
    EXPECT_NEAR(car->transform.m[3][1], 0.0f, 0.1f);
    EXPECT_NE(car->stateFlags & CCar::AT_REST, 0u);
    EXPECT_EQ(car->stateFlags & CCar::AIRBORNE, 0u);
    for (const CWheel* wheel : car->wheels)
    {
        // Near the springs' rest: the rest compression over the whole travel.
        const float rest = -wheel->restOffset / (wheel->bumpTravel - wheel->restOffset);
        EXPECT_NEAR(wheel->suspensionTravel(), rest, 0.15f);
    }
}

TEST_F(DrivenCar, AcceleratesStraightAheadThenBrakesToAStop)
{
    CRef<CCar> car = this->car();
    ASSERT_TRUE(car);
    car->setPedal(1.0f);
    drive(*car, 1.0f);
    const float afterOne = forwardSpeed(*car);
    drive(*car, 2.0f);
    const float afterThree = forwardSpeed(*car);
    EXPECT_GT(afterOne, 3.0f);
    EXPECT_GT(afterThree, afterOne);
    EXPECT_GT(car->transform.m[3][2], 10.0f);
    EXPECT_NEAR(car->transform.m[3][0], 0.0f, 0.1f); // no drift sideways
    EXPECT_NEAR(car->transform.m[3][1], 0.0f, 0.2f);
    EXPECT_GT(car->transform.m[1][1], 0.99f); // upright
    EXPECT_GE(car->engine.gear, 2);

    car->setPedal(-1.0f);
    drive(*car, 0.5f);
    EXPECT_LT(forwardSpeed(*car), afterThree - 2.0f);
    drive(*car, 4.0f);
    EXPECT_NEAR(forwardSpeed(*car), 0.0f, 0.2f); // stopped, not rolling backwards
}

TEST_F(DrivenCar, AGrippingCarTurnsItsEngineWithItsWheels)
{
    // The car marks traction with its bit 0x2, which the engine reads as sliding: a car that grips
    // must still have its engine geared to its wheels, not revving free.
    CRef<CCar> car = this->car();
    ASSERT_TRUE(car);
    car->setPedal(0.5f);
    drive(*car, 3.0f);
    ASSERT_NE(car->stateFlags & CCar::TRACTION, 0u);
    ASSERT_EQ(car->skidding, 0);
    const float wheelRpm =
        std::fabs(forwardSpeed(*car)) * 9.549296f * car->wheels[2]->invRadius; // left back
    const float geared = car->engine.rpmFromDriveSpeed(wheelRpm, car->engine.gear);
    EXPECT_NEAR(car->engine.engineSpeed, geared, 0.1f * geared) << car->engine.gear;
}

TEST_F(DrivenCar, SteersTowardItsRightAndLeft)
{
    for (const float steering : {1.0f, -1.0f})
    {
        CRef<CCar> car = this->car();
        ASSERT_TRUE(car);
        car->setPedal(0.5f);
        car->steering = steering;
        drive(*car, 1.0f); // a quarter circle; in 2 s the car comes round past half of one
        const CVector3 heading = car->transform.row(2);
        EXPECT_GT(heading.x * steering, 0.3f) << steering;
        EXPECT_GT(car->transform.m[3][0] * steering, 1.0f) << steering;
        EXPECT_GT(car->transform.m[1][1], 0.95f);
    }
}

// The landing is measured from where the fall began, also when the wheels touch a substep before
// the springs bottom out; the viewed car steps twice as finely.
TEST_F(DrivenCar, DiesOnlyAfterAFallOfMoreThanThirty)
{
    for (const bool viewed : {false, true})
    {
        for (const float height : {20.0f, 36.0f})
        {
            SCOPED_TRACE(testing::Message() << height << " viewed " << viewed);
            CRef<CCar> car = this->car();
            ASSERT_TRUE(car);
            gViewedObject = viewed ? car.get() : nullptr;
            CMatrix43 raised = car->transform;
            raised.m[3][1] = height;
            car->setBodyTransform(raised, CVector3(0.0f, -1.0f, 0.0f), CVector3{});
            drive(*car, 3.0f);
            EXPECT_EQ((car->stateFlags & CEntity::KILLED) != 0, height > 30.0f);
            gViewedObject = nullptr;
        }
    }
}

// A car that drives down a long slope on its wheels never falls: its peak height follows it
// down, and it reaches the foot alive however high the slope.
TEST_F(DrivenCar, DrivesDownASlopeHigherThanALethalFallAndLives)
{
    CTerrain terrain;
    terrain.createFlat();
    gTerrain = &terrain;
    const float x0 = 1024.0f;
    const float z0 = 1024.0f;
    const float length = 300.0f; // the slope runs from z0 down to z0 + 300, flat beyond
    for (const float grade : {0.25f, 0.4f})
    {
        SCOPED_TRACE(grade);
        for (float x = x0 - 64.0f; x <= x0 + 64.0f; x += 16.0f)
        {
            for (float z = z0 - 64.0f; z <= z0 + 700.0f; z += 16.0f)
            {
                terrain.setHeightAt(x, z, 10.0f + std::max(0.0f, z0 + length - z) * grade);
            }
        }
        CRef<CCar> car = this->car();
        ASSERT_TRUE(car);
        CMatrix43 at;
        at.setRow(3, CVector3(x0, terrain.heightAt(x0, z0 + 10.0f) + 1.5f, z0 + 10.0f));
        car->placeOnGround(at, 15.0f);
        const float top = car->transform.m[3][1];
        for (int frame = 0; frame < 40 * 30 && car->transform.m[3][2] < z0 + length + 50.0f &&
                            (car->stateFlags & CEntity::KILLED) == 0;
             ++frame)
        {
            car->setThrottle(0.3f);
            car->stepPhysics(FRAME);
        }
        EXPECT_EQ(car->stateFlags & CEntity::KILLED, 0u) << "at z " << car->transform.m[3][2];
        EXPECT_GT(car->transform.m[3][2], z0 + length + 50.0f);
        EXPECT_LT(car->transform.m[3][1], top - 30.0f);
        EXPECT_NEAR(car->peakHeight, car->transform.m[3][1], 1.0f);
    }
    gTerrain = nullptr;
}

// The removal mark is the destroyed bit that the destroyed check sets: a car counted destroyed
// does not die of a fall again and takes no more damage.
TEST_F(DrivenCar, ACarCountedDestroyedNeitherDiesOfAFallNorTakesDamage)
{
    CDamageManager damageManager(8);
    gDamageManager = &damageManager;
    for (const bool counted : {false, true})
    {
        SCOPED_TRACE(counted);
        CRef<CCar> car = this->car();
        ASSERT_TRUE(car);
        if (counted)
        {
            ASSERT_TRUE(car->checkDestroyed());
        }
        EXPECT_EQ(car->removalMark(), counted);
        car->damage.setArmor(50.0f);
        damageManager.applyDamage(car.get(), nullptr, 10.0f, true, nullptr, false);
        EXPECT_EQ(car->damage.armor, counted ? 50.0f : 40.0f);
        CMatrix43 raised = car->transform;
        raised.m[3][1] = 36.0f;
        car->setBodyTransform(raised, CVector3(0.0f, -1.0f, 0.0f), CVector3{});
        drive(*car, 3.0f);
        EXPECT_EQ((car->stateFlags & CEntity::KILLED) != 0, !counted);
    }
    gDamageManager = nullptr;
}

// The substeps after a landing's impact hand the engine the state that the impact's damage left,
// in the same frame. The car's one component is its engine, so any component hit breaks it.
TEST_F(DrivenCar, ALandingThatDamagesTheEngineReachesItInTheSameFrame)
{
    const uint32_t randomState = gRandomState;
    CDamageManager damageManager(8);
    gDamageManager = &damageManager;
    bool damaged = false;
    for (uint32_t seed = 1; seed < 100 && !damaged; ++seed)
    {
        gRandomState = seed;
        CRef<CCar> car = this->car();
        ASSERT_TRUE(car);
        car->damage = CVehicleDamage{};
        car->damage.addComponent("ENGINE__", 5);
        car->damage.setInternal(1.0e6f);
        CMatrix43 raised = car->transform;
        raised.m[3][1] = 18.0f; // lands in the first half of a frame
        car->setBodyTransform(raised, CVector3(0.0f, -1.0f, 0.0f), CVector3{});
        for (int frame = 0; frame < 40 && !damaged; ++frame)
        {
            const int32_t before = car->damage.componentLevel("ENGINE__");
            car->stepPhysics(0.1f); // four substeps
            const int32_t after = car->damage.componentLevel("ENGINE__");
            if (after < before)
            {
                EXPECT_EQ(car->engine.engineState, after) << "seed " << seed;
                damaged = true;
            }
        }
    }
    gDamageManager = nullptr;
    gRandomState = randomState;
    EXPECT_TRUE(damaged);
}

TEST_F(DrivenCar, SimplifiedModelTurnsAndDrivesLevel)
{
    CRef<CCar> car = this->car();
    ASSERT_TRUE(car);
    car->enterSimplifiedModel();
    EXPECT_NE(car->stateFlags & CCar::SIMPLIFIED, 0u);
    car->halfInverseWheelbase = 0.5f;
    car->steering = 1.0f;
    car->stepSimplifiedModel(0.3f); // stepped as 0.1 s: yaw rate 2.5 turns 0.25 rad
    EXPECT_NEAR(std::atan2(car->transform.m[2][0], car->transform.m[2][2]), 0.25f, 1e-4f);
    CVector3 spin;
    car->rigidBody->getAngularVelocity(spin);
    EXPECT_FLOAT_EQ(spin.y, 2.5f);

    car->steering = 0.0f;
    car->setPedal(0.5f);
    car->stepSimplifiedModel(0.1f);
    CVector3 v;
    car->rigidBody->getVelocity(v);
    EXPECT_GT(v.dot(car->transform.row(2)), 0.0f);
    EXPECT_FLOAT_EQ(v.y, 0.0f);

    car->setPedal(-1.0f);
    car->setBodyTransform(car->transform, CVector3{}, CVector3{});
    const CMatrix43 before = car->transform;
    car->stepSimplifiedModel(0.1f); // braking while standing leaves the car alone
    EXPECT_EQ(car->transform, before);
}

TEST_F(DrivenCar, PlaceOnGroundSettlesTheWheelsAndKeepsTheSpeed)
{
    CRef<CCar> car = this->car();
    ASSERT_TRUE(car);
    CMatrix43 raised = car->transform;
    raised.m[3][1] = 5.0f;
    car->placeOnGround(raised, 12.0f);
    EXPECT_NEAR(car->transform.m[3][1], 0.0f, 1e-4f);
    EXPECT_NEAR(forwardSpeed(*car), 12.0f, 1e-4f);
    car->leaveSimplifiedModel();
    EXPECT_EQ(car->stateFlags & CCar::SIMPLIFIED, 0u);
}

TEST_F(DrivenCar, RestsUntilTheThrottlePassesATenth)
{
    const struct
    {
        float throttle;
        bool resting;
    } cases[] = {{0.2f, true}, {0.21f, false}};
    for (const auto& c : cases)
    {
        CRef<CCar> car = this->car();
        ASSERT_TRUE(car);
        car->stateFlags |= CCar::AT_REST;
        car->setThrottle(c.throttle);
        EXPECT_EQ(car->updateRestState(), c.resting) << c.throttle;
        car->collisionFlag = 1; // a collision always wakes the car
        EXPECT_FALSE(car->updateRestState());
    }
}

TEST(CVehicleDamage, ComponentDamageMovesOnToTheNextLivingComponent)
{
    CVehicleDamage model;
    model.addComponent("ENGINE__", 5);
    model.addComponent("SUSPENSI", 2);
    model.addComponent("BRAKES__", 5);
    model.damageComponent("SUSPENSI", 1);
    EXPECT_EQ(model.componentLevel("SUSPENSI"), 0);
    model.damageComponent("SUSPENSI", 1);
    EXPECT_EQ(model.componentLevel("BRAKES__"), 3);
    model.damageComponent("BRAKES__", 9);
    EXPECT_EQ(model.componentLevel("BRAKES__"), 0);
    model.damageComponent("MISSING_", 1);
    EXPECT_EQ(model.componentLevel("ENGINE__"), 4);
}

TEST_F(DrivenCar, LampsShowWhileTheLightsAreOnAndTheEngineRuns)
{
    CRef<CCar> car = this->car();
    ASSERT_TRUE(car);
    ASSERT_NE(car->headlightFlares[0], nullptr);
    ASSERT_NE(car->tailFlares[0], nullptr);
    ASSERT_NE(car->brakeFlares[0], nullptr);
    for (CLightFlare** pair : {car->headlightFlares, car->tailFlares, car->brakeFlares})
    {
        EXPECT_EQ(pair[1], nullptr); // no right lamp frames
    }
    EXPECT_EQ(car->headlightFlares[0]->on, 0);
    car->toggleLights();
    EXPECT_EQ(car->headlightFlares[0]->on, 1);
    EXPECT_EQ(car->tailFlares[0]->on, 1);
    car->engine.running = 0; // a stopped engine shows nothing
    car->updateLights(false, 0.0f);
    EXPECT_EQ(car->headlightFlares[0]->on, 0);
    car->engine.running = 1;
    car->toggleLights();
    EXPECT_EQ(car->tailFlares[0]->on, 0);
}

TEST_F(DrivenCar, BrakeLampsShowFromTheSecondFrameOfBraking)
{
    CRef<CCar> car = this->car();
    ASSERT_TRUE(car);
    const struct
    {
        uint32_t frame;
        bool braking;
        bool killed;
        int32_t shells; // a Havik shell stuck on the car turns its brake lamps off
        uint8_t shown;
    } frames[] = {
        {10, false, false, 0, 0}, {11, true, false, 0, 0}, {12, true, false, 0, 1},
        {13, true, false, 0, 1},  {14, true, true, 0, 0},  {15, false, false, 0, 0},
        {16, true, false, 1, 0},  {17, true, false, 1, 0}, {18, true, false, 0, 0},
        {19, true, false, 0, 1},
    };
    for (const auto& f : frames)
    {
        gGameClock.frameCount = f.frame;
        f.braking ? car->applyFullBrake() : car->releaseBrake();
        car->stateFlags =
            f.killed ? car->stateFlags | CEntity::KILLED : car->stateFlags & ~CEntity::KILLED;
        car->shells[0] = f.shells;
        car->updateBrakeLights();
        EXPECT_EQ(car->brakeFlares[0]->on, f.shown) << f.frame;
    }
    gGameClock.frameCount = 0;
}

TEST_F(DrivenCar, AIControlsAimAtASpeedAndAHeading)
{
    CRef<CCar> car = this->car();
    ASSERT_TRUE(car);
    car->setBodyTransform(car->transform, CVector3(0.0f, 0.0f, 10.0f), CVector3{});
    const struct
    {
        float target;
        float throttle;
    } speeds[] = {{10.3f, 0.0f}, {9.7f, 0.0f}, {11.0f, 0.5f}, {12.0f, 0.9999f}, {7.0f, -0.9999f}};
    for (const auto& c : speeds)
    {
        EXPECT_FLOAT_EQ(car->throttleForSpeed(c.target), c.throttle) << c.target;
    }
    gGameClock.fixedStep = 0.025;
    EXPECT_FLOAT_EQ(car->steeringToward(0.7853982f), 1.0f); // 1.8 before the limit
    EXPECT_NEAR(car->steeringToward(-0.1f), -0.1f * 1.8f / 0.7853982f, 1e-5f);
    gGameClock.fixedStep = 0.005; // too short a frame to steer by
    EXPECT_EQ(car->steeringToward(0.5f), 0.0f);
    gGameClock.fixedStep = 0.0;
}

TEST_F(DrivenCar, ABlastPushesAndOnlyASidewaysOneSpins)
{
    const struct
    {
        CVector3 impulse;
        CVector3 velocity; // 2 J / m, the third component twice that
        bool spins;
    } cases[] = {
        {{0.0f, 3000.0f, 0.0f}, {0.0f, 4.0f, 0.0f}, false},
        {{1500.0f, 1500.0f, 0.0f}, {2.0f, 2.0f, 0.0f}, true},
        {{0.0f, 0.0f, 750.0f}, {0.0f, 0.0f, 2.0f}, false},
    };
    for (const auto& c : cases)
    {
        CRef<CCar> car = this->car();
        ASSERT_TRUE(car);
        car->stateFlags |= CCar::AT_REST;
        car->applyBlast(c.impulse);
        CVector3 v;
        CVector3 w;
        car->rigidBody->getVelocity(v);
        car->rigidBody->getAngularVelocity(w);
        EXPECT_NEAR(v.x, c.velocity.x, 1e-3f);
        EXPECT_NEAR(v.y, c.velocity.y, 1e-3f);
        EXPECT_NEAR(v.z, c.velocity.z, 1e-3f);
        EXPECT_EQ(w.dot(w) > 1e-6f, c.spins);
        EXPECT_EQ(car->stateFlags & CCar::AT_REST, 0u);
    }
}

TEST_F(DrivenCar, ACarBeyondTheMapEdgeDies)
{
    const struct
    {
        float x;
        bool dies;
    } cases[] = {{4064.0f, false}, {4064.5f, true}, {32.0f, false}, {31.5f, true}};
    for (const auto& c : cases)
    {
        CRef<CCar> car = this->car();
        ASSERT_TRUE(car);
        CMatrix43 placed = car->transform;
        placed.m[3][0] = c.x;
        placed.m[3][2] = 500.0f;
        car->setBodyTransform(placed, CVector3{}, CVector3{});
        car->update(FRAME);
        EXPECT_EQ((car->stateFlags & CEntity::KILLED) != 0, c.dies) << c.x;
    }
}

// The tyres' sideways forces damp a yaw: a car driving straight that is set turning turns the
// way it spins and settles straight again within a few substeps.
TEST_F(DrivenCar, TheTyresDampAYawDisturbance)
{
    CRef<CCar> car = this->car();
    ASSERT_TRUE(car);
    car->setPedal(0.3f);
    drive(*car, 1.0f);
    ASSERT_NEAR(car->transform.m[2][0], 0.0f, 1e-6f);
    car->rigidBody->setAngularVelocity(CVector3(0.0f, 0.01f, 0.0f));
    drive(*car, 0.25f);
    CVector3 spin;
    car->rigidBody->getAngularVelocity(spin);
    EXPECT_LT(std::fabs(spin.y), 0.0005f);
    EXPECT_GT(car->transform.m[2][0], 0.0f); // turned toward +x, as a spin about up does
    EXPECT_LT(car->transform.m[2][0], 0.001f);
}

// The viewed car is held out of a map wall by its wall springs; other cars are not held.
TEST_F(DrivenCar, TheViewedCarIsHeldOutOfMapWalls)
{
    CTerrain terrain;
    makeWalledTerrain(terrain);
    const CVector3 normal = terrain.mapWalls->getWall(0)->getEdgeNormal(0); // the edge z = 1000
    ASSERT_NEAR(std::fabs(normal.z), 1.0f, 1e-5f);
    for (const bool viewed : {true, false})
    {
        SCOPED_TRACE(viewed);
        CRef<CCar> car = this->car();
        ASSERT_TRUE(car);
        gViewedObject = viewed ? car.get() : nullptr;
        const CVector3 start(1050.0f, 0.0f, 1000.0f + 5.0f * normal.z);
        CMatrix43 placed;
        placed.setFrame(start, vectorScale(-1.0f, normal), CVector3(0.0f, 1.0f, 0.0f));
        car->setBodyTransform(placed, CVector3{}, CVector3{});
        car->mapWallContact->setup(car->getMass(), car->position());
        car->setPedal(1.0f);
        drive(*car, 3.0f); // more than 10 units: 5 past the wall unless held
        const float past = (1000.0f - car->transform.m[3][2]) * normal.z;
        CVector3 v;
        car->rigidBody->getVelocity(v);
        if (viewed)
        {
            EXPECT_LT(past, 1.0f); // pressed a little into the springs by its engine, at rest
            EXPECT_LT(std::fabs(v.dot(normal)), 0.5f);
        }
        else
        {
            EXPECT_GT(past, 10.0f);
        }
        gViewedObject = nullptr;
    }
    gTerrain = nullptr;
}

// Only the viewed car's head lamp throws its beam: on at once, fading out when switched off.
TEST_F(DrivenCar, OnlyTheViewedCarThrowsItsHeadlightBeam)
{
    CTerrain terrain; // the beam's holder lights the terrain
    terrain.createFlat();
    gTerrain = &terrain;
    for (const bool viewed : {true, false})
    {
        SCOPED_TRACE(viewed);
        CRef<CCar> car = this->car();
        ASSERT_TRUE(car);
        ASSERT_NE(car->headlights[0], nullptr);
        gViewedObject = viewed ? car.get() : nullptr;
        car->setLightsOn(true, false);
        EXPECT_EQ(car->headlights[0]->enabled, viewed);
        EXPECT_EQ(car->headlightFlares[0]->on, 1); // every car's lamps glow
        if (viewed)
        {
            EXPECT_EQ(car->headlights[0]->fadeTime, -1.0);
            car->toggleLights();
            EXPECT_GE(car->headlights[0]->fadeTime, 0.0); // fading out, red first
            EXPECT_FLOAT_EQ(car->headlights[0]->fadeRateRed, 8.0f);
            EXPECT_FLOAT_EQ(car->headlights[0]->fadeRateGreen, 10.0f);
            EXPECT_FLOAT_EQ(car->headlights[0]->fadeRateBlue, 12.0f);
            EXPECT_EQ(car->headlightFlares[0]->on, 0);
        }
        gViewedObject = nullptr;
    }
    gTerrain = nullptr;
}

// NO2 adds its five seconds to a boost still running, less the time the charge was late.
TEST_F(DrivenCar, NitrousAddsToARunningBoost)
{
    const struct
    {
        float left, late, boost;
    } cases[] = {{0.0f, 0.0f, 5.0f}, {2.0f, 0.0f, 7.0f}, {2.0f, 0.5f, 6.5f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.left);
        CRef<CCar> car = this->car();
        ASSERT_TRUE(car && car->weaponSystem);
        CSpecial& nitrous = *car->weaponSystem->specials[4];
        nitrous.maxCharges = 1;
        nitrous.charges = 1;
        nitrous.lastUseTime = -100.0;
        car->engine.boostTime = c.left;
        ASSERT_TRUE(nitrous.activate(c.late));
        EXPECT_FLOAT_EQ(car->engine.boostTime, c.boost);
        EXPECT_FLOAT_EQ(car->engine.boostFactor, 5.0f);
    }
}

// A car that lands on its body hard enough to be damaged has the body frame's mesh dented; one
// that lands on its wheels is not.
TEST_F(DrivenCar, ABodyLandingDentsTheBody)
{
    CDamageManager damageManager(8);
    gDamageManager = &damageManager;
    for (const bool onTheRoof : {false, true})
    {
        SCOPED_TRACE(onTheRoof);
        CRef<CCar> car = this->car();
        ASSERT_TRUE(car);
        CHierarchyNode* body = car->findNode("BDY", true);
        ASSERT_NE(body, nullptr);
        CMatrix43 raised;
        raised.setEuler(0.0f, 0.0f, onTheRoof ? 3.14159265f : 0.0f, CVector3(0.0f, 3.0f, 0.0f));
        car->setBodyTransform(raised, CVector3(0.0f, -25.0f, 0.0f), CVector3{});
        drive(*car, 0.5f);
        EXPECT_EQ(!body->dentCopies.empty(), onTheRoof);
    }
    gDamageManager = nullptr;
}

// Ground placement also sets the map-wall contact up where the body now is and looks the car up
// in the AI mesh (none here: no node).
TEST_F(DrivenCar, PlacingOnTheGroundSetsUpTheWallContactAndTheMeshHint)
{
    CRef<CCar> car = this->car();
    ASSERT_TRUE(car && car->mapWallContact);
    car->aiNodeHint = 7;
    CMatrix43 frame;
    frame.setRow(3, CVector3(40.0f, 5.0f, -30.0f));
    car->placeOnGround(frame, 0.0f);
    CVector3 body;
    car->rigidBody->getPosition(body);
    EXPECT_EQ(car->mapWallContact->freePosition, body);
    EXPECT_EQ(car->mapWallContact->position, body);
    EXPECT_EQ(car->aiNodeHint, -1);
}
