#pragma once

#include "platform/CUserInterface.h"

struct SDL_Window;

// Message boxes as SDL message boxes over the window.
class CSdlUserInterface : public CUserInterface
{
  public:
    MessageAnswer messageBox(const std::string& text,
                             const std::string& caption,
                             MessageButtons buttons,
                             MessageIcon icon) override;
};
