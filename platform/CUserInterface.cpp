/*
 * Keeps the window's state in m_chrome for a backend to draw, along with a queue of posted events
 * and the folders last used by file dialogs. Setters for a part that is absent, such as a hidden
 * status bar or a dialog that is not open, do nothing, so the part must be shown or opened before
 * it is filled in. Nothing here draws.
 */
#include "platform/CUserInterface.h"

bool CUserInterface::peekEvent(WindowEvent& event)
{
    // Posted events leave in the order they were queued, and readEvent is not asked until the
    // queue is empty.
    if (!m_posted.empty())
    {
        event = m_posted.front();
        m_posted.pop_front();
        return true;
    }
    return readEvent(event);
}

void CUserInterface::setMenuCheck(int commandId, bool checked)
{
    if (m_chrome.menuId != 0)
    {
        m_chrome.menuChecks[commandId] = checked;
    }
}

void CUserInterface::setStatusBar(bool shown)
{
    m_chrome.hasStatusBar = shown;
    // Showing the bar again also resets its text to "Ready".
    m_chrome.statusText = shown ? "Ready" : "";
}

void CUserInterface::setStatusText(const std::string& text)
{
    if (m_chrome.hasStatusBar)
    {
        m_chrome.statusText = text;
    }
}

void CUserInterface::setToolBar(bool shown)
{
    m_chrome.hasToolBar = shown;
    // Both showing and hiding empty the button maps, so icons and faces have to be set after this
    // call.
    m_chrome.toolButtonIcons.clear();
    m_chrome.toolButtonFaces.clear();
}

void CUserInterface::setToolButtonFace(int controlId, const ToolButtonFace& face)
{
    if (m_chrome.hasToolBar)
    {
        m_chrome.toolButtonFaces[controlId] = face;
    }
}

std::string CUserInterface::fileDialogFolder(const FileDialogRequest& request) const
{
    const size_t slash = request.initialName.find_last_of('/');
    if (slash != std::string::npos)
    {
        // The slash is kept: "maps/a.txt" gives "maps/", and "/a.txt" gives "/".
        return request.initialName.substr(0, slash + 1);
    }
    const auto kept = m_fileDialogFolders.find(request.title);
    return kept != m_fileDialogFolders.end() ? kept->second : "";
}

void CUserInterface::rememberFileDialogFolder(const FileDialogRequest& request,
                                              const std::string& chosenPath)
{
    const size_t slash = chosenPath.find_last_of('/');
    // A path without a slash stores an empty folder, replacing one remembered earlier for that
    // title.
    m_fileDialogFolders[request.title] =
        slash == std::string::npos ? "" : chosenPath.substr(0, slash + 1);
}

void CUserInterface::setToolButtonIcon(int controlId, int iconId)
{
    if (m_chrome.hasToolBar)
    {
        m_chrome.toolButtonIcons[controlId] = iconId;
    }
}

void CUserInterface::setDialogText(int templateId, int controlId, const std::string& text)
{
    if (const auto dialog = m_chrome.dialogs.find(templateId); dialog != m_chrome.dialogs.end())
    {
        // The text goes into texts even when no field has this control, since value rows and typed
        // edits are looked up there; matching fields get it as well.
        dialog->second.texts[controlId] = text;
        for (DialogField& field : dialog->second.fields)
        {
            if (field.controlId == controlId)
            {
                field.text = text;
            }
        }
    }
}

void CUserInterface::setDialogCheck(int templateId, int controlId, bool checked)
{
    if (const auto dialog = m_chrome.dialogs.find(templateId); dialog != m_chrome.dialogs.end())
    {
        for (DialogField& field : dialog->second.fields)
        {
            if (field.controlId == controlId)
            {
                field.checked = checked;
            }
        }
    }
}

const DialogField* CUserInterface::dialogField(int templateId, int controlId) const
{
    const auto dialog = m_chrome.dialogs.find(templateId);
    if (dialog == m_chrome.dialogs.end())
    {
        return nullptr;
    }
    for (const DialogField& field : dialog->second.fields)
    {
        if (field.controlId == controlId)
        {
            // The pointer leads into the dialog's own field list, so it must not be kept once the
            // dialog is closed or opened anew.
            return &field;
        }
    }
    return nullptr;
}

void CUserInterface::setDialogFocus(int templateId, int controlId)
{
    if (const auto dialog = m_chrome.dialogs.find(templateId); dialog != m_chrome.dialogs.end())
    {
        // The id is not checked against the dialog's buttons; 0 leaves none pressed.
        dialog->second.focusedButton = controlId;
    }
}
