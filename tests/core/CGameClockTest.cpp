/*
 * Checks how a CGameClock turns a millisecond timer into frame times and game time. The fixture
 * puts a hand-driven timer under a headless platform; the tests advance it, call tick() or reset()
 * and read the clock's fields.
 */
#include "core/CGameClock.h"

#include "platform/headless/CHeadlessPlatform.h"

#include <gtest/gtest.h>

class CGameClockTest : public ::testing::Test
{
  protected:
    CGameClockTest() : m_scope(m_platform) { m_platform.useClock(m_timer); }

    // Members are destroyed in reverse order: the scope goes before the platform, and the platform
    // before its timer.
    CManualClock m_timer{5000};
    CHeadlessPlatform m_platform;
    CPlatformScope m_scope;
};

TEST_F(CGameClockTest, ResetStartsFromTheTimer)
{
    CGameClock clock;
    m_timer.advance(100);
    clock.tick(false);
    clock.reset();
    EXPECT_FLOAT_EQ(clock.delta, 0.01f);
    EXPECT_EQ(clock.start, 5100u);
    EXPECT_EQ(clock.frameCount, 0u);
    EXPECT_EQ(clock.unpausedFrameCount, 0u);
    EXPECT_EQ(clock.gameTime, 5100u);
    EXPECT_DOUBLE_EQ(clock.elapsedTime(), 0.0);
    EXPECT_DOUBLE_EQ(clock.currentTime(), 5.1);
}

TEST_F(CGameClockTest, PausedTicksLeaveTheGameTime)
{
    CGameClock clock;
    m_timer.advance(40);
    clock.tick(true);
    m_timer.advance(16);
    clock.tick(true);
    EXPECT_FLOAT_EQ(clock.delta, 0.016f);
    EXPECT_EQ(clock.frameCount, 2u);
    EXPECT_DOUBLE_EQ(clock.elapsedTime(), 0.056);
    EXPECT_EQ(clock.gameTime, 5000u);
    EXPECT_EQ(clock.unpausedFrameCount, 0u);

    m_timer.advance(2000);
    clock.tick(false);
    EXPECT_FLOAT_EQ(clock.delta, 2.0f);
    // The 56 ms spent paused are left out: 5000 + 2000 = 7000.
    EXPECT_EQ(clock.gameTime, 7000u);
    EXPECT_EQ(clock.unpausedFrameCount, 1u);
}

TEST_F(CGameClockTest, SurvivesTheTimersWrap)
{
    m_timer.set(0xFFFFFFF0u);
    CGameClock clock;
    // 0xFFFFFFF0 + 0x20 wraps to 0x10, yet the unsigned difference is still 32 ms.
    m_timer.advance(0x20);
    clock.tick(false);
    EXPECT_FLOAT_EQ(clock.delta, 0.032f);
    EXPECT_DOUBLE_EQ(clock.elapsedTime(), 0.032);
    EXPECT_EQ(clock.gameTime, 0x10u);
}

TEST_F(CGameClockTest, FixedStepCountsFrames)
{
    CGameClock clock;
    clock.fixedStep = 0.02;
    m_timer.advance(500);
    clock.tick(true);
    clock.tick(true);
    // Two frames of 0.02 s, paused or not; the timer's 500 ms don't count.
    EXPECT_DOUBLE_EQ(clock.currentTime(), 0.04);
    EXPECT_DOUBLE_EQ(clock.elapsedTime(), 0.04);
}
