#pragma once

#include "platform/CUserInterface.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

struct RecordedMessageBox
{
    std::string text;
    std::string caption;
    MessageButtons buttons = MessageButtons::OK;
    MessageIcon icon = MessageIcon::NONE;

    bool operator==(const RecordedMessageBox&) const = default;
};

// One scripted use of a modal dialog: the texts and check states to enter, the arrows and
// buttons to click in order (control and +1 up, -1 down, 0 a button), then OK or Cancel.
struct ScriptedDialog
{
    bool ok = true;
    std::map<int, std::string> texts;
    std::map<int, bool> checks;
    std::vector<std::pair<int, int>> presses;
};

// A dialog as it ended: its template, whether OK ended it, and its fields' last contents.
struct RecordedDialog
{
    int templateId = 0;
    bool ok = false;
    std::vector<DialogField> fields;
};

// A scripted answer with the script line it came from and the line of the event it answers
// (ANY_LINE: whichever asks first).
template <typename T> struct ScriptedAnswer
{
    static constexpr int ANY_LINE = -1;
    T value;
    int line = 0;
    int owner = ANY_LINE;
};

// The window without a screen. Message boxes are recorded, printed to standard error as
// "caption: text", and answered from the queue of scripted answers, else by their first button.
// Dialogs and file dialogs take the next scripted answer; with none left they are cancelled.
// Events come from a script; a frame mark in it ends one pass of the program's message loop.
// An answer read from a script belongs to the event line before it: only what that event opens
// takes it, and once the script has moved past that event an answer left over is reported with
// its line and dropped, never handed to a later dialog.
// Titles and status texts are recorded as they are set.
class CHeadlessUserInterface : public CUserInterface
{
  public:
    MessageAnswer messageBox(const std::string& text,
                             const std::string& caption,
                             MessageButtons buttons,
                             MessageIcon icon) override;
    MessageAnswer messageBoxOr(const std::string& text,
                               const std::string& caption,
                               MessageButtons buttons,
                               MessageIcon icon,
                               MessageAnswer unattended) override;
    bool runDialog(DialogDescription& dialog) override;
    std::optional<std::string> runFileDialog(const FileDialogRequest& request) override;
    void setWindowTitle(const std::string& title) override;
    void setStatusText(const std::string& text) override;

    // line and owner: the script line of the answer and of the event it answers; without them
    // the answer goes to whichever asks first.
    void queueAnswer(MessageAnswer answer, int line = 0, int owner = -1)
    {
        m_answers.push_back({answer, line, owner});
    }
    void queueDialog(const ScriptedDialog& dialog, int line = 0, int owner = -1)
    {
        m_dialogs.push_back({dialog, line, owner});
    }
    // A chosen file, or none for a cancelled dialog.
    void queueFile(const std::optional<std::string>& path, int line = 0, int owner = -1)
    {
        m_files.push_back({path, line, owner});
    }
    void queueEvent(const WindowEvent& event, int line = 0)
    {
        m_events.push_back({ScriptStep::EVENT, event, {}, line});
    }
    void queueFrameMark(int line = 0) { m_events.push_back({ScriptStep::FRAME, {}, {}, line}); }
    // Writes the frame last shown to a PNG file when the script reaches the line.
    void queueScreenshot(const std::string& path, int line = 0)
    {
        m_events.push_back({ScriptStep::SCREENSHOT, {}, path, line});
    }
    // A key of the keyboard device going down or up when the script reaches the line.
    void queueKeyState(uint8_t code, bool down, int line = 0)
    {
        m_events.push_back({down ? ScriptStep::HOLD : ScriptStep::RELEASE,
                            {WindowEventKind::KEY_DOWN, code},
                            {},
                            line});
    }
    // The user typing a text into an edit field, or checking or clearing a check box, of an open
    // modeless dialog when the script reaches the line.
    void queueDialogEntry(int templateId, int controlId, const std::string& text, int line = 0)
    {
        m_events.push_back({ScriptStep::ENTER,
                            {WindowEventKind::DIALOG_BUTTON, controlId, templateId},
                            text,
                            line});
    }
    void queueDialogCheck(int templateId, int controlId, bool checked, int line = 0)
    {
        m_events.push_back({ScriptStep::CHECK,
                            {WindowEventKind::DIALOG_BUTTON, controlId, templateId, checked},
                            {},
                            line});
    }
    void setKeyStateHandler(std::function<void(uint8_t, bool)> handler)
    {
        m_keyStateHandler = std::move(handler);
    }
    // Writes the frame last shown to a file; false when there is none or it cannot be written.
    void setScreenshotWriter(std::function<bool(const std::string&)> writer)
    {
        m_screenshotWriter = std::move(writer);
    }

    // When set, the window closes once the script's last event has been handled (a batch run
    // whose script does not quit itself ends there).
    void setClosesAtScriptEnd(bool closes) { m_closesAtScriptEnd = closes; }

    // The script line of the event being handled, or last handled; 0 before the first.
    int currentLine() const { return m_currentLine; }

    // "line N: ..." for every scripted answer no dialog took, and for every failed screenshot.
    const std::vector<std::string>& scriptProblems() const { return m_scriptProblems; }

    const std::vector<RecordedMessageBox>& messageBoxes() const { return m_boxes; }
    void clearMessageBoxes() { m_boxes.clear(); }
    const std::vector<RecordedDialog>& dialogs() const { return m_recordedDialogs; }
    const std::vector<FileDialogRequest>& fileDialogs() const { return m_fileRequests; }
    const std::vector<std::string>& titles() const { return m_titles; }
    const std::vector<std::string>& statusTexts() const { return m_statusTexts; }

  protected:
    bool readEvent(WindowEvent& event) override;

  private:
    enum class ScriptStep
    {
        EVENT,
        FRAME,
        SCREENSHOT,
        HOLD,
        RELEASE,
        ENTER,
        CHECK
    };
    struct ScriptEntry
    {
        ScriptStep step;
        WindowEvent event;
        std::string path; // a screenshot's file, or the text an entry types
        int line;
    };
    void enterInDialog(const ScriptEntry& entry);

    template <typename T> std::optional<T> takeAnswer(std::deque<ScriptedAnswer<T>>& queue);
    void dropStaleAnswers(int line);
    void reportProblem(int line, const std::string& text);

    std::vector<RecordedMessageBox> m_boxes;
    std::deque<ScriptedAnswer<MessageAnswer>> m_answers;
    std::deque<ScriptedAnswer<ScriptedDialog>> m_dialogs;
    std::vector<RecordedDialog> m_recordedDialogs;
    std::deque<ScriptedAnswer<std::optional<std::string>>> m_files;
    std::vector<FileDialogRequest> m_fileRequests;
    std::deque<ScriptEntry> m_events;
    int m_currentLine = 0; // the script line of the event being handled
    std::function<bool(const std::string&)> m_screenshotWriter;
    std::function<void(uint8_t, bool)> m_keyStateHandler;
    std::vector<std::string> m_scriptProblems;
    bool m_closesAtScriptEnd = false;
    std::vector<std::string> m_titles;
    std::vector<std::string> m_statusTexts;
};

// Reads a script of events and answers into the interface, one entry a line ("#" starts a
// comment):
//   frame                  ends the events of one pass of the message loop
//   key NAME|CODE          a key press and release (Esc, F1 .. F12, Add, Subtract, a letter,
//                          or a code)
//   command ID             a menu command
//   move X Y               a mouse move
//   drag X Y               a mouse move with the left button held
//   ldown|lup|rdown|rup X Y           a mouse button pressed or let go at a point
//   arrow TEMPLATE ID up|down         a click on an arrow of an open modeless dialog
//   done TEMPLATE                     the Done button of an open modeless dialog
//   button TEMPLATE ID                a button of an open modeless dialog
//   type TEMPLATE ID [TEXT]           TEXT (the rest of the line after one blank, may be empty)
//                                     typed into an edit field of an open modeless dialog
//   check TEMPLATE ID on|off          a check box of an open modeless dialog checked or cleared
//   activate 0|1           the application loses or gains the focus
//   quit                   the window is closed
//   close                  the window's close box is clicked (the program may ask first)
//   answer ok|cancel|yes|no|retry      the next message box's button
//   file PATH | file cancel            the next file dialog's choice
//   dialog ok|cancel [ID=TEXT ...]     the next dialog's entries (no blanks inside a TEXT);
//                                      ID:on, ID:off a check box; ID:up, ID:down an arrow
//                                      pair and ID:press a button, clicked in their order
//   screenshot FILE        writes the frame last shown to FILE as a PNG image
//   hold CODE | release CODE           a key of the keyboard device (DirectInput code) goes
//                                      down or up, for the frames that read the keyboard
// Answers (answer, file, dialog) belong to the event line before them.
// False with "line N: ..." in error on the first line it cannot read.
bool loadHeadlessScript(const std::string& text, CHeadlessUserInterface& ui, std::string& error);
