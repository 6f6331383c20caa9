#pragma once

#include "platform/CUserInterface.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class CSdlGraphics;
union SDL_Event;

// Message boxes as SDL message boxes over the window; the window's events from SDL; the menu
// bar, tool bar, status bar, "One Moment" box and the modal and file dialogs drawn with Dear
// ImGui over the window's picture.
class CSdlUserInterface : public CUserInterface
{
  public:
    // Draws in the window of the graphics; before its first frame.
    void attach(CSdlGraphics& graphics);

    MessageAnswer messageBox(const std::string& text,
                             const std::string& caption,
                             MessageButtons buttons,
                             MessageIcon icon) override;
    // Unattended, a question that has an unattended answer takes it without a box (a check that
    // runs the window with nobody at it, as the headless window does with an unanswered one).
    MessageAnswer messageBoxOr(const std::string& text,
                               const std::string& caption,
                               MessageButtons buttons,
                               MessageIcon icon,
                               MessageAnswer unattended) override;
    void setUnattended(bool on) { m_unattended = on; }
    bool runDialog(DialogDescription& dialog) override;
    std::optional<std::string> runFileDialog(const FileDialogRequest& request) override;
    void setWindowTitle(const std::string& title) override;
    void showProgressBox(const std::string& text) override;
    bool mayIdle() const override;
    bool waitForEvent(uint32_t milliseconds) override;
    bool holdsFrames() const override;

  protected:
    // SDL's events of one pass; when they are drained the chrome is drawn once.
    bool readEvent(WindowEvent& event) override;

  private:
    void translate(const SDL_Event& event);
    // A change the user made to a modeless dialog's field in this frame.
    struct FormEntry
    {
        int templateId;
        int controlId;
        bool isCheck;
        bool checked;
        std::string text;
    };
    void drawChrome();
    // The edit fields, check boxes and text buttons of a modeless dialog.
    void
    drawDialogForm(int templateId, const ModelessDialog& dialog, std::vector<FormEntry>& entries);
    // Runs frames with the modal window drawn over the chrome until it answers true; after each
    // frame betweenFrames (when given) may act and end the window by answering true.
    void runModal(const std::function<bool()>& drawModal,
                  const std::function<bool()>& betweenFrames);
    // Queues the button releases and the pointer position a modal window kept to itself.
    void resyncMouse();

    CSdlGraphics* m_graphics = nullptr;
    bool m_unattended = false;
    std::deque<WindowEvent> m_pending;
    std::function<bool()> m_modal; // draws the open modal window; true once it has ended
    bool m_polled = false;
    bool m_closeMenus = false;    // Esc was pressed while a menu was open
    bool m_dialogHasKeys = false; // a modeless dialog had the keyboard in the last frame
    int m_quietPasses = 0;        // passes of the message loop in a row that brought no event
};
