/*
 * Pins two random number generators to known sequences: a shift register whose state is one
 * global, and a generator object with a seed of its own.
 */
#include "core/CRandom.h"

#include <gtest/gtest.h>

TEST(Random, ShiftRegisterKnownSequence)
{
    gRandomState = RANDOM_START_STATE;
    EXPECT_EQ(randomSigned16(), -5432);
    EXPECT_EQ(gRandomState, 0x3494EAC8u);
    EXPECT_EQ(randomSigned16(), -17542);
    EXPECT_EQ(gRandomState, 0xEAC8BB7Au);

    // The same start gives the same draws with the top bit dropped: -5432 + 32768 = 27336.
    gRandomState = RANDOM_START_STATE;
    EXPECT_EQ(random15(), 27336);
    EXPECT_EQ(random15(), 15226);
    EXPECT_EQ(gRandomState, 0xEAC8BB7Au);
}

TEST(Random, ShiftRegisterNeverTapsBit31)
{
    // The lone top bit is shifted out without feeding anything back, which leaves zero.
    gRandomState = 0x80000000u;
    random15();
    EXPECT_EQ(gRandomState, 0u);
}

TEST(CCrtRandom, SeededSequenceRepeats)
{
    CCrtRandom random(1);
    EXPECT_EQ(random.next(), 41);
    EXPECT_EQ(random.next(), 18467);
    EXPECT_EQ(random.next(), 6334);

    random.seed(12345);
    int first[100];
    for (int& value : first)
    {
        value = random.next();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, CCrtRandom::MAX_VALUE);
    }
    random.seed(12345);
    for (const int value : first)
    {
        EXPECT_EQ(random.next(), value);
    }
}
