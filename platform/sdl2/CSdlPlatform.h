#pragma once

#include "platform/CPlatform.h"
#include "platform/sdl2/CSdlAudio.h"
#include "platform/sdl2/CSdlGraphics.h"
#include "platform/sdl2/CSdlInput.h"
#include "platform/sdl2/CSdlUserInterface.h"

// The backend with a real window: SDL2 and Dear ImGui.
class CSdlPlatform : public CPlatform
{
  public:
    CSdlPlatform() { m_userInterface.attach(m_graphics); }

    CClock& clock() override { return m_clock; }
    CSdlUserInterface& userInterface() override { return m_userInterface; }
    CSdlGraphics& graphics() override { return m_graphics; }
    // The device opens on first use; without one the driver takes every call silently.
    CSdlAudio* audio() override
    {
        if (!m_audioOpened)
        {
            std::string error;
            m_audio.open(error);
            m_audioOpened = true;
        }
        return &m_audio;
    }
    CSdlInput* input() override { return &m_input; }

  private:
    CSystemClock m_clock;
    CSdlUserInterface m_userInterface;
    CSdlGraphics m_graphics;
    CSdlAudio m_audio;
    bool m_audioOpened = false;
    CSdlInput m_input; // after the graphics, which start SDL's video
};
