/*
 * Exercises an engine and gearbox simulation by stepping it and reading back its public fields. A
 * test sets up an engine, sometimes with an owning car, then hands a time step, throttle, drive
 * speed and ground flags to the update, which picks a gear, moves the engine speed towards a
 * target and derives power and torque from it. Starts, stops and siren switches share one busy
 * timer, so tests that switch twice must let it run out or clear it by hand. The last tests write
 * the engine's state to a temporary file and read it back, whole and damaged.
 */
#include "vehicles/CEngineModel.h"

#include "core/WorldGlobals.h"
#include "input/CForceFeedback.h"
#include "platform/headless/CHeadlessInput.h"
#include "vehicles/CCar.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace
{
// The share of the speed gap closed in a step is four times dt: 0.1 s closes 0.4 of it, 0.25 s all
// of it. Four such steps also make up the one second of waiting after a start.
constexpr float JUMP = 0.25f; // a step long enough that the engine speed reaches its target
constexpr uint32_t ON_GROUND = 0;
constexpr uint32_t SLIDING = 0x2;
constexpr uint32_t AIRBORNE = 0x4;
// The mode in which the gearbox chooses a forward gear by itself and the reverse flag selects
// reverse. Modes 0 and 2 hold neutral instead.
constexpr int32_t NORMAL_MODE = 3;

// How many of 200 silent start attempts succeed for an engine component at a given level.
int startsOutOf200(int32_t level)
{
    // Each attempt needs a new engine: a successful start would turn the next toggle into a stop,
    // and a failed one leaves a wait of 3 s.
    int starts = 0;
    for (int i = 0; i < 200; ++i)
    {
        CEngineModel engine;
        engine.engineState = level;
        engine.toggleEngine(true);
        starts += engine.running;
    }
    return starts;
}

// Runs one update with defaults for a healthy engine on the ground. The state argument is stored
// as the engine's engineState, so a level a test has set on the engine beforehand is replaced by 4
// unless it is passed here too.
void step(CEngineModel& engine,
          float throttle,
          float driveSpeed,
          uint32_t stateFlags = ON_GROUND,
          bool reverse = false,
          int32_t state = 4,
          float dt = JUMP)
{
    engine.update(dt, throttle, driveSpeed, stateFlags, reverse, NORMAL_MODE, state);
}

// A car to own the engine, with a driver inside so that its engine keeps running.
struct DrivenOwner
{
    // The car member is built before this body runs, so the flag is cleared on a finished car.
    // Left set, it would make the first update with this owner stop the engine.
    DrivenOwner() { car.stateFlags &= ~CCombatVehicle::DRIVERLESS; }
    CCar car{"car.vdf", nullptr};
};
} // namespace

// Index 0 is reverse, 1 neutral and 2 to 5 the forward gears. Neutral has a ratio of 0, and its
// inverse is kept at 0 as well rather than divided out.
TEST(EngineModel, StartsWithTheDefaultGearTable)
{
    const CEngineModel engine;
    const float ratio[6] = {9.23f, 0.0f, 8.946f, 6.674f, 5.183f, 3.55f};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ(engine.ratio[i], ratio[i]) << i;
        EXPECT_FLOAT_EQ(engine.inverseRatio[i], i == 1 ? 0.0f : 1.0f / ratio[i]) << i;
    }
    EXPECT_FLOAT_EQ(engine.power, 193960.0f);
    EXPECT_FLOAT_EQ(engine.finalDrive, 3.55f);
    EXPECT_EQ(engine.gear, CEngineModel::NEUTRAL);
    EXPECT_FLOAT_EQ(engine.engineSpeed, 1050.0f);
    EXPECT_EQ(engine.engineState, 4);
    EXPECT_EQ(engine.steepCurve, 1);
    EXPECT_FLOAT_EQ(engine.stateTime, 20.0f);
    EXPECT_EQ(engine.operational, 0);
}

// Power is given in horsepower and kept in watts at 746 each: 200 becomes 149200. The final drive
// multiplies fixed gear factors, 2.6 for reverse down to 1 for gear 5, so changing it rewrites
// both ratio tables. The reference torque uses gear 3's factor of 1.88 whatever gear is engaged.
TEST(EngineModel, PowerAndFinalDriveSetTheRatios)
{
    CEngineModel engine;
    engine.setPower(200.0f);
    EXPECT_FLOAT_EQ(engine.power, 149200.0f);
    EXPECT_FLOAT_EQ(engine.reverseLoss, 149200.0f / 2250000.0f);
    engine.setFinalDrive(3.538f);
    EXPECT_FLOAT_EQ(engine.ratio[0], 2.6f * 3.538f);
    EXPECT_FLOAT_EQ(engine.ratio[4], 1.46f * 3.538f);
    EXPECT_FLOAT_EQ(engine.inverseRatio[5], 1.0f / 3.538f);
    EXPECT_FLOAT_EQ(engine.inverseRatio[1], 0.0f);
    EXPECT_FLOAT_EQ(engine.referenceTorque(0.5f), 0.0005f * 0.5f * 149200.0f * 1.88f * 3.538f);
}

// Engine speed is 1050 plus drive speed times the gear's ratio: at 300 in gear 2, 1050 + 300 *
// 8.946 = 3733.8. The gearbox takes the lowest forward gear that stays within the limit, 3200 up
// to a throttle of 0.8 and 6000 above it.
TEST(EngineModel, TheAutomaticGearboxShiftsAtItsLimits)
{
    const CEngineModel engine;
    EXPECT_NEAR(engine.rpmFromDriveSpeed(300.0f, 2), 3733.8f, 0.01f);
    EXPECT_NEAR(engine.rpmFromDriveSpeed(300.0f, 3), 3052.2f, 0.01f);
    // The pairs sit on either side of a limit. In gear 2 a drive speed of 240 gives 3197 and
    // stays, 241 gives 3206 and moves up to gear 3. At full throttle 553 gives 5997 and 554 gives
    // 6006. At 2000 even gear 5 would turn at 8150, and it is used all the same.
    const struct
    {
        float driveSpeed, throttle;
        int32_t gear;
    } cases[] = {
        {300.0f, 0.5f, 3}, {300.0f, 0.9f, 2},  {300.0f, 0.8f, 3}, // 0.8 still shifts at 3200
        {0.0f, 0.0f, 2},   {240.0f, 0.5f, 2},  {241.0f, 0.5f, 3}, {322.0f, 0.5f, 3},
        {323.0f, 0.5f, 4}, {414.0f, 0.5f, 4},  {415.0f, 0.5f, 5}, {553.0f, 0.9f, 2},
        {554.0f, 0.9f, 3}, {2000.0f, 1.0f, 5}, // no gear stays below the limit
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(engine.selectAutoGear(c.driveSpeed, c.throttle), c.gear)
            << c.driveSpeed << " " << c.throttle;
    }
}

TEST(EngineModel, ThePowerCurveAndTheDriveTorque)
{
    CEngineModel engine;
    // 260 * 746 is the default 193960 again, but the call also sets reverseLoss, which the last
    // row of the curve needs.
    engine.setPower(260.0f);
    const float p = 193960.0f;
    // The steep curve depends on the gear as well as the speed, while the reverse rows follow a
    // rule of their own: the loss grows with the square of the speed above 3500. At 4500 that is
    // 1000 * 1000 * p / 2250000, leaving about 0.56 p.
    const struct
    {
        bool steep;
        float speed;
        int32_t gear;
        float power;
    } curve[] = {
        {true, 5000.0f, 3, p},
        {true, 6000.0f, 3, 0.5f * p},
        {true, 4000.0f, 2, 2.0f * p},
        {true, 3000.0f, 4, 9.0f * p},
        {true, 6300.0f, 5, 0.0f},
        {false, 4000.0f, 3, p},
        {false, 6000.0f, 3, 0.5f * p},
        {true, 3500.0f, 0, p}, // reverse loses only above 3500
        {true, 4500.0f, 0, p - 1.0e6f * p / 2250000.0f},
    };
    for (const auto& c : curve)
    {
        engine.steepCurve = c.steep;
        EXPECT_NEAR(engine.powerAt(c.speed, c.gear), c.power, 1e-4f * p)
            << c.steep << " " << c.speed << " " << c.gear;
    }
    // Torque is 0.0005 * throttle * power * ratio, times a factor for low gears. On the steep
    // curve gear 2 gets 10 above a throttle of 0.8 and 1 at 0.8 itself; reverse gets 4. On the
    // other curve gear 2 gets 8 at 0.6 but 2 at 0.5, and gear 4 gets 2.
    const struct
    {
        bool steep;
        int32_t gear;
        float throttle, torque;
    } torque[] = {
        {true, 2, 0.9f, 0.0005f * 0.9f * 10000.0f * 8.946f},
        {true, 2, 0.8f, 0.0005f * 0.8f * 1000.0f * 8.946f},
        {true, 3, 1.0f, 0.0005f * 1000.0f * 6.674f},
        {true, 0, 1.0f, 0.0005f * 4000.0f * 9.23f},
        {false, 2, 0.6f, 0.0005f * 0.6f * 8000.0f * 8.946f},
        {false, 2, 0.5f, 0.0005f * 0.5f * 2000.0f * 8.946f},
        {false, 4, 1.0f, 0.0005f * 2000.0f * 5.183f},
        {true, 1, 1.0f, 0.0f}, // neutral drives nothing
    };
    for (const auto& c : torque)
    {
        engine.steepCurve = c.steep;
        EXPECT_NEAR(engine.driveTorque(1000.0f, c.gear, c.throttle), c.torque, 1e-3f)
            << c.steep << " " << c.gear << " " << c.throttle;
    }
}

// The speeds climb and then fall through the same values, and the gears match both ways: the
// choice depends on the present drive speed and not on the gear engaged before. The first row
// counts as a change because a new engine is in neutral.
TEST(EngineModel, ShiftsUpAndDownWithTheWheels)
{
    CEngineModel engine;
    engine.running = 1;
    const struct
    {
        float driveSpeed;
        int32_t gear;
    } cases[] = {{100.0f, 2}, {241.0f, 3}, {323.0f, 4}, {415.0f, 5},
                 {323.0f, 4}, {241.0f, 3}, {100.0f, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.driveSpeed);
        // Cleared by hand because the flag stays up until updateSounds() takes it down, and that
        // is not called here.
        engine.gearChanged = 0;
        step(engine, 0.5f, c.driveSpeed);
        EXPECT_EQ(engine.gear, c.gear);
        EXPECT_EQ(engine.gearChanged, 1);
        EXPECT_FLOAT_EQ(engine.engineSpeed, engine.rpmFromDriveSpeed(c.driveSpeed, c.gear));
        EXPECT_FLOAT_EQ(engine.powerOut, engine.powerAt(engine.engineSpeed, c.gear));
        EXPECT_FLOAT_EQ(engine.torqueOut, engine.driveTorque(engine.powerOut, c.gear, 0.5f));
        EXPECT_FLOAT_EQ(engine.brakingOut, 0.0f);
    }
    engine.gearChanged = 0;
    step(engine, 0.5f, 100.0f); // the same gear again
    EXPECT_EQ(engine.gearChanged, 0);
}

TEST(EngineModel, TheEngineSpeedClosesOnItsTarget)
{
    CEngineModel engine;
    engine.running = 1;
    step(engine, 0.5f, 300.0f, ON_GROUND, false, 4, 0.1f); // k = 0.4
    const float target = engine.rpmFromDriveSpeed(300.0f, 3);
    // With a target of 3052.2 this is 1050 + 0.4 * 2002.2, about 1850.9.
    EXPECT_FLOAT_EQ(engine.engineSpeed, 1050.0f + 0.4f * (target - 1050.0f));
    // Easing alone would still leave 0.0012 of this gap, so the step has to set the speed to the
    // target outright.
    engine.engineSpeed = target - 0.002f;
    step(engine, 0.5f, 300.0f, ON_GROUND, false, 4, 0.1f); // within 0.005: there
    EXPECT_FLOAT_EQ(engine.engineSpeed, target);
}

TEST(EngineModel, ReverseAndNeutral)
{
    CEngineModel engine;
    engine.running = 1;
    step(engine, 1.0f, 100.0f, ON_GROUND, true);
    EXPECT_EQ(engine.gear, CEngineModel::REVERSE);
    // The speed handed in is a magnitude: 1050 + 100 * 9.23 = 1973. Direction shows up in the sign
    // of the torque and of the drive speed worked back from the engine speed.
    EXPECT_NEAR(engine.engineSpeed, 1973.0f, 0.01f);
    EXPECT_FLOAT_EQ(engine.torqueOut, -0.0005f * 4.0f * engine.power * 9.23f);
    EXPECT_NEAR(engine.driveSpeedFromRpm(), -100.0f, 1e-3f);
    step(engine, 1.0f, 100.0f); // out of reverse the gearbox picks a forward gear again
    EXPECT_EQ(engine.gear, 2);
    EXPECT_GT(engine.torqueOut, 0.0f);
    EXPECT_NEAR(engine.driveSpeedFromRpm(), 100.0f, 1e-3f);

    for (const int32_t mode : {0, 2}) // modes only a network record sets: neutral
    {
        CEngineModel held;
        held.running = 1;
        // Starting from a forward gear shows that the mode forces neutral, which a new engine
        // would be in anyway. The inverse ratio of 0 then makes the drive speed 0.
        held.gear = 4;
        held.update(JUMP, 1.0f, 300.0f, ON_GROUND, false, mode, 4);
        EXPECT_EQ(held.gear, CEngineModel::NEUTRAL) << mode;
        EXPECT_FLOAT_EQ(held.engineSpeed, 1050.0f) << mode;
        EXPECT_FLOAT_EQ(held.torqueOut, 0.0f) << mode;
        EXPECT_FLOAT_EQ(held.driveSpeedFromRpm(), 0.0f) << mode;
    }
}

// Without grip the wheels no longer set the engine speed; the throttle does, between 1050 and a
// ceiling. Gear 3 at half throttle gives 1050 + 0.5 * 3950 = 3025, gear 5 gives 1050 + 0.5 * 5450
// = 3775. A throttle of 0.001 counts as none and idles. The gear still follows the drive speed,
// but gearChanged is not raised.
TEST(EngineModel, OffTheGroundTheEngineRevsFree)
{
    const struct
    {
        uint32_t flags;
        float throttle, driveSpeed, speed;
        int32_t gear;
    } cases[] = {
        {AIRBORNE, 0.5f, 600.0f, 3775.0f, 5},
        {SLIDING, 0.5f, 300.0f, 3025.0f, 3},
        {AIRBORNE | SLIDING, 0.001f, 600.0f, 1050.0f, 5},
        {AIRBORNE, 1.0f, 100.0f, 5000.0f, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.driveSpeed);
        CEngineModel engine;
        engine.running = 1;
        step(engine, c.throttle, c.driveSpeed, c.flags);
        EXPECT_FLOAT_EQ(engine.engineSpeed, c.speed);
        EXPECT_EQ(engine.gear, c.gear);
        EXPECT_EQ(engine.gearChanged, 0);
    }
}

// A stop lets the speed run down to 0 with no wait, so the next toggle can start the engine at
// once. The start then sets a busy time of 1 s, during which the updates leave the speed at 0
// although running is already 1.
TEST(EngineModel, AStalledEngineRunsDownAndARestartWaitsOutItsStart)
{
    CEngineModel engine;
    engine.running = 1;
    step(engine, 0.5f, 300.0f);
    ASSERT_GT(engine.torqueOut, 0.0f);
    engine.toggleEngine(false);
    EXPECT_EQ(engine.running, 0);
    step(engine, 0.5f, 300.0f);
    EXPECT_FLOAT_EQ(engine.engineSpeed, 0.0f);
    EXPECT_FLOAT_EQ(engine.torqueOut, 0.0f);
    EXPECT_FLOAT_EQ(engine.powerOut, 0.0f);
    EXPECT_FLOAT_EQ(engine.driveSpeedFromRpm(), 0.0f);

    engine.toggleEngine(false);
    ASSERT_EQ(engine.running, 1);
    for (int i = 0; i < 4; ++i) // the second after a start the step only counts down
    {
        step(engine, 0.5f, 300.0f);
        EXPECT_FLOAT_EQ(engine.engineSpeed, 0.0f) << i;
    }
    EXPECT_FLOAT_EQ(engine.busyTime, 0.0f);
    step(engine, 0.5f, 300.0f);
    EXPECT_FLOAT_EQ(engine.engineSpeed, engine.rpmFromDriveSpeed(300.0f, 3));
    EXPECT_GT(engine.torqueOut, 0.0f);
}

// The level passed to the step scales the power in that same step. A level of -1 leaves the power
// whole, although an engine at that level does not start when toggled, as the start counts below
// show.
TEST(EngineModel, TheEngineComponentScalesThePower)
{
    const struct
    {
        int32_t state;
        float factor;
    } cases[] = {{4, 1.0f}, {3, 0.85f}, {2, 0.6f}, {1, 0.2f}, {0, 0.0f}, {-1, 1.0f}};
    for (const auto& c : cases)
    {
        CEngineModel engine;
        engine.running = 1;
        step(engine, 0.5f, 300.0f, ON_GROUND, false, c.state);
        EXPECT_FLOAT_EQ(engine.powerOut, c.factor * engine.powerAt(engine.engineSpeed, 3))
            << c.state;
        EXPECT_EQ(engine.engineState, c.state);
    }
}

TEST(EngineModel, ABoostFadesOverItsLastTwoSeconds)
{
    CEngineModel engine;
    engine.running = 1;
    engine.addBoost(5.0f, 1.5f);
    // Steps of 1 s leave 4, 3, 2, 1 and 0 s of the boost. Within the last 2 s the extra half
    // shrinks with the square of the time left: at 1 s it is 1 + 0.5 * 0.25 = 1.125, where a
    // straight line would give 1.25.
    const float factors[] = {1.5f, 1.5f, 1.5f, 1.125f, 1.0f, 1.0f};
    for (const float factor : factors)
    {
        engine.update(1.0f, 0.5f, 300.0f, ON_GROUND, false, NORMAL_MODE, 4);
        EXPECT_FLOAT_EQ(engine.powerOut, factor * engine.powerAt(engine.engineSpeed, 3))
            << engine.boostTime;
    }
    EXPECT_FALSE(engine.isBoosting());
}

TEST(EngineModel, ADamagedTransmissionLosesItsUpperGears)
{
    // At 415 and half throttle a sound gearbox picks gear 5, so the gear found is the highest the
    // transmission level permits. Level 0 leaves neutral at idle speed. At level 1 gear 2 is held
    // at about 4763, beyond the usual shift limit of 3200.
    const struct
    {
        int32_t state;
        int32_t gear;
    } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 5}, {4, 5}};
    DrivenOwner owner;
    CCar& car = owner.car;
    car.damage.addComponent("TRANSMIS", 5);
    for (const auto& c : cases)
    {
        car.damage.setComponentLevel("TRANSMIS", c.state);
        CEngineModel engine;
        engine.setOwner(&car, false);
        engine.running = 1;
        step(engine, 0.5f, 415.0f);
        EXPECT_EQ(engine.gear, c.gear) << c.state;
        EXPECT_FLOAT_EQ(engine.engineSpeed,
                        c.gear == 1 ? 1050.0f : engine.rpmFromDriveSpeed(415.0f, c.gear))
            << c.state;
    }
}

// The driver is looked for during the update through the owner, and the torque is gone in the same
// step. An engine with no owner, as in many tests here, keeps running.
TEST(EngineModel, AVehicleWithoutADriverStopsItsEngine)
{
    DrivenOwner owner;
    CCar& car = owner.car;
    CEngineModel engine;
    engine.setOwner(&car, false);
    engine.running = 1;
    step(engine, 0.5f, 300.0f);
    EXPECT_EQ(engine.running, 1);
    car.stateFlags |= CCombatVehicle::DRIVERLESS;
    step(engine, 0.5f, 300.0f);
    EXPECT_EQ(engine.running, 0);
    EXPECT_FLOAT_EQ(engine.torqueOut, 0.0f);
}

TEST(EngineModel, AFreshEngineAlwaysStarts)
{
    std::srand(7);
    for (int i = 0; i < 50; ++i)
    {
        CEngineModel engine;
        engine.toggleEngine(false);
        ASSERT_EQ(engine.running, 1) << i;
        EXPECT_FLOAT_EQ(engine.busyTime, 1.0f);
        // isRunning() is already true during the second in which updates only count down.
        EXPECT_TRUE(engine.isRunning());
    }
}

// A start is a matter of chance below level 4. The bands reach 30 either side of 150, 100 and 50
// starts for levels 3, 2 and 1, wide enough to hold for different std::rand sequences; at 4, 0 and
// -1 the outcome is certain and the band is one value.
TEST(EngineModel, TheEngineLevelDecidesHowOftenItStarts)
{
    std::srand(11);
    const struct
    {
        int32_t level;
        int least, most;
    } cases[] = {
        {4, 200, 200}, {3, 120, 180}, {2, 70, 130}, {1, 20, 80}, {0, 0, 0}, {-1, 0, 0},
    };
    for (const auto& c : cases)
    {
        const int starts = startsOutOf200(c.level);
        EXPECT_GE(starts, c.least) << c.level;
        EXPECT_LE(starts, c.most) << c.level;
    }
}

TEST(EngineModel, AFailedStartOrARecentStartKeepsItBusy)
{
    CEngineModel broken;
    broken.engineState = 0;
    broken.toggleEngine(false);
    EXPECT_EQ(broken.running, 0);
    EXPECT_FLOAT_EQ(broken.busyTime, 3.0f);

    CEngineModel engine;
    engine.toggleEngine(false);
    engine.toggleEngine(false); // within the second after the start: ignored
    EXPECT_EQ(engine.running, 1);
    // Ends the wait, or the toggle two calls further on would be ignored like the one above and
    // the engine would stay on.
    engine.busyTime = 0.0f;
    engine.startIfStopped(false); // running already: left alone
    EXPECT_EQ(engine.running, 1);
    engine.toggleEngine(false);
    EXPECT_EQ(engine.running, 0);
}

// stateTime measures how long operational has kept its value and goes back to 0 in the step that
// changes it. A new engine begins at 20 s, so the first step of 0.5 s gives 20.5.
TEST(EngineModel, TheStateTimeRestartsWhenTheEngineStartsOrStops)
{
    CEngineModel engine;
    step(engine, 0.0f, 0.0f, ON_GROUND, false, 4, 0.5f);
    EXPECT_FLOAT_EQ(engine.stateTime, 20.5f);
    engine.toggleEngine(true);
    step(engine, 0.0f, 0.0f, ON_GROUND, false, 4, 0.5f);
    EXPECT_FLOAT_EQ(engine.stateTime, 0.0f);
    EXPECT_EQ(engine.operational, 1);
    step(engine, 0.0f, 0.0f, ON_GROUND, false, 0, 0.5f); // the engine state 0 is handed in
    step(engine, 0.0f, 0.0f, ON_GROUND, false, 0, 0.5f); // and counts from the next step
    EXPECT_EQ(engine.operational, 0);
    EXPECT_FLOAT_EQ(engine.stateTime, 0.0f);
}

// updateFixed() takes the power by reference and scales it by the engine level: 1.0 at level 1
// comes back as 0.2. The engine speed follows the power handed in, 1050 + 5000 * 1.0 = 6050, and
// gets there in one step with no easing.
TEST(EngineModel, TheTurretStepHandsInTheEngineLevel)
{
    CEngineModel engine;
    float power = 1.0f;
    engine.updateFixed(0.1f, power, 1);
    EXPECT_EQ(engine.engineState, 1);
    EXPECT_FLOAT_EQ(power, 0.2f);
    EXPECT_FLOAT_EQ(engine.engineSpeed, 6050.0f);
    engine.updateFixed(0.1f, power, 0);
    engine.toggleEngine(true);
    EXPECT_EQ(engine.running, 0); // a destroyed engine never starts

    CEngineModel busy;
    // While the engine is busy the power comes back as 0 and the engine speed stays put; the step
    // just counts the wait down.
    busy.busyTime = 0.25f;
    power = 0.5f;
    busy.updateFixed(0.1f, power, 4);
    EXPECT_FLOAT_EQ(power, 0.0f);
    EXPECT_FLOAT_EQ(busy.busyTime, 0.15f);
    EXPECT_FLOAT_EQ(busy.engineSpeed, 1050.0f);
}

// The request is noted in each case, but the siren sounds only if one is fitted and the engine
// runs. Switching it on audibly costs 0.5 s of busy time, switching it off audibly 1 s, and a
// silent switch none.
TEST(EngineModel, AnAudibleSirenSwitchKeepsTheEngineBusy)
{
    const struct
    {
        bool fitted, running, on, audible;
        uint8_t sirenOn;
        float busy;
    } cases[] = {
        {true, true, true, true, 1, 0.5f},
        {true, true, true, false, 1, 0.0f},
        {true, false, true, true, 0, 0.0f},
        {false, true, true, true, 0, 0.0f},
    };
    for (const auto& c : cases)
    {
        CEngineModel engine;
        if (c.fitted)
        {
            engine.createSiren(nullptr);
            ASSERT_NE(engine.sirenSound, nullptr);
        }
        engine.running = c.running;
        engine.setSiren(c.on, c.audible);
        EXPECT_EQ(engine.sirenRequested, 1);
        EXPECT_EQ(engine.sirenOn, c.sirenOn) << c.fitted << c.running << c.audible;
        EXPECT_FLOAT_EQ(engine.busyTime, c.busy) << c.fitted << c.running << c.audible;
    }
    CEngineModel engine;
    engine.createSiren(nullptr);
    engine.running = 1;
    engine.sirenOn = 1;
    engine.switchSiren(false, true);
    EXPECT_EQ(engine.sirenOn, 0);
    EXPECT_FLOAT_EQ(engine.busyTime, 1.0f);
}

TEST(EngineModel, TheSirenFollowsTheEngine)
{
    CEngineModel engine;
    engine.createSiren(nullptr);
    EXPECT_EQ(engine.sirenOn, 0);
    engine.setSiren(true, false); // asked for while the engine is off
    EXPECT_EQ(engine.sirenOn, 0);
    engine.running = 1;
    step(engine, 0.0f, 0.0f, ON_GROUND, false, 4, 0.1f);
    EXPECT_EQ(engine.sirenOn, 1);
    EXPECT_FLOAT_EQ(engine.busyTime, 0.4f); // switched on audibly: 0.5 s, then counted down
    // With the wait cleared, the 0.9 found below comes from the siren going off: 1 s, less the
    // step of 0.1. The request survives the stop, so a later start can bring the siren back.
    engine.busyTime = 0.0f;
    engine.toggleEngine(true);
    step(engine, 0.0f, 0.0f, ON_GROUND, false, 4, 0.1f);
    EXPECT_EQ(engine.sirenOn, 0);
    EXPECT_EQ(engine.sirenRequested, 1);
    EXPECT_FLOAT_EQ(engine.busyTime, 0.9f);
}

TEST(EngineModel, TheViewedCarsEngineSpeedSetsTheRoadVibration)
{
    CHeadlessInput input;
    input.attachJoystick("Rumble Stick").effects = {"ROADVIBE"};
    // The feedback object works through this port, so the port is declared first and outlives it.
    const std::unique_ptr<CInputPort> port = input.createDevice(InputDeviceKind::JOYSTICK, 0);
    CForceFeedback feedback(port.get());
    gForceFeedback = &feedback;
    DrivenOwner owner;
    CEngineModel engine;
    engine.setOwner(&owner.car, false);
    // The order of the rows matters. The last one expects 14 because the row before left it there:
    // a car that is not viewed does not touch the effect, though its gearChanged is still cleared.
    const struct
    {
        float engineSpeed;
        bool viewed;
        int32_t parameter;
    } cases[] = {{1050.0f, true, 90}, {6500.0f, true, 14}, {3000.0f, false, 14}};
    for (const auto& c : cases)
    {
        gViewedObject = c.viewed ? &owner.car : nullptr;
        engine.engineSpeed = c.engineSpeed;
        engine.gearChanged = 1;
        engine.updateSounds();
        EXPECT_EQ(feedback.effects()[0].parameter, c.parameter) << c.engineSpeed;
        EXPECT_EQ(engine.gearChanged, 0);
    }
    // Both globals point at locals of this test and must be cleared before those are destroyed, or
    // later tests would follow dangling pointers.
    gViewedObject = nullptr;
    gForceFeedback = nullptr;
}

// Times add up, 3 + 2 = 5, but factors do not combine: 1.5 followed by 2.0 gives 2.0. A remainder
// of 0.01 s no longer counts as boosting, and clearing puts the factor back to 1 so that it leaves
// the power unchanged.
TEST(EngineModel, BoostsAddUpAndClear)
{
    CEngineModel engine;
    EXPECT_FALSE(engine.isBoosting());
    engine.addBoost(3.0f, 1.5f);
    engine.addBoost(2.0f, 2.0f);
    EXPECT_FLOAT_EQ(engine.boostTime, 5.0f);
    EXPECT_FLOAT_EQ(engine.boostFactor, 2.0f);
    EXPECT_TRUE(engine.isBoosting());
    engine.boostTime = 0.01f;
    EXPECT_FALSE(engine.isBoosting());
    engine.clearBoost();
    EXPECT_FLOAT_EQ(engine.boostTime, 0.0f);
    EXPECT_FLOAT_EQ(engine.boostFactor, 1.0f);
}

TEST(EngineModel, TheRecordRoundTripsEveryField)
{
    // The values differ from those of a new engine, such as steepCurve 0 against 1 and engineState
    // 2 against 4, so a field missing from the record would show up as its default.
    CEngineModel from;
    from.setPower(150.0f);
    from.setFinalDrive(4.1f);
    from.gear = 4;
    from.torqueOut = 812.5f;
    from.brakingOut = 3.0f;
    from.powerOut = 90000.0f;
    from.engineSpeed = 4321.0f;
    from.steepCurve = 0;
    // With running at 1 and a working engine level, this flag is what makes operational come out
    // as 0 after the load.
    from.disabled = 1;
    from.engineState = 2;
    from.running = 1;
    from.sirenRequested = 1;
    from.sirenOn = 1;
    from.sirenDelay = 0.75f;
    from.busyTime = 0.5f;
    from.stateTime = 3.25f;
    from.boostTime = 2.5f;
    from.boostFactor = 1.75f;
    FILE* file = std::tmpfile();
    ASSERT_TRUE(from.serialize(file, true, false));
    std::rewind(file);
    CEngineModel to;
    EXPECT_TRUE(to.serialize(file, false, false));
    std::fclose(file);
    EXPECT_EQ(to.gear, 4);
    EXPECT_FLOAT_EQ(to.finalDrive, 4.1f);
    for (int i = 0; i < 6; ++i)
    {
        // the text form keeps six decimals
        EXPECT_NEAR(to.ratio[i], from.ratio[i], 1e-5f) << i;
        EXPECT_NEAR(to.inverseRatio[i], from.inverseRatio[i], 1e-6f) << i;
    }
    EXPECT_FLOAT_EQ(to.torqueOut, 812.5f);
    EXPECT_FLOAT_EQ(to.powerOut, 90000.0f);
    EXPECT_FLOAT_EQ(to.power, 111900.0f);
    EXPECT_FLOAT_EQ(to.engineSpeed, 4321.0f);
    EXPECT_EQ(to.steepCurve, 0);
    EXPECT_EQ(to.disabled, 1);
    EXPECT_EQ(to.engineState, 2);
    EXPECT_EQ(to.running, 1);
    EXPECT_EQ(to.sirenRequested, 1);
    EXPECT_EQ(to.sirenOn, 1);
    EXPECT_FLOAT_EQ(to.sirenDelay, 0.75f);
    EXPECT_FLOAT_EQ(to.busyTime, 0.5f);
    EXPECT_FLOAT_EQ(to.stateTime, 3.25f);
    EXPECT_FLOAT_EQ(to.boostTime, 2.5f);
    EXPECT_FLOAT_EQ(to.boostFactor, 1.75f);
    EXPECT_FLOAT_EQ(to.brakingOut, 0.0f); // neither is in the record
    EXPECT_FLOAT_EQ(to.reverseLoss, 0.0f);
    EXPECT_EQ(to.operational, 0); // recomputed: disabled
}

namespace
{
// Gives the bytes of a new engine's record. The checks are EXPECT because ASSERT can only be used
// in functions that return void.
std::string engineRecord()
{
    CEngineModel engine;
    FILE* file = std::tmpfile();
    EXPECT_TRUE(engine.serialize(file, true, false));
    // The file began empty, so the position after the write is the record's length. The rewind
    // that follows is also required by C between writing and reading the same stream.
    std::string record(size_t(std::ftell(file)), '\0');
    std::rewind(file);
    EXPECT_EQ(std::fread(record.data(), 1, record.size(), file), record.size());
    std::fclose(file);
    return record;
}

bool readsRecord(const std::string& record, CEngineModel& engine)
{
    FILE* file = std::tmpfile();
    std::fwrite(record.data(), 1, record.size(), file);
    std::rewind(file);
    const bool ok = engine.serialize(file, false, false);
    std::fclose(file);
    return ok;
}
} // namespace

TEST(EngineModel, ABadRecordIsRefused)
{
    const std::string record = engineRecord();
    CEngineModel whole;
    // The undamaged record must load first; otherwise the refusals below could come from the
    // helpers rather than from the damage.
    ASSERT_TRUE(readsRecord(record, whole));
    // The search starts before the final newline and so finds the one that ends the last line but
    // one. Cutting there drops exactly the last line.
    const size_t lastLine = record.rfind('\n', record.size() - 2) + 1;
    for (const size_t cut : {size_t(0), record.find('\n') + 1, record.size() / 2, lastLine})
    {
        CEngineModel engine;
        EXPECT_FALSE(readsRecord(record.substr(0, cut), engine)) << cut;
    }
    // The gear is the record's first line and indexes tables of six ratios, so 0 to 5 are valid
    // and these are the nearest values outside. The substring begins at the first newline, which
    // keeps the rest of the record in place.
    for (const char* gear : {"-1", "6"})
    {
        CEngineModel engine;
        EXPECT_FALSE(readsRecord(gear + record.substr(record.find('\n')), engine)) << gear;
        // A refused gear must not remain in the engine, where it would index past the ratio
        // tables.
        EXPECT_EQ(engine.gear, CEngineModel::NEUTRAL) << gear;
    }
}
