#pragma once

#include <cstdint>
#include <memory>

constexpr int FEEDBACK_EFFECT_SLOTS = 25;
constexpr int FEEDBACK_CHANNELS = 4;
constexpr int32_t FEEDBACK_MODE_DEVICE = 3; // the mode that hands output to the device

// An output device that would turn the feedback state into something the player feels or sees.
class CFeedbackDevice
{
  public:
    virtual ~CFeedbackDevice() = default;
    virtual void enable(bool on) = 0;
};

// An effect object that the feedback state owns.
class CFeedbackEffect
{
  public:
    virtual ~CFeedbackEffect() = default;
};

// What should be fed back to the player about the object the view follows: a display mode that
// the "Show Map" and "Show Scores" controls toggle, and four channel levels that vehicle and
// weapon events raise (0 nothing, then 1 and 2). Levels hold the highest raised since they were
// last cleared. Nothing is attached to it in the editor, where it only keeps itself up to date.
class CPlayerFeedback
{
  public:
    CPlayerFeedback();
    CPlayerFeedback(const CPlayerFeedback&) = delete;
    CPlayerFeedback& operator=(const CPlayerFeedback&) = delete;
    // Destroys the device, then the effects in slot order.
    virtual ~CPlayerFeedback();

    void reset();
    // Entering or leaving mode 3 enables or disables the device, when one is attached.
    void setMode(int32_t newMode);
    // To m; from m back to the previous mode when m is 3, else to 0.
    void toggleMode(int32_t m);
    // Channels 0 to 3; ignored while the followed object is missing or killed.
    void raiseChannel(int channel, int32_t level);
    void clearChannels();

    std::unique_ptr<CFeedbackDevice> device;
    std::unique_ptr<CFeedbackEffect> effects[FEEDBACK_EFFECT_SLOTS];
    int32_t channelLevels[FEEDBACK_CHANNELS] = {};
    int32_t mode = 0;
    int32_t previousMode = 0;
    float modeTime = 20.0f; // seconds; 0 at every change of mode
    float unusedTime = -1.0f;
    uint8_t unusedFlag = 0;
};

// The one instance, made by the first mission world and destroyed at the editor's shut-down.
extern std::unique_ptr<CPlayerFeedback> gPlayerFeedback;
