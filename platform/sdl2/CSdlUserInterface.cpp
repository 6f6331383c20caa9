/*
 * Shows blocking SDL message boxes and turns the pressed button back into a MessageAnswer. The
 * button set becomes an ordered list, and a button's position in it serves as its SDL id, so the
 * id SDL reports indexes straight back into the list. Once the box closes, the mouse state is
 * queued again for the window's event loop.
 */
#include "platform/sdl2/CSdlUserInterface.h"

#include "platform/CPlatform.h"

#include <SDL.h>
#include <vector>

namespace
{

// Order matters: the first entry becomes the Enter button, and the labels are literals, so their
// pointers stay valid after the return.
std::vector<std::pair<MessageAnswer, const char*>> buttonsOf(MessageButtons buttons)
{
    switch (buttons)
    {
    case MessageButtons::OK_CANCEL:
        return {{MessageAnswer::OK, "OK"}, {MessageAnswer::CANCEL, "Cancel"}};
    case MessageButtons::YES_NO:
        return {{MessageAnswer::YES, "Yes"}, {MessageAnswer::NO, "No"}};
    case MessageButtons::YES_NO_CANCEL:
        return {{MessageAnswer::YES, "Yes"},
                {MessageAnswer::NO, "No"},
                {MessageAnswer::CANCEL, "Cancel"}};
    case MessageButtons::RETRY_CANCEL:
        return {{MessageAnswer::RETRY, "Retry"}, {MessageAnswer::CANCEL, "Cancel"}};
    case MessageButtons::OK:
        break;
    }
    // Sits outside the switch so that a value matching no case still yields one button.
    return {{MessageAnswer::OK, "OK"}};
}

} // namespace

MessageAnswer CSdlUserInterface::messageBoxOr(const std::string& text,
                                              const std::string& caption,
                                              MessageButtons buttons,
                                              MessageIcon icon,
                                              MessageAnswer unattended)
{
    // The unattended path returns before any SDL call and queues no mouse events.
    return m_unattended ? unattended : messageBox(text, caption, buttons, icon);
}

MessageAnswer CSdlUserInterface::messageBox(const std::string& text,
                                            const std::string& caption,
                                            MessageButtons buttons,
                                            MessageIcon icon)
{
    const auto choices = buttonsOf(buttons);
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < choices.size(); ++i)
    {
        // Enter presses the first button, Esc the Cancel button where the box has one.
        uint32_t keys =
            i == 0 ? static_cast<uint32_t>(SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT) : 0u;
        if (choices[i].first == MessageAnswer::CANCEL)
        {
            keys |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        }
        // For YES_NO_CANCEL the ids are 0, 1 and 2; Enter gives 0 (Yes) and Esc gives 2 (Cancel).
        data.push_back({keys, static_cast<int>(i), choices[i].second});
    }
    uint32_t flags = SDL_MESSAGEBOX_INFORMATION;
    if (icon == MessageIcon::ERROR)
    {
        flags = SDL_MESSAGEBOX_ERROR;
    }
    else if (icon == MessageIcon::EXCLAMATION)
    {
        flags = SDL_MESSAGEBOX_WARNING;
    }
    // The box only borrows pointers, so data, text and caption must outlive the SDL call.
    const SDL_MessageBoxData box{
        flags,       nullptr, caption.c_str(), text.c_str(), static_cast<int>(data.size()),
        data.data(), nullptr};
    // SDL reports -1 when the box is closed without a button; such an id must never index choices.
    int pressed = -1;
    const int failed = SDL_ShowMessageBox(&box, &pressed);
    // Comes before the result check so that the failure path resyncs too.
    resyncMouse();
    if (failed != 0 || pressed < 0)
    {
        return firstButton(buttons);
    }
    return choices[static_cast<size_t>(pressed)].first;
}
