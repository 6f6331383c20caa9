/*
 * Checks what a car's frame update does besides driving: the phases of regeneration, damage smoke,
 * the horn of a killed driver and going to sleep. The tests set the state directly, run one or
 * more steps and read back timers, flags or the position. Sleep in a network game also depends on
 * the global gGameConfig, which CarSleep points at its own config for the length of a test.
 */
#include "DrivenCarFiles.h"
#include "PedestrianTestSupport.h"
#include "core/CGameConfig.h"
#include "effects/CEmitter.h"
#include "objects/CPedestrian.h"

#include <gtest/gtest.h>

using drivencar::FRAME;

namespace
{
// One timer runs through the phases and is not restarted between them: 0.5 + 0.2 = 0.7 is still
// phase 3, and the next 0.1 ends it and clears both phase and timer.
TEST_F(DrivenCar, RegenerationLeavesTheWorldInPhases)
{
    CRef<CCar> car = this->car();
    ASSERT_TRUE(car);
    car->regenPhase = 1;
    car->stepRegeneration(0.5f); // volume out and the sound, both due in this frame
    EXPECT_EQ(car->regenPhase, 3);
    EXPECT_FLOAT_EQ(car->regenTimer, 0.5f);
    car->stepRegeneration(0.2f);
    EXPECT_EQ(car->regenPhase, 3);
    car->stepRegeneration(0.1f); // 0.8 s: off the terrain
    EXPECT_EQ(car->regenPhase, 0);
    EXPECT_EQ(car->regenTimer, 0.0f);
    car->stepRegeneration(1.0f); // idle
    EXPECT_EQ(car->regenTimer, 0.0f);
}

TEST_F(DrivenCar, ABadlyDamagedCarSmokesUntilItIsWrecked)
{
    const struct
    {
        float armour;
        float internal;
        bool smokes;
    } steps[] = {
        {200.0f, 1000.0f, false}, // intact
        {0.0f, 300.0f, true},     // 25 percent
        {100.0f, 500.0f, false},  // 50 percent: left as it was
        {0.0f, 0.0f, false},      // wrecked: switched off
    };
    CRef<CCar> car = this->car();
    ASSERT_TRUE(car);
    // The maxima add up to 1200, so a remaining sum of 300 is 25 percent and 600 is 50 percent.
    car->damage.maxArmor = 200.0f;
    car->damage.maxInternal = 1000.0f;
    bool was = false;
    for (const auto& s : steps)
    {
        car->damage.armor = s.armour;
        car->damage.internal = s.internal;
        car->update(FRAME);
        // Half damage neither starts nor stops the smoke, so for a sum of 600 the expected value
        // is whatever the step before left, here on.
        const bool expected = s.armour + s.internal == 600.0f ? was : s.smokes;
        EXPECT_EQ(car->exhaustEmitter->enabled, expected) << s.armour << " " << s.internal;
        was = car->exhaustEmitter->enabled;
    }
}

TEST_F(DrivenCar, ASleepingCarOrAnInstantFrameOnlyRunsTheBaseUpdate)
{
    for (const bool asleep : {true, false})
    {
        CRef<CCar> car = this->car();
        ASSERT_TRUE(car);
        car->setBodyTransform(car->transform, CVector3(0.0f, 0.0f, 10.0f), CVector3{});
        car->awake = asleep ? 0 : 1;
        const float z = car->transform.m[3][2];
        car->update(asleep ? FRAME : 0.00005f);
        EXPECT_FLOAT_EQ(car->transform.m[3][2], z) << asleep;
        // An ordinary frame then moves the same car, which shows that only the sleep or the tiny
        // frame had held it still.
        car->awake = 1;
        car->update(FRAME);
        EXPECT_GT(car->transform.m[3][2], z) << asleep;
    }
}

class CarSleep : public DrivenCar
{
  protected:
    void SetUp() override
    {
        DrivenCar::SetUp();
        config.networkGame = true;
        gGameConfig = &config;
    }
    void TearDown() override
    {
        gGameConfig = nullptr;
        DrivenCar::TearDown();
    }
    CGameConfig config;
};

TEST_F(CarSleep, ANetworkGameSleepsDeadAndDriverlessCars)
{
    CRef<CCar> car = this->car();
    ASSERT_TRUE(car);
    car->applyPendingMotion(0);
    EXPECT_EQ(car->awake, 0); // nobody drives it
    files({{"rider.six", riderMesh()}, {"walker.stf", pedestrianFile("  Name = Dorvex\n")}});
    CRef<CPedestrian> p = load<CPedestrian>("walker.stf");
    car->takeDriver(p.get());
    car->applyPendingMotion(0);
    EXPECT_EQ(car->awake, 1);

    // A killed driver sounds the horn for 15 s, during which the car sleeps.
    p->stateFlags |= CEntity::KILLED;
    // The update that starts the horn already takes its own frame off the 15 s.
    car->update(FRAME);
    EXPECT_EQ(car->hornStarted, 1);
    EXPECT_FLOAT_EQ(car->hornTimer, 15.0f - FRAME);
    // Still, so that only the network rule decides (a moving car stays awake).
    car->setBodyTransform(car->transform, CVector3{}, CVector3{});
    car->applyPendingMotion(0);
    EXPECT_EQ(car->awake, 0);
    // Ejecting the driver stops the horn at once, long before its time is up.
    car->ejectDriver(1);
    EXPECT_EQ(car->hornStarted, 0);
    EXPECT_EQ(car->hornTimer, 0.0f);
}
} // namespace
