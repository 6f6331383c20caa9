#pragma once

#include "platform/DialogDescription.h"
#include "platform/WindowEvent.h"

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

// A menu of the menu bar: its title and its items, each a text and the command it sends
// (0: a separator).
struct MenuItem
{
    std::string text;
    int commandId = 0;
};

struct MenuPopup
{
    std::string title;
    std::vector<MenuItem> items;
};

// A modeless dialog of values, each shown as a text beside an up/down arrow pair, and a Done
// button; or a window of picture buttons; or a form of edit fields, check boxes and push
// buttons. Its clicks reach the program as DIALOG_ARROW, DIALOG_DONE and DIALOG_BUTTON events.
struct ArrowRow
{
    std::string label;
    int textId = 0;  // the value's text control
    int arrowId = 0; // the arrow pair's control
};

// A button showing a 32 x 32 mask (row-major, non-zero cells drawn) in place of an icon.
struct PictureButton
{
    int controlId = 0;
    std::vector<uint8_t> picture; // 32 x 32
    bool startsRow = false;       // the first button of a new row
};

// A column of colours, one a row with the top row first, beside its top and bottom labels; a
// press or a drag in it picks a row (DIALOG_RAMP).
struct ColourRamp
{
    int controlId = 0;
    std::vector<uint32_t> rows; // 0xRRGGBB
    std::string topLabel;
    std::string bottomLabel;
};

// A push button showing its text.
struct TextButton
{
    int controlId = 0;
    std::string label;
    bool startsRow = false; // the first button of a new row
};

struct ModelessDialog
{
    int templateId = 0;
    std::string title;
    std::vector<ArrowRow> rows;
    std::map<int, std::string> texts; // by text control
    std::vector<PictureButton> buttons;
    int focusedButton = 0;         // shown pressed, 0 none
    bool hasDone = true;           // a tool window closes with its tool instead
    bool belowDrawingArea = false; // placed at the window's left edge, under the drawing area
    bool atRightEdge = false;      // placed at the drawing area's top right corner
    std::optional<ColourRamp> ramp;
    std::vector<int> edits; // text controls the user types in; what is typed is kept in texts
    // Edit fields and check boxes the user changes in place, shown above the text buttons. The
    // program reads them when a button is pressed (dialogField); their validators are not run.
    std::vector<DialogField> fields;
    std::vector<TextButton> textButtons;
};

// What a tool bar button shows in words: a short name, the tooltip that says what it does, and
// whether it shows pressed (a layer that is on).
struct ToolButtonFace
{
    std::string label;
    std::string tooltip;
    bool checked = false;
};

// What the main window shows around its drawing area. The base class keeps it; a backend draws
// it (menus by id, check marks by command id, the status bar's first part, the tool bar's buttons
// by control id with the icon id they show).
struct WindowChrome
{
    std::string title;
    std::map<int, std::vector<MenuPopup>> menus; // the program's menus by id
    int menuId = 0;                              // the menu shown, 0: none
    std::map<int, bool> menuChecks;
    bool hasStatusBar = false;
    std::string statusText;
    bool hasToolBar = false;
    std::map<int, int> toolButtonIcons;
    std::map<int, ToolButtonFace> toolButtonFaces; // by control id, drawn in place of the icon
    std::optional<std::string> progressText;       // the modeless "One Moment" box while shown
    std::map<int, ModelessDialog> dialogs;         // the open modeless dialogs by template
};

// The program's window and dialogs with the user. A backend implements it; main() installs it.
class CUserInterface
{
  public:
    virtual ~CUserInterface() = default;

    // Shows a modal message box and returns the button pressed. An empty caption means none.
    virtual MessageAnswer messageBox(const std::string& text,
                                     const std::string& caption,
                                     MessageButtons buttons,
                                     MessageIcon icon) = 0;

    // A message box that nobody may be there to answer (a headless run without a scripted
    // answer): it then gives the unattended answer, not the first button. For a question whose
    // first button would write files.
    virtual MessageAnswer messageBoxOr(const std::string& text,
                                       const std::string& caption,
                                       MessageButtons buttons,
                                       MessageIcon icon,
                                       MessageAnswer /*unattended*/)
    {
        return messageBox(text, caption, buttons, icon);
    }

    // Runs a modal dialog; true on OK (the fields then hold what the user entered and every
    // validator passed), false on Cancel (the fields are as they were). A window that cannot
    // show dialogs cancels them.
    virtual bool runDialog(DialogDescription&) { return false; }
    // Runs an open or save dialog; the chosen path, or none when cancelled.
    virtual std::optional<std::string> runFileDialog(const FileDialogRequest&)
    {
        return std::nullopt;
    }

    // The folder a file dialog starts in: the start name's own, else the one last chosen from in
    // a dialog of the same title, else empty (the working folder).
    std::string fileDialogFolder(const FileDialogRequest& request) const;
    // Keeps the folder of a file chosen in the dialog for its next opening.
    void rememberFileDialogFolder(const FileDialogRequest& request, const std::string& chosenPath);

    // Whether a pass of the message loop may leave its frame out, its picture being unable to
    // change: the window is hidden or minimised, or its last frames showed one picture and no
    // event came since. A backend without a real window never does.
    virtual bool mayIdle() const { return false; }
    // Waits until an event is pending or the milliseconds have passed; true when one is pending.
    virtual bool waitForEvent(uint32_t) { return true; }
    // Whether the program's frames wait while the window still draws: a menu is open, which
    // takes the keys and the pointer until it closes, as a modal dialog does.
    virtual bool holdsFrames() const { return false; }

    // Takes the next pending event without waiting: first those the program posted, then the
    // window system's. False when none is pending.
    bool peekEvent(WindowEvent& event);
    // Queues an event for peekEvent (PostMessage, PostQuitMessage).
    void postEvent(const WindowEvent& event) { m_posted.push_back(event); }

    virtual void setWindowTitle(const std::string& title) { m_chrome.title = title; }
    // Makes a menu known by its id; setMenu then shows it.
    void defineMenu(int menuId, const std::vector<MenuPopup>& popups)
    {
        m_chrome.menus[menuId] = popups;
    }
    virtual void setMenu(int menuId) { m_chrome.menuId = menuId; }
    virtual void setMenuCheck(int commandId, bool checked);
    virtual void setStatusBar(bool shown);
    virtual void setStatusText(const std::string& text);
    virtual void setToolBar(bool shown);
    virtual void setToolButtonIcon(int controlId, int iconId);
    virtual void setToolButtonFace(int controlId, const ToolButtonFace& face);
    virtual void showProgressBox(const std::string& text) { m_chrome.progressText = text; }
    virtual void closeProgressBox() { m_chrome.progressText.reset(); }
    void openModelessDialog(const ModelessDialog& dialog)
    {
        m_chrome.dialogs[dialog.templateId] = dialog;
    }
    void closeModelessDialog(int templateId) { m_chrome.dialogs.erase(templateId); }
    // Shows a button of an open modeless dialog pressed; nothing when it is not open.
    void setDialogFocus(int templateId, int controlId);
    // Sets a text or an edit field of an open modeless dialog; nothing when it is not open.
    void setDialogText(int templateId, int controlId, const std::string& text);
    // Checks or clears a check box of an open modeless dialog; nothing when it is not open.
    void setDialogCheck(int templateId, int controlId, bool checked);
    // An edit field or check box of an open modeless dialog as the user left it; null when the
    // dialog is not open or has no such field.
    const DialogField* dialogField(int templateId, int controlId) const;

    const WindowChrome& chrome() const { return m_chrome; }

  protected:
    // The window system's next event; the base has none.
    virtual bool readEvent(WindowEvent&) { return false; }

  private:
    WindowChrome m_chrome;
    std::deque<WindowEvent> m_posted;
    std::map<std::string, std::string> m_fileDialogFolders; // by dialog title
};
