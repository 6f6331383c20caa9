#pragma once

#include "platform/CInput.h"

#include <deque>
#include <memory>

union SDL_Event;

// Input through SDL2: the keyboard by scan code (as DirectInput key codes), the mouse's relative
// motion, wheel and buttons, and SDL's joysticks. Foreground devices read nothing while the
// window lacks the keyboard focus, as DirectInput's do.
class CSdlInput : public CInput
{
  public:
    CSdlInput();
    CSdlInput(const CSdlInput&) = delete;
    CSdlInput& operator=(const CSdlInput&) = delete;
    ~CSdlInput() override;

    std::unique_ptr<CInputPort> createDevice(InputDeviceKind kind, int index) override;
    bool countJoysticks(int& count) override;

  private:
    friend class CSdlKeyboardPort;
    friend class CSdlMousePort;

    static int watchEvent(void* input, SDL_Event* event);

    bool m_started = false;
    std::deque<InputEvent> m_keyEvents; // since the keyboard last read them; oldest dropped
    int32_t m_wheel = 0;                // wheel movement since the mouse last read it
};

// The DirectInput key code of an SDL scan code; 0 for keys DirectInput has no code for.
uint8_t directInputKeyCode(int scancode);
