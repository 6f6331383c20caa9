/*
 * Checks a value that eases toward a target and a filter that feeds back its last two outputs.
 * Both carry state from call to call, so the order of the calls decides the results.
 */
#include "core/CRamp.h"

#include <gtest/gtest.h>

TEST(CRamp, ApproachesTargetByFractionOfRemainingDistance)
{
    CRamp ramp(10.0f, 0.0f, 1.0f);
    // A step covers dt / duration of what is left: half of 10 gives 5, then half of the remaining
    // 5 gives 7.5.
    EXPECT_EQ(ramp.update(0.5f), 5.0f);
    EXPECT_EQ(ramp.update(0.5f), 7.5f);
    EXPECT_EQ(ramp.previous, 5.0f);

    const struct
    {
        float target, start, duration, dt, value;
    } cases[] = {
        {10.0f, 0.0f, 1.0f, 1.0f, 10.0f}, // a step reaching the target lands on it
        {10.0f, 0.0f, 1.0f, 3.0f, 10.0f}, // and one passing it too
        {-4.0f, 4.0f, 2.0f, 1.0f, 0.0f},  // downward
        {-4.0f, 4.0f, 2.0f, 2.5f, -4.0f}, // downward, passing
        {3.0f, 3.0f, 1.0f, 100.0f, 3.0f}, // on target it stays
    };
    for (const auto& c : cases)
    {
        CRamp r(c.target, c.start, c.duration);
        EXPECT_EQ(r.update(c.dt), c.value) << c.start << " to " << c.target << " dt " << c.dt;
        EXPECT_EQ(r.previous, c.start);
    }
}

TEST(CRamp, WrapToTargetTakesTheShortWayRound)
{
    const float twoPi = 6.2831855f;
    const struct
    {
        // The value moves by whole turns until it lies within half a turn of the target. From 6.0
        // to 0.5 is 5.5, more than pi, so one turn comes off; -20 needs three turns added and ends
        // near -1.15.
        float value, target, wrapped;
    } cases[] = {
        {6.0f, 0.5f, 6.0f - twoPi},
        {0.6f, 0.5f, 0.6f},
        {-20.0f, 0.0f, -20.0f + 3.0f * twoPi},
        {0.5f + 7.0f, 0.5f, 7.0f - twoPi + 0.5f},
    };
    for (const auto& c : cases)
    {
        CRamp ramp(c.target, c.value, 1.0f);
        ramp.wrapToTarget(twoPi);
        EXPECT_NEAR(ramp.value, c.wrapped, 1e-5f) << c.value;
    }
}

TEST(CSecondOrderFilter, OnePoleLowPass)
{
    CSecondOrderFilter filter{0.1f - 1.0f, 0.0f, 0.1f, 0.0f, 0.0f};
    EXPECT_FLOAT_EQ(filter.step(1.0f), 0.1f);
    EXPECT_FLOAT_EQ(filter.step(1.0f), 0.19f);
    EXPECT_FLOAT_EQ(filter.y2, 0.1f);
    // An output is the scaled input minus the first two factors times the last two outputs: 1,
    // then 0 + 1 = 1, then 0 + 1 - 0.5 * 1 = 0.5.
    CSecondOrderFilter second{-1.0f, 0.5f, 1.0f, 0.0f, 0.0f};
    EXPECT_FLOAT_EQ(second.step(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(second.step(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(second.step(0.0f), 0.5f);
}
