#pragma once

#include "core/CList.h"

#include <cstdint>

class CSoundVoice;

// A class of voices (speech, effects, engines ...): it caps how many are queued or playing,
// gives each its priority and scales their volume by its own and the master percentage.
class CSoundChannel
{
  public:
    // False for no voice or a full channel; else the voice is queued to start at its next service.
    bool start(CSoundVoice* voice);
    // Stops the voice and takes it out of the channel.
    void stop(CSoundVoice* voice);
    void stopAll();
    // The voice's volume becomes v x channel volume x master volume / 10000.
    void setVolume(CSoundVoice* voice, int32_t v) const;

    CPtrList<CSoundVoice> voices; // borrowed: each instance owns its voice
    int32_t capacity = 0;
    int32_t count = 0;
    int32_t volume = 100; // percent
    int32_t priority = 0;
    const int32_t* master = nullptr; // the master volume percent; null counts as 100
};
