/*
 * Opens an SDL output device whose audio thread calls fill(), which has the mixer write the
 * requested frames. A failed open() can be tried again, as m_initialised remembers that the
 * subsystem is already up.
 */
#include "platform/sdl2/CSdlAudio.h"

#include <SDL.h>

namespace
{

constexpr int OUTPUT_CHANNELS = 2;
constexpr Uint16 BUFFER_FRAMES = 1024; // about 23 ms at 44100 Hz

} // namespace

// The device must be closed before the CAudioMixer base, which the callback mixes with, is
// destroyed.
CSdlAudio::~CSdlAudio() { close(); }

bool CSdlAudio::open(std::string& error)
{
    if (m_device != 0)
    {
        return true;
    }
    if (!m_initialised && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        error = SDL_GetError();
        return false;
    }
    m_initialised = true;
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(OUTPUT_RATE);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = OUTPUT_CHANNELS;
    wanted.samples = BUFFER_FRAMES;
    wanted.callback = fill;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // The mixer makes exactly this format; SDL converts for the device when it must.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (m_device == 0)
    {
        error = SDL_GetError();
        return false;
    }
    // SDL opens a device paused, so the callback only starts running here.
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void CSdlAudio::close()
{
    if (m_device != 0)
    {
        SDL_CloseAudioDevice(m_device); // waits for the callback to finish
        m_device = 0;
    }
    if (m_initialised)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_initialised = false;
    }
}

void CSdlAudio::fill(void* self, uint8_t* stream, int bytes)
{
    // A frame is two 2-byte samples, so 4096 bytes are 1024 frames.
    const size_t frames = static_cast<size_t>(bytes) / (OUTPUT_CHANNELS * sizeof(int16_t));
    static_cast<CSdlAudio*>(self)->mix(reinterpret_cast<int16_t*>(stream), frames);
}
