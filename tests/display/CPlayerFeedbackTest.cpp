/*
 * Checks how feedback channels, modes and an attached device respond to calls, reading the public
 * fields after each step. Channel levels depend on the global gViewedObject, which ViewedEntity
 * sets for one test. Device and effect calls go into the shared gCalls log, so their order can be
 * compared, destruction included.
 */
#include "display/CPlayerFeedback.h"

#include "core/CEntity.h"
#include "core/WorldGlobals.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// Global so that destructors can still log while the feedback object is going away; a test using
// it clears it first.
std::vector<std::string> gCalls;

class CLoggingDevice : public CFeedbackDevice
{
  public:
    ~CLoggingDevice() override { gCalls.push_back("device gone"); }
    void enable(bool on) override { gCalls.push_back(on ? "enable" : "disable"); }
};

class CLoggingEffect : public CFeedbackEffect
{
  public:
    explicit CLoggingEffect(int slot) : m_slot(slot) {}
    ~CLoggingEffect() override { gCalls.push_back("effect " + std::to_string(m_slot)); }

  private:
    int m_slot;
};

// The entity the view follows, for the length of a test.
class ViewedEntity
{
  public:
    ViewedEntity() : entity(new CEntity("car.stf", nullptr, 0)) { gViewedObject = entity; }
    ~ViewedEntity()
    {
        // Cleared before the release, so the global never points at an entity that may be gone.
        gViewedObject = nullptr;
        entity->release();
    }
    CEntity* entity;
};

} // namespace

TEST(CPlayerFeedback, ChannelsHoldTheHighestLevelWhileTheFollowedObjectLives)
{
    CPlayerFeedback feedback;
    feedback.raiseChannel(2, 2); // nothing followed
    EXPECT_EQ(feedback.channelLevels[2], 0);

    ViewedEntity viewed;
    feedback.raiseChannel(2, 2);
    // A lower level doesn't replace a higher one: channel 2 stays at 2.
    feedback.raiseChannel(2, 1);
    feedback.raiseChannel(0, 1);
    feedback.raiseChannel(4, 2);  // no such channel
    feedback.raiseChannel(-1, 2); // nor this
    EXPECT_EQ(feedback.channelLevels[0], 1);
    EXPECT_EQ(feedback.channelLevels[1], 0);
    EXPECT_EQ(feedback.channelLevels[2], 2);
    feedback.clearChannels();
    EXPECT_EQ(feedback.channelLevels[2], 0);

    // gViewedObject is still set here, so the flag alone makes the next raise have no effect.
    viewed.entity->stateFlags |= CEntity::KILLED;
    feedback.raiseChannel(3, 2);
    EXPECT_EQ(feedback.channelLevels[3], 0);
}

TEST(CPlayerFeedback, ModesToggleAndRememberThePreviousOne)
{
    CPlayerFeedback feedback;
    EXPECT_EQ(feedback.modeTime, 20.0f);
    EXPECT_EQ(feedback.unusedTime, -1.0f);

    feedback.toggleMode(1);
    EXPECT_EQ(feedback.mode, 1);
    EXPECT_EQ(feedback.modeTime, 0.0f);
    // Toggling the active mode returns to the previous one, here 0, and 1 becomes the previous
    // mode.
    feedback.toggleMode(1);
    EXPECT_EQ(feedback.mode, 0);
    EXPECT_EQ(feedback.previousMode, 1);

    feedback.setMode(2);
    // Neither 0 nor 20, so a restarted or reset time would show.
    feedback.modeTime = 4.0f;
    feedback.setMode(2); // no change: neither the previous mode nor the time moves
    EXPECT_EQ(feedback.previousMode, 0);
    EXPECT_EQ(feedback.modeTime, 4.0f);
    feedback.toggleMode(1); // another mode: straight to it
    EXPECT_EQ(feedback.mode, 1);
    EXPECT_EQ(feedback.previousMode, 2);

    feedback.reset();
    EXPECT_EQ(feedback.mode, 0);
    EXPECT_EQ(feedback.previousMode, 0);
    EXPECT_EQ(feedback.modeTime, 20.0f);
}

TEST(CPlayerFeedback, TheDeviceModeEnablesTheDeviceAndWorksWithoutOne)
{
    gCalls.clear();
    {
        CPlayerFeedback feedback;
        feedback.toggleMode(FEEDBACK_MODE_DEVICE); // no device attached: only the mode changes
        EXPECT_EQ(feedback.mode, FEEDBACK_MODE_DEVICE);
        feedback.setMode(0);

        feedback.device = std::make_unique<CLoggingDevice>();
        feedback.effects[3] = std::make_unique<CLoggingEffect>(3);
        feedback.effects[24] = std::make_unique<CLoggingEffect>(24);
        // A non-zero mode to come back to, which tells a return to the previous mode from a plain
        // switch to 0.
        feedback.setMode(2);
        feedback.toggleMode(FEEDBACK_MODE_DEVICE);
        feedback.toggleMode(FEEDBACK_MODE_DEVICE); // back to the mode before it
        EXPECT_EQ(feedback.mode, 2);
    }
    // Compared after the block because the last three entries come from destructors: the device
    // goes before the effects. The setMode calls to 0 and 2 log nothing.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"enable", "disable", "device gone", "effect 3",
                                                "effect 24"}));
}
