#pragma once

#include "platform/CPlatform.h"
#include "platform/sdl2/CSdlGraphics.h"
#include "platform/sdl2/CSdlUserInterface.h"

// The backend with a real window: SDL2 and Dear ImGui.
class CSdlPlatform : public CPlatform
{
  public:
    CSdlPlatform() { m_userInterface.attach(m_graphics); }

    CClock& clock() override { return m_clock; }
    CSdlUserInterface& userInterface() override { return m_userInterface; }
    CSdlGraphics& graphics() override { return m_graphics; }

  private:
    CSystemClock m_clock;
    CSdlUserInterface m_userInterface;
    CSdlGraphics m_graphics;
};
