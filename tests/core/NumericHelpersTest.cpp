/*
 * Runs small numeric and geometry helpers against worked values: approximations are held to a
 * tolerance, while rounding, clipping and signs must match exactly. The rounding mode outlives a
 * call, so the test that changes it expects round-to-nearest on entry and puts it back at the end.
 */
#include "core/NumericHelpers.h"

#include "core/CHierarchyNode.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

TEST(NumericHelpers, FastInvSqrtIsCloseToTheTrueValue)
{
    EXPECT_NEAR(fastInvSqrt(1.0), 1.0, 1e-5);
    EXPECT_NEAR(fastInvSqrt(4.0), 0.5, 1e-5);
    const double atZero = fastInvSqrt(0.0);
    EXPECT_TRUE(std::isfinite(atZero));
    // The result at zero is huge but finite, so multiplying it by a zero length gives 0 and not
    // NaN.
    EXPECT_GT(atZero, 1e100);
    // Steps of 1.3 percent cover thirteen decades evenly, and the ratio to the exact value
    // measures the relative error.
    for (double x = 1e-6; x < 1e7; x *= 1.013)
    {
        const double exact = 1.0 / std::sqrt(x);
        ASSERT_NEAR(fastInvSqrt(x) / exact, 1.0, 2e-5) << x;
    }
}

// The result is a - n * b, with n the nearest whole quotient, so it can be negative: for 7 and 2
// the quotient 3.5 goes to 4, which leaves -1.
TEST(NumericHelpers, IeeeRemainderRoundsQuotientToNearestEven)
{
    const struct
    {
        double a, b, remainder;
    } cases[] = {
        {5.0, 2.0, 1.0},   // 2.5 -> 2
        {7.0, 2.0, -1.0},  // 3.5 -> 4
        {-7.0, 2.0, 1.0},  // -3.5 -> -4
        {10.0, 3.0, 1.0},  // 3.33 -> 3
        {11.0, 3.0, -1.0}, // 3.67 -> 4
        {7.0, 6.2831853, 7.0 - 6.2831853},
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR(ieeeRemainder(c.a, c.b), c.remainder, 1e-12) << c.a << " rem " << c.b;
    }
}

// The result is 0 for a rectangle already inside, 1 for one that was cut and -1 for one wholly
// outside, which stays unchanged. The edges belong to the clip area, so the point at (100, 100) is
// inside.
TEST(NumericHelpers, ClipRectByOutcodes)
{
    const IntRect clip{0, 0, 100, 100};
    const struct
    {
        IntRect rect;
        int result;
        IntRect after;
    } cases[] = {
        {{10, 10, 20, 20}, 0, {10, 10, 20, 20}},
        {{-5, 10, 20, 120}, 1, {0, 10, 20, 100}},
        {{120, 10, 130, 20}, -1, {120, 10, 130, 20}},
        {{100, 100, 100, 100}, 0, {100, 100, 100, 100}},
        {{-10, -10, 200, 200}, 1, {0, 0, 100, 100}},
        {{10, -30, 20, -1}, -1, {10, -30, 20, -1}},
    };
    for (const auto& c : cases)
    {
        IntRect rect = c.rect;
        EXPECT_EQ(clipRect(rect, clip), c.result) << c.rect.left << "," << c.rect.top;
        EXPECT_EQ(rect, c.after) << c.rect.left << "," << c.rect.top;
    }
}

TEST(NumericHelpers, SignOf)
{
    EXPECT_EQ(signOf(2.5), 1.0f);
    EXPECT_EQ(signOf(0.0), 1.0f);
    EXPECT_EQ(signOf(-0.0), 1.0f);
    EXPECT_EQ(signOf(-1e-300), -1.0f);
    // NaN counts as negative, as it does when the sign is chosen by x >= 0.
    EXPECT_EQ(signOf(std::numeric_limits<double>::quiet_NaN()), -1.0f);
}

TEST(NumericHelpers, RoundingBracketsNestAndRestore)
{
    // volatile keeps the compiler from working out the roundings in advance under the default
    // mode.
    volatile double x = 2.5;
    const uint32_t outer = setFpuRounding(FPU_ROUND_DOWN);
    EXPECT_EQ(outer, FPU_ROUND_NEAREST);
    EXPECT_EQ(std::nearbyint(x + 0.2), 2.0);
    const uint32_t inner = setFpuRounding(FPU_ROUND_UP);
    EXPECT_EQ(inner, FPU_ROUND_DOWN);
    EXPECT_EQ(std::nearbyint(x - 0.2), 3.0);
    // Each call returns the mode it replaces, so handing that value back undoes exactly one level.
    EXPECT_EQ(setFpuRounding(inner), FPU_ROUND_UP);
    EXPECT_EQ(std::nearbyint(x + 0.2), 2.0);
    EXPECT_EQ(setFpuRounding(outer), FPU_ROUND_DOWN);
    EXPECT_EQ(std::nearbyint(x), 2.0); // ties to even again
}

TEST(NumericHelpers, ExplicitConversionsRoundAsNamed)
{
    const struct
    {
        double x;
        int32_t floor, trunc, nearest;
    } cases[] = {
        {2.5, 2, 2, 2}, {3.5, 3, 3, 4}, {-1.5, -2, -1, -2}, {-0.2, -1, 0, 0}, {7.7, 7, 7, 8},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(floorToInt(c.x), c.floor) << c.x;
        EXPECT_EQ(truncToInt(c.x), c.trunc) << c.x;
        EXPECT_EQ(nearestToInt(c.x), c.nearest) << c.x;
    }
}

// Reads fall on offsets 0, 32 and so on: a length of 10 touches one byte, and a length of 64
// touches offsets 0 and 32, which a block of 33 bytes just holds.
TEST(NumericHelpers, TouchMemoryReadsOneByteInThirtyTwo)
{
    // Exactly sized blocks: under the address sanitizer a read past them fails the test.
    const auto one = std::make_unique<uint8_t[]>(1);
    touchMemory(one.get(), 10);
    const auto two = std::make_unique<uint8_t[]>(33);
    touchMemory(two.get(), 64);
}

// The difference is b - a, moved by one turn when it exceeds half a turn: from -3 to 3 it is 6,
// which becomes about -0.28. Exactly half a turn is left as it is.
TEST(NumericHelpers, AngleDeltaCorrectsByOneTurn)
{
    const struct
    {
        float a, b, delta;
    } cases[] = {
        {-3.0f, 3.0f, 6.0f - TWO_PI_F},
        {3.0f, -3.0f, TWO_PI_F - 6.0f},
        {0.0f, PI_F, PI_F},
        {0.5f, 1.0f, 0.5f},
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(angleDelta(c.a, c.b), c.delta) << c.a << " to " << c.b;
    }
}

TEST(NumericHelpers, NodeWorldPositionComposesUpToTheRoot)
{
    CHierarchyNode* root = new CHierarchyNode("root");
    CHierarchyNode* child = new CHierarchyNode("child");
    CHierarchyNode* grandchild = new CHierarchyNode("grandchild");
    root->addChild(child);
    child->addChild(grandchild);
    // The quarter turn carries the child's local z onto world x, so its offset of 5 lands at 10 +
    // 5 = 15. The grandchild's y offset is not affected.
    root->transform.setEuler(PI_F / 2.0f, 0.0f, 0.0f, {10.0f, 0.0f, 0.0f});
    child->transform.setRow(3, {0.0f, 0.0f, 5.0f});
    grandchild->transform.setRow(3, {0.0f, 1.0f, 0.0f});
    const struct
    {
        const CHierarchyNode* node;
        CVector3 world;
    } cases[] = {
        {root, {10.0f, 0.0f, 0.0f}},
        {child, {15.0f, 0.0f, 0.0f}},
        {grandchild, {15.0f, 1.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        CVector3 out;
        EXPECT_EQ(&nodeWorldPosition(out, *c.node), &out);
        EXPECT_NEAR(out.x, c.world.x, 1e-5f) << c.node->name();
        EXPECT_NEAR(out.y, c.world.y, 1e-5f) << c.node->name();
        EXPECT_NEAR(out.z, c.world.z, 1e-5f) << c.node->name();
    }
    root->release();
}
