#pragma once

#include "platform/CAudio.h"
#include "platform/CClock.h"
#include "platform/CGraphics.h"
#include "platform/CInput.h"
#include "platform/CProcesses.h"
#include "platform/CUserInterface.h"

#include <cstdint>

// The services of one backend, chosen by main(). Code reaches them through gPlatform; before a
// backend is installed the free functions below fall back to the system clock and to standard
// error.
class CPlatform
{
  public:
    virtual ~CPlatform() = default;
    virtual CClock& clock() = 0;
    virtual CUserInterface& userInterface() = 0;
    // Null for a backend that offers no input devices.
    virtual CInput* input() { return nullptr; }
    // The screen; a backend without one offers no drivers.
    virtual CGraphics& graphics();
    // The sound driver; null for a backend that has none.
    virtual CAudio* audio() { return nullptr; }
    // Other programs; the system's unless a backend records them.
    virtual CProcesses& processes();
};

extern CPlatform* gPlatform;

// Milliseconds of the installed backend's clock.
uint32_t currentMilliseconds();

// A message box through the installed backend; without one the text goes to standard error and
// the first button is the answer.
MessageAnswer showMessageBox(const std::string& text,
                             const std::string& caption,
                             MessageButtons buttons = MessageButtons::OK,
                             MessageIcon icon = MessageIcon::NONE);

// The answer a box gives when nobody presses a button: its first button.
MessageAnswer firstButton(MessageButtons buttons);

// "caption: text" as printed for a box shown without a window.
std::string messageBoxLine(const std::string& text, const std::string& caption);
