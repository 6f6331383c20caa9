/*
 * Keeps the feedback mode and channel levels, and switches an attached device on or off as setMode
 * enters or leaves the device mode.
 */
#include "display/CPlayerFeedback.h"

#include "core/CEntity.h"
#include "core/CNamedHeap.h"
#include "core/WorldGlobals.h"

std::unique_ptr<CPlayerFeedback> gPlayerFeedback;

// The instruments' memory category; nothing allocates from it.
CNamedHeap gInstrumentHeap("Instrument", 0, 0);

CPlayerFeedback::CPlayerFeedback() { reset(); }

CPlayerFeedback::~CPlayerFeedback()
{
    device.reset();
    for (std::unique_ptr<CFeedbackEffect>& effect : effects)
    {
        effect.reset();
    }
}

void CPlayerFeedback::reset()
{
    unusedTime = -1.0f;
    modeTime = 20.0f;
    previousMode = 0;
    mode = 0;
    clearChannels();
}

void CPlayerFeedback::setMode(int32_t newMode)
{
    // Setting the current mode again must not restart modeTime or overwrite previousMode, which
    // toggleMode needs for its way back.
    if (newMode != mode)
    {
        previousMode = mode;
        if (device && mode == FEEDBACK_MODE_DEVICE)
        {
            device->enable(false);
        }
        if (device && newMode == FEEDBACK_MODE_DEVICE)
        {
            device->enable(true);
        }
        modeTime = 0.0f;
    }
    mode = newMode;
}

void CPlayerFeedback::toggleMode(int32_t m)
{
    if (mode != m)
    {
        setMode(m);
    }
    else
    {
        // From mode 1, toggling 3 twice gives 3 and then 1; toggling 1 while in 1 gives 0.
        setMode(mode == FEEDBACK_MODE_DEVICE ? previousMode : 0);
    }
}

void CPlayerFeedback::raiseChannel(int channel, int32_t level)
{
    // A level that is not higher is ignored, so only clearChannels or reset lowers one.
    if (channel < 0 || channel >= FEEDBACK_CHANNELS || level <= channelLevels[channel] ||
        gViewedObject == nullptr)
    {
        return;
    }
    // The kind test must come first, as only a CEntity has the stateFlags the cast reads.
    if (gViewedObject->isKindOf(CEntity::TAG) &&
        (static_cast<const CEntity*>(gViewedObject)->stateFlags & CEntity::KILLED) != 0)
    {
        return;
    }
    channelLevels[channel] = level;
}

void CPlayerFeedback::clearChannels()
{
    for (int32_t& level : channelLevels)
    {
        level = 0;
    }
}
