#pragma once

#include <string>

enum class MessageButtons
{
    OK,
    OK_CANCEL,
    YES_NO,
    YES_NO_CANCEL,
    RETRY_CANCEL,
};

enum class MessageIcon
{
    NONE,
    INFORMATION,
    QUESTION,
    EXCLAMATION,
    ERROR,
};

enum class MessageAnswer
{
    OK,
    CANCEL,
    YES,
    NO,
    RETRY,
};

// The program's dialogs with the user. A backend implements it; main() installs the backend.
class CUserInterface
{
  public:
    virtual ~CUserInterface() = default;

    // Shows a modal message box and returns the button pressed. An empty caption means none.
    virtual MessageAnswer messageBox(const std::string& text,
                                     const std::string& caption,
                                     MessageButtons buttons,
                                     MessageIcon icon) = 0;
};
