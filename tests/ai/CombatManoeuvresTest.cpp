#include "ai/tactics/CombatManoeuvres.h"

#include "ai/CVehicleAI.h"
#include "core/CEntity.h"
#include "tests/ai/AITestActors.h"

#include <cmath>
#include <gtest/gtest.h>
#include <set>

namespace
{
constexpr float PI = 3.14159265f;
constexpr float DEG = PI / 180.0f;

// A target that is no actor and no vehicle: a building, say.
CRef<CEntity> structureAt(float x, float z)
{
    auto entity = CRef<CEntity>::adopt(new CEntity("structure", nullptr, 0));
    entity->transform.setRow(3, {x, 0, z});
    return entity;
}
} // namespace

TEST(CombatManoeuvres, SectorsOfRelativeBearings)
{
    const struct
    {
        float heading, bearing;
        int32_t sector;
    } cases[] = {
        {0, 0, 0},
        {0, 22.4f * DEG, 0},
        {0, 22.6f * DEG, 1},
        {0, -22.4f * DEG, 0},
        {0, -22.6f * DEG, 7},
        {0, 90 * DEG, 2},
        {0, PI, 4},
        {0, -PI, 4},
        {0, -90 * DEG, 6},
        {PI - 0.1f, -PI + 0.1f, 0}, // across the seam: 0.2 to the right
        {-PI + 0.1f, PI - 0.1f, 0}, // and 0.2 to the left
        {PI / 2, 0, 6},
        {PI / 2, PI, 2},
        {0, 337.6f * DEG, 0},
        {0, 337.4f * DEG, 7},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.heading << " -> " << c.bearing);
        EXPECT_EQ(relativeSector(c.heading, c.bearing), c.sector);
    }
}

TEST(CombatManoeuvres, ABandStartsAtItsLimit)
{
    const struct
    {
        float distance;
        int32_t band;
    } cases[] = {{0, 0},      {8.999f, 0}, {9, 1},      {23.99f, 1}, {24, 2},
                 {59.99f, 2}, {60, 3},     {199.9f, 3}, {200, 4},    {5000, 4}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(distanceBand(c.distance), c.band) << c.distance;
    }
}

TEST(CombatManoeuvres, ClosestApproachTime)
{
    const CVector3 origin;
    // Head-on at a closing speed of 20 from 100 apart: 5 seconds.
    EXPECT_FLOAT_EQ(closestApproachTime(origin, {0, 0, 10}, {0, 0, 100}, {0, 0, -10}), 5.0f);
    // Moving apart: the closest moment lies in the past.
    EXPECT_FLOAT_EQ(closestApproachTime(origin, {0, 0, -10}, {0, 0, 100}, {0, 0, 10}), -5.0f);
    // The same velocity, or nearly: they never come closer.
    EXPECT_EQ(closestApproachTime(origin, {3, 0, 4}, {0, 0, 100}, {3, 0, 4}), 1000000.0f);
    EXPECT_EQ(closestApproachTime(origin, {3, 0, 4}, {0, 0, 100}, {3.05f, 0, 4.05f}), 1000000.0f);
}

// The prediction against the path the entity really takes: its heading turning by the yaw rate
// each moment as the engine's extrapolation turns it, its velocity along its (reversed) forward
// row at its speed.
TEST(CombatManoeuvres, APredictionFollowsTheTurnOfTheYawRate)
{
    CMatrix43 turning;
    turning.setRow(3, {});
    CVector3 velocity;
    extrapolateTransform(0.1f, turning, velocity, {0, 1, 0}, {});
    ASSERT_GT(std::atan2(turning.row(2).x, turning.row(2).z), 0.0f); // positive yaw turns right

    const struct
    {
        float yawRate, turnFactor, heading;
    } cases[] = {
        {0.5f, 1, 0}, {-0.5f, 1, 0}, {0.06f, 1, 1.0f}, {-2.0f, 1, -2.5f}, {0.8f, -1, 0.3f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yawRate << " direction " << c.turnFactor);
        CSetActor mover;
        mover.place(100, -50, c.heading, 12.0f);
        mover.velocity = vectorScale(c.turnFactor, mover.velocity);
        mover.spin = {0, c.yawRate, 0};
        mover.turnFactor = c.turnFactor;
        const float t = 1.5f;
        float heading = c.heading;
        CVector3 p{100, 0, -50};
        const int steps = 20000;
        const float dt = (t + 0.09f) / steps;
        for (int i = 0; i < steps; ++i)
        {
            p.x += c.turnFactor * 12.0f * std::sin(heading + 0.5f * c.yawRate * dt) * dt;
            p.z += c.turnFactor * 12.0f * std::cos(heading + 0.5f * c.yawRate * dt) * dt;
            heading += c.yawRate * dt;
        }
        const CVector3 predicted = predictPosition(mover, t);
        EXPECT_NEAR(predicted.x, p.x, 0.02f);
        EXPECT_NEAR(predicted.z, p.z, 0.02f);
    }
}

TEST(CombatManoeuvres, BelowAYawRateOf005APredictionIsStraight)
{
    CSetActor mover;
    mover.place(10, 20, 0.7f, 9.0f);
    mover.velocity.y = 1.0f;
    mover.spin = {0, 0.04f, 0};
    const CVector3 straight = vectorAdd({10, 0, 20}, vectorScale(2.09f, mover.velocity));
    const CVector3 p = predictPosition(mover, 2.0f);
    EXPECT_FLOAT_EQ(p.x, straight.x);
    EXPECT_FLOAT_EQ(p.y, straight.y);
    EXPECT_FLOAT_EQ(p.z, straight.z);
    mover.spin = {0, 0.06f, 0};
    const CVector3 curved = predictPosition(mover, 2.0f);
    EXPECT_GT(std::hypot(curved.x - straight.x, curved.z - straight.z), 0.1f);
}

TEST(CombatManoeuvres, InterceptVelocity)
{
    const struct
    {
        float actorSpeed, targetZ, targetSpeed;
        CVector3 expected;
    } cases[] = {
        // 100 ahead, standing: t clamps to 1.75; w = 57.14 a second, less the 25 margin.
        {10, 100, 0, {0, 0, 100 / 1.75f - 25}},
        // 10 ahead of a car at 9: t = 0.4, w = 25, scaled to 0.9 of the car's speed.
        {9, 10, 0, {0, 0, 8.1f}},
        // Standing still: u has no way along the velocity, so w itself.
        {0, 10, 0, {0, 0, 25}},
        // A target moving away at 5: t = 1.75 at 200 ahead; w = 200 / 1.75 + 5 (its 1.84 s on).
        {20, 200, 5, {0, 0, (200 + 5 * 1.84f) / 1.75f - 25}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.actorSpeed << " to " << c.targetZ);
        CSetActor actor;
        actor.place(0, 0, 0, c.actorSpeed);
        CSetActor target;
        target.place(0, c.targetZ, 0, c.targetSpeed);
        const CVector3 u = interceptVelocity(actor, target);
        EXPECT_NEAR(u.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(u.z, c.expected.z, 1e-3f);
    }
}

// Each case puts the target where one cell of the table holds the manoeuvre under test and
// reads back the speed asked (the throttle) and the heading steered to (the ramp's target).
TEST(CombatManoeuvres, SelectionDrivesTheManoeuvreOfItsCell)
{
    const float rightAhead = 45 * DEG;
    const struct
    {
        const char* what;
        int32_t style;
        bool vehicle;
        float x, z, heading, targetSpeed; // the target's place, heading and speed along it
        int32_t flag2;
        float speed, steerTo;
    } cases[] = {
        {"ram a target on the actor's own spot", 0, false, 0, 0, 0, 0, 0, 1000, 0},
        {"pursue a standing structure behind", 0, false, 0, -100, 0, 0, 0, 39.5f, PI},
        {"turn right away from a structure ahead", 4, false, 0, 5, 0, 0, 0, 1000, PI / 4},
        {"turn left from a car facing us just left", 4, true, 0, 5, -PI + 0.1f, 0, 0, 1000,
         -PI / 4},
        {"turn right from a car facing us just right", 4, true, 0, 5, PI - 0.1f, 0, 0, 1000,
         PI / 4},
        {"evade a car behind that faces us", 0, true, 0, -100, 0, 0, 0, 1000, PI / 4},
        {"pursue it when its flag 2 is set", 0, true, 0, -100, 0, 0, 1, 39.5f, PI},
        {"straight on at full speed", 1, true, 5 * std::sin(rightAhead), 5 * std::cos(rightAhead),
         PI + rightAhead, 0, 0, 1000, 0},
        {"straight on at range speed", 2, true, 0, -5, 0, 0, 0, 8, 0},
        // Pursuit alone would ask for 7 (half its speed and 2) toward where it will be.
        {"creep at 3 when near and aimed", 1, true, 0, 20, PI / 2, 10, 0, 3, 0.0499584f},
        {"intercept a standing car", 1, true, 0, 5, PI / 4, 0, 0, 3, 0},
        {"intercept a moving car", 1, true, 0, 5, PI / 4, 2, 0, 16.33746f, 0.1211271f},
        {"ram a far structure", 4, false, 0, 300, 0, 0, 0, 1000, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        AIFighter fighter;
        auto target = CRef<CSetActor>::adopt(new CSetActor());
        target->vehicle = c.vehicle;
        target->place(c.x, c.z, c.heading, c.targetSpeed);
        target->flag2 = c.flag2;
        CRef<CEntity> structure = structureAt(c.x, c.z);
        CEntity* aimedAt = c.vehicle ? static_cast<CEntity*>(target.get()) : structure.get();
        selectManoeuvre(*fighter.actor, aimedAt, c.style);
        EXPECT_NEAR(fighter.ai->throttle(), c.speed, 1e-3f);
        EXPECT_NEAR(fighter.ai->steeringRamp.target, c.steerTo, 1e-5f);
    }
}

// Style 0 pursues a car behind that drives away. It aims 0.1 seconds ahead of it (the closest
// approach lies in the past), so the gap g is the distance plus a tenth of its speed, less 20.
TEST(CombatManoeuvres, PursuitPacesAMovingTarget)
{
    const struct
    {
        float distance, targetSpeed, reverseSteer, speed;
    } cases[] = {
        {300, 10, 0, 1000},            // g above 150: full speed
        {19.5f, 10, 0, 10 * 0.5f + 2}, // g below 1
        {50, 10, 0, 10 + 0.4f * 30},   // g up to 50
        {22, 10, 0, 10 + 0.4f * 2},    // at least 0.8 over its speed
        {100, 10, 0, 10 + 79 * 0.7f},  // g above 50
        {150, 10, 0.2f, 8},            // steering hard: range speed from g = 100 on
        {60, 10, 0.2f, 5},             // facing the other way: its speed less 5
        {60, 4, -0.2f, 2},             // but at least 2
        {21, 0.5f, 0, 3},              // standing: 3 when near
        {100, 0.5f, 0, 79.05f * 0.5f}, // half the gap less one
        {100, 0.5f, 0.2f, 8},          // range speed while steering hard
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.distance << " at " << c.targetSpeed);
        AIFighter fighter;
        fighter.ai->reverseSteer = c.reverseSteer;
        auto target = CRef<CSetActor>::adopt(new CSetActor());
        target->place(0, -c.distance, PI, c.targetSpeed);
        selectManoeuvre(*fighter.actor, target.get(), 0);
        EXPECT_NEAR(fighter.ai->throttle(), c.speed, 1e-3f);
    }
    // Steering hard after a car on the right that faces the actor's way and backs up, so the
    // aim point lies behind the actor: three quarters of its speed and 2.
    AIFighter fighter;
    fighter.ai->reverseSteer = 0.2f;
    auto target = CRef<CSetActor>::adopt(new CSetActor());
    target->place(30, 0, 0, 10);
    target->velocity = vectorScale(-1.0f, target->velocity);
    selectManoeuvre(*fighter.actor, target.get(), 1);
    EXPECT_NEAR(fighter.ai->throttle(), 0.75f * 10 + 2, 1e-4f);
}

TEST(CombatManoeuvres, MinMaxRamsToFifteenUnitsThenDrivesAway)
{
    AIFighter fighter;
    CRef<CEntity> target = structureAt(0, 30);
    selectManoeuvre(*fighter.actor, target.get(), MIN_MAX_STYLE); // 30 away: full speed ram
    EXPECT_FLOAT_EQ(fighter.ai->throttle(), 1000.0f);
    EXPECT_EQ(fighter.ai->evading, 0);
    target->transform.setRow(3, {0, 0, 70});
    selectManoeuvre(*fighter.actor, target.get(), MIN_MAX_STYLE); // beyond 60: range speed
    EXPECT_FLOAT_EQ(fighter.ai->throttle(), 8.0f);
    target->transform.setRow(3, {0, 0, 14});
    selectManoeuvre(*fighter.actor, target.get(), MIN_MAX_STYLE); // within 15: turn to evade
    EXPECT_FLOAT_EQ(fighter.ai->throttle(), 8.0f);
    EXPECT_EQ(fighter.ai->evading, 1);
    EXPECT_EQ(fighter.ai->evadeStart, (CVector3{0, 0, 0}));
    const struct
    {
        float actorZ, targetZ;
        int32_t evading;
    } away[] = {
        {0, 14, 1},      // straight away from it at full speed
        {-12.2f, 14, 1}, // 12.2 from where it turned: squared 148.8, not yet
        {-12.3f, 14, 0}, // squared 151.3: attacking again
        {0, 71, 0},      // or once 70 units lie between them
        {0, 69, 1},
    };
    for (const auto& c : away)
    {
        SCOPED_TRACE(testing::Message() << c.actorZ << " from " << c.targetZ);
        fighter.ai->evading = 1;
        fighter.actor->place(0, c.actorZ, 0);
        target->transform.setRow(3, {0, 0, c.targetZ});
        selectManoeuvre(*fighter.actor, target.get(), MIN_MAX_STYLE);
        EXPECT_FLOAT_EQ(fighter.ai->throttle(), 1000.0f);
        EXPECT_NEAR(fighter.ai->steeringRamp.target, PI, 1e-6f);
        EXPECT_EQ(fighter.ai->evading, c.evading);
    }
}

TEST(CombatManoeuvres, NothingHappensWithoutATargetOrForAStyleBeyondSix)
{
    AIFighter fighter;
    CRef<CEntity> target = structureAt(0, 30);
    fighter.ai->setControl(AI_THROTTLE_SLOT, 0.25f);
    selectManoeuvre(*fighter.actor, nullptr, 0);
    selectManoeuvre(*fighter.actor, target.get(), 7);
    selectManoeuvre(*fighter.actor, target.get(), -1);
    EXPECT_FLOAT_EQ(fighter.ai->throttle(), 0.25f);
}

TEST(CombatManoeuvres, TheTableHoldsItsCodes)
{
    // Style 0 rams a target straight ahead at every distance, and pursues one behind that
    // faces away.
    for (int band = 0; band < DISTANCE_BANDS; ++band)
    {
        for (int seen = 0; seen < SECTORS; ++seen)
        {
            EXPECT_EQ(gManoeuvreTable[0][band][0][seen], 5);
        }
        EXPECT_EQ(gManoeuvreTable[0][band][4][4], 4);
    }
    std::set<int> used;
    std::set<int> usedByTactics;
    for (int style = 0; style < MANOEUVRE_STYLES; ++style)
    {
        for (const auto& band : gManoeuvreTable[style])
        {
            for (const auto& own : band)
            {
                for (const int8_t code : own)
                {
                    used.insert(code);
                    if (style != 2 && style != 5)
                    {
                        usedByTactics.insert(code);
                    }
                }
            }
        }
    }
    EXPECT_EQ(used, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 14}));
    EXPECT_EQ(usedByTactics, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 10}));
    EXPECT_EQ(gManoeuvreTable[5][3][0][0], 14);
    EXPECT_EQ(gManoeuvreTable[2][0][4][0], 11);
    EXPECT_EQ(gManoeuvreTable[1][4][7][7], 5);
}
