/*
 * Checks that force feedback requests are gathered in a table and reach the device only on flush.
 * Requests find an effect by name, change its values and set change flags; flush hands the flagged
 * effects to the port and clears the flags. The headless joystick records what was applied.
 */
#include "input/CForceFeedback.h"

#include "platform/headless/CHeadlessInput.h"

#include <gtest/gtest.h>

namespace
{

class CForceFeedbackTest : public ::testing::Test
{
  protected:
    CForceFeedbackTest()
    {
        CHeadlessDevice& stick = m_input.attachJoystick("Rumble Stick");
        // This order gives the table indices 0, 1 and 2 used below; the list is filled before the
        // port is made.
        stick.effects = {"ROADVIBE", "EXPLOSIO", "_DRIVING"};
        m_port = m_input.createDevice(InputDeviceKind::JOYSTICK, 0);
    }

    // Declared before the port, so it is destroyed after it.
    CHeadlessInput m_input;
    std::unique_ptr<CInputPort> m_port;
};

} // namespace

TEST_F(CForceFeedbackTest, WithoutDeviceEveryRequestIsIgnored)
{
    CForceFeedback feedback(nullptr);
    feedback.startEffect("ROADVIBE");
    feedback.setEffectMagnitude("ROADVIBE", 50);
    feedback.setEffectParameter("ROADVIBE", 5);
    feedback.setEffectLevel("ROADVIBE", 5);
    feedback.flush();
    EXPECT_EQ(feedback.findEffect("ROADVIBE"), -1);
    EXPECT_EQ(feedback.effectCount(), 0u);
}

TEST_F(CForceFeedbackTest, RequestsSetValuesAndChangeFlags)
{
    CForceFeedback feedback(m_port.get());
    EXPECT_EQ(feedback.findEffect("EXPLOSIO"), 1);
    EXPECT_EQ(feedback.findEffect("EXPLOSION"), 1); // eight characters count
    EXPECT_EQ(feedback.findEffect("BULL_HIT"), -1);

    feedback.setEffectParameter("ROADVIBE", 7);
    const ForceEffect& vibe = feedback.effects()[0];
    EXPECT_EQ(vibe.flags, EFFECT_PARAMETER_CHANGED);
    feedback.flush();
    feedback.setEffectParameter("ROADVIBE", 7);
    EXPECT_EQ(vibe.flags, 0u); // unchanged value, no flag

    // 250 is limited to 100, and the two requests join their flags on one entry, so flush applies
    // the effect once.
    feedback.setEffectMagnitude("EXPLOSIO", 250);
    feedback.startEffect("EXPLOSIO");
    feedback.setEffectLevel("_DRIVING", -20);
    EXPECT_EQ(feedback.effects()[1].magnitude, 100u);
    EXPECT_EQ(feedback.effects()[1].flags, EFFECT_MAGNITUDE_CHANGED | EFFECT_START);
    EXPECT_EQ(feedback.effects()[2].level, -20);
    feedback.setEffectLevel("_DRIVING", 300);
    EXPECT_EQ(feedback.effects()[2].level, 100);
    feedback.startEffect("BULL_HIT"); // not in the table

    feedback.flush();
    const auto& applied = m_input.joystick(0).appliedEffects;
    // One effect came from the first flush and two from the second. The level -20 never reached
    // the device, since 300, limited to 100, replaced it before the flush.
    ASSERT_EQ(applied.size(), 3u);
    EXPECT_EQ(applied[0].first, "ROADVIBE");
    EXPECT_EQ(applied[1].first, "EXPLOSIO");
    EXPECT_EQ(applied[1].second.magnitude, 100u);
    EXPECT_TRUE(applied[1].second.start);
    EXPECT_EQ(applied[2].first, "_DRIVING");
    EXPECT_EQ(applied[2].second.level, 100);
    EXPECT_FALSE(applied[2].second.start);
}
