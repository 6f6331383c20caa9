#include "vehicles/CEngineModel.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace
{
// How many of 200 silent start attempts succeed for an engine component at a given level.
int startsOutOf200(int32_t level)
{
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
} // namespace

TEST(EngineModel, AFreshEngineAlwaysStarts)
{
    std::srand(7);
    for (int i = 0; i < 50; ++i)
    {
        CEngineModel engine;
        engine.toggleEngine(false);
        ASSERT_EQ(engine.running, 1) << i;
        EXPECT_FLOAT_EQ(engine.busyTime, 1.0f);
        EXPECT_TRUE(engine.isRunning());
    }
}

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
    engine.busyTime = 0.0f;
    engine.startIfStopped(false); // running already: left alone
    EXPECT_EQ(engine.running, 1);
    engine.toggleEngine(false);
    EXPECT_EQ(engine.running, 0);
}

TEST(EngineModel, TheTurretStepHandsInTheEngineLevel)
{
    CEngineModel engine;
    float power = 1.0f;
    engine.turretPowerStep(0.1f, power, 1);
    EXPECT_EQ(engine.engineState, 1);
    EXPECT_FLOAT_EQ(power, 0.2f);
    engine.turretPowerStep(0.1f, power, 0);
    engine.toggleEngine(true);
    EXPECT_EQ(engine.running, 0); // a destroyed engine never starts
}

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
        engine.siren = c.fitted;
        engine.running = c.running;
        engine.setSiren(c.on, c.audible);
        EXPECT_EQ(engine.sirenRequested, 1);
        EXPECT_EQ(engine.sirenOn, c.sirenOn) << c.fitted << c.running << c.audible;
        EXPECT_FLOAT_EQ(engine.busyTime, c.busy) << c.fitted << c.running << c.audible;
    }
    CEngineModel engine;
    engine.siren = true;
    engine.running = 1;
    engine.sirenOn = 1;
    engine.switchSiren(false, true);
    EXPECT_EQ(engine.sirenOn, 0);
    EXPECT_FLOAT_EQ(engine.busyTime, 1.0f);
}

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
