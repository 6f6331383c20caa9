/*
 * Checks single effect records without a manager: init sets a record up for its kind, and step
 * advances it by a time and answers true once it has finished. The expected values are worked out
 * by hand from the motion, the fade ramps and the weather box. Several tests overwrite fields
 * after init so that the step starts from known numbers.
 */
#include "effects/CEffectRecord.h"

#include "effects/EffectGlobals.h"

#include <gtest/gtest.h>

namespace
{

// Returns void because ASSERT_TRUE leaves the enclosing function with a plain return when it
// fails.
void spawn(CEffectRecord& record, int32_t kind, CVector3 position, CVector3 velocity = {})
{
    ASSERT_TRUE(record.init(kind, &position, &velocity, nullptr, nullptr, 0.0f));
}

TEST(CEffectRecord, SparksFallUnderGravityWithTheExactStep)
{
    CEffectRecord r;
    spawn(r, 20, {0.0f, 10.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    EXPECT_FALSE(r.step(0.5f, nullptr));
    EXPECT_FLOAT_EQ(r.position.x, 0.5f);
    // Half of g times t squared, with g = 19.6, gives 10 - 2.45 = 7.55. Moving by the final
    // velocity instead would give 5.1.
    EXPECT_FLOAT_EQ(r.position.y, 10.0f - 0.5f * 0.25f * 19.6f);
    EXPECT_FLOAT_EQ(r.velocity.y, -9.8f);
    EXPECT_FLOAT_EQ(r.timeLeft, 2.5f);
    // Its 3 s life ends on the step that takes the time left below 0.
    EXPECT_FALSE(r.step(2.5f, nullptr));
    EXPECT_TRUE(r.step(0.001f, nullptr));
}

TEST(CEffectRecord, CarrierSparkMovesWithItsCarrierThatFalls)
{
    CEffectRecord r;
    const CVector3 at{0.0f, 5.0f, 0.0f};
    const CVector3 velocity{1.0f, 0.0f, 0.0f};
    const CVector3 carrier{0.0f, 10.0f, 2.0f};
    ASSERT_TRUE(r.init(39, &at, &velocity, &carrier, nullptr, 0.0f));
    EXPECT_FALSE(r.step(0.5f, nullptr));
    EXPECT_FLOAT_EQ(r.carrierVelocity.y, 10.0f - 4.9f);
    EXPECT_FLOAT_EQ(r.position.x, 0.5f);
    // The carrier's velocity loses 9.8 * 0.5 = 4.9 first and the record then moves by the reduced
    // value: 5 + 0.5 * 5.1 = 7.55. Sideways, x comes from the spark's own velocity and z from the
    // carrier's.
    EXPECT_FLOAT_EQ(r.position.y, 5.0f + 0.5f * (10.0f - 4.9f));
    EXPECT_FLOAT_EQ(r.position.z, 1.0f);
}

TEST(CEffectRecord, SmallPuffGrowsFromTheCallersSpeed)
{
    CEffectRecord r;
    spawn(r, 2, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(r.growth, 0.2f / r.lifeTime);
    // The growth slows evenly and reaches 0 just as the life runs out.
    EXPECT_FLOAT_EQ(r.growthRate, -r.growth / r.lifeTime);
    EXPECT_FLOAT_EQ(r.velocity.y, r.growth * 0.25f);
    EXPECT_FLOAT_EQ(r.position.y, 1.2f);
    // Fading in over no time starts it transparent.
    EXPECT_EQ(r.colour[3], 0);
}

TEST(CEffectRecord, FadeRampsSetTheAlpha)
{
    CEffectRecord r;
    spawn(r, 9, {}); // life 1, in 0, out 0.5
    const struct
    {
        float dt;
        uint8_t alpha;
    } cases[] = {{0.25f, 255}, {0.25f, 255}, {0.25f, 127}, {0.2f, 25}};
    // The steps add up on one record. The time left runs 0.75, 0.5, 0.25, 0.05, and the fade
    // starts below 0.5: 0.25 / 0.5 * 255 = 127.5 is cut to 127, and 0.05 / 0.5 * 255 = 25.5 to 25.
    for (const auto& c : cases)
    {
        EXPECT_FALSE(r.step(c.dt, nullptr));
        EXPECT_EQ(r.colour[3], c.alpha) << r.timeLeft;
    }
}

TEST(CEffectRecord, LeavesFallSlowlyAndSwingBackAtTheLimit)
{
    CEffectRecord r;
    spawn(r, 35, {}, {0.0f, 0.0f, 0.0f});
    r.velocity = {0.0f, -3.0f, 0.0f};
    r.angle = 0.7f;
    r.spin = 1.0f;
    r.spinRate = 0.5f;
    EXPECT_FALSE(r.step(0.1f, nullptr));
    EXPECT_FLOAT_EQ(r.velocity.y, -0.5f);
    // One step would take the angle to about 0.8, so it is held at the limit of 0.785. The spin
    // first grows to 1 + 0.5 * 0.1 = 1.05, then it and its rate change sign.
    EXPECT_FLOAT_EQ(r.angle, 0.785f);
    EXPECT_FLOAT_EQ(r.spin, -1.05f);
    EXPECT_FLOAT_EQ(r.spinRate, -0.5f);
}

TEST(CEffectRecord, WeatherWrapsInsideTheBox)
{
    // The box has to be set before init, which already wraps the new record into it.
    gWeatherBoxMin = {-50.0f, 0.0f, -50.0f};
    gWeatherBoxMax = {50.0f, 100.0f, 50.0f};
    gWind = {};
    CEffectRecord r;
    spawn(r, 0, {});
    // Snow starts somewhere in (0, 100) on each axis and is wrapped into the box at once.
    EXPECT_GE(r.position.x, -50.0f);
    EXPECT_LE(r.position.x, 50.0f);
    const struct
    {
        CVector3 from;
        CVector3 to;
        bool fallsAgain;
    } cases[] = {
        {{120.0f, 10.0f, -170.0f}, {20.0f, 10.0f, 30.0f}, false},
        {{0.0f, -5.0f, 0.0f}, {0.0f, 95.0f, 0.0f}, true},
        {{0.0f, 250.0f, 0.0f}, {0.0f, 50.0f, 0.0f}, true},
    };
    for (const auto& c : cases)
    {
        r.position = c.from;
        r.velocity = {1.0f, -2.0f, 1.0f};
        r.acceleration = {0.5f, 0.5f, 0.5f};
        // A step of no length leaves the wrapping alone to change the position. The box is 100
        // wide on each axis, so -170 needs two widths to reach 30.
        EXPECT_FALSE(r.step(0.0f, nullptr));
        EXPECT_EQ(r.position, c.to);
        // A vertical wrap clears the sideways velocity and the acceleration, while a sideways wrap
        // keeps them. The falling speed survives both.
        EXPECT_EQ(r.velocity.x == 0.0f && r.acceleration.y == 0.0f, c.fallsAgain);
        EXPECT_EQ(r.velocity.y, -2.0f);
    }
}

TEST(CEffectRecord, ScreenFlashKeepsItsAnchor)
{
    CEffectRecord r;
    spawn(r, 40, {320.0f, 240.0f, 0.0f});
    EXPECT_EQ(r.screenAnchor[0], 320.0f);
    EXPECT_EQ(r.screenAnchor[1], 240.0f);
    EXPECT_EQ(r.flags & EFX_CAMERA, EFX_CAMERA);
}

} // namespace
