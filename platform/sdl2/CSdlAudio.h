#pragma once

#include "platform/CAudioMixer.h"

#include <cstdint>
#include <string>

// The sound driver on an SDL2 audio device: the software mixer, pulled by SDL's audio thread in
// signed 16-bit stereo frames.
class CSdlAudio : public CAudioMixer
{
  public:
    static constexpr uint32_t OUTPUT_RATE = 44100;

    CSdlAudio() : CAudioMixer(OUTPUT_RATE) {}
    CSdlAudio(const CSdlAudio&) = delete;
    CSdlAudio& operator=(const CSdlAudio&) = delete;
    ~CSdlAudio() override;

    // Opens the default output device and starts it; false with SDL's reason when there is none,
    // and the driver then takes every call without a sound.
    bool open(std::string& error);
    void close();

  private:
    static void fill(void* self, uint8_t* stream, int bytes);

    uint32_t m_device = 0; // SDL_AudioDeviceID, 0 while closed
    bool m_initialised = false;
};
