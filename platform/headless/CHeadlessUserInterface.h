#pragma once

#include "platform/CUserInterface.h"

#include <deque>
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

// One scripted use of a modal dialog: the texts and check states to enter, then OK or Cancel.
struct ScriptedDialog
{
    bool ok = true;
    std::map<int, std::string> texts;
    std::map<int, bool> checks;
};

// A dialog as it ended: its template, whether OK ended it, and its fields' last contents.
struct RecordedDialog
{
    int templateId = 0;
    bool ok = false;
    std::vector<DialogField> fields;
};

// The window without a screen. Message boxes are recorded, printed to standard error as
// "caption: text", and answered from the queue of scripted answers, else by their first button.
// Dialogs and file dialogs take the next scripted answer; with none left they are cancelled.
// Events come from a script; a frame mark in it ends one pass of the program's message loop.
// Titles and status texts are recorded as they are set.
class CHeadlessUserInterface : public CUserInterface
{
  public:
    MessageAnswer messageBox(const std::string& text,
                             const std::string& caption,
                             MessageButtons buttons,
                             MessageIcon icon) override;
    bool runDialog(DialogDescription& dialog) override;
    std::optional<std::string> runFileDialog(const FileDialogRequest& request) override;
    void setWindowTitle(const std::string& title) override;
    void setStatusText(const std::string& text) override;

    void queueAnswer(MessageAnswer answer) { m_answers.push_back(answer); }
    void queueDialog(const ScriptedDialog& dialog) { m_dialogs.push_back(dialog); }
    // A chosen file, or none for a cancelled dialog.
    void queueFile(const std::optional<std::string>& path) { m_files.push_back(path); }
    void queueEvent(const WindowEvent& event) { m_events.push_back(event); }
    void queueFrameMark() { m_events.push_back(std::nullopt); }

    const std::vector<RecordedMessageBox>& messageBoxes() const { return m_boxes; }
    void clearMessageBoxes() { m_boxes.clear(); }
    const std::vector<RecordedDialog>& dialogs() const { return m_recordedDialogs; }
    const std::vector<FileDialogRequest>& fileDialogs() const { return m_fileRequests; }
    const std::vector<std::string>& titles() const { return m_titles; }
    const std::vector<std::string>& statusTexts() const { return m_statusTexts; }

  protected:
    bool readEvent(WindowEvent& event) override;

  private:
    std::vector<RecordedMessageBox> m_boxes;
    std::deque<MessageAnswer> m_answers;
    std::deque<ScriptedDialog> m_dialogs;
    std::vector<RecordedDialog> m_recordedDialogs;
    std::deque<std::optional<std::string>> m_files;
    std::vector<FileDialogRequest> m_fileRequests;
    std::deque<std::optional<WindowEvent>> m_events;
    std::vector<std::string> m_titles;
    std::vector<std::string> m_statusTexts;
};

// Reads a script of events and answers into the interface, one entry a line ("#" starts a
// comment):
//   frame                  ends the events of one pass of the message loop
//   key NAME|CODE          a key press and release (Esc, F1 .. F12, Add, Subtract or a code)
//   command ID             a menu command
//   move X Y               a mouse move
//   ldown|lup|rdown|rup X Y           a mouse button pressed or let go at a point
//   arrow TEMPLATE ID up|down         a click on an arrow of an open modeless dialog
//   done TEMPLATE                     the Done button of an open modeless dialog
//   activate 0|1           the application loses or gains the focus
//   quit                   the window is closed
//   answer ok|cancel|yes|no|retry      the next message box's button
//   file PATH | file cancel            the next file dialog's choice
//   dialog ok|cancel [ID=TEXT ...]     the next dialog's entries (no blanks inside a TEXT)
// False with "line N: ..." in error on the first line it cannot read.
bool loadHeadlessScript(const std::string& text, CHeadlessUserInterface& ui, std::string& error);
