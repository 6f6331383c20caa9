/*
 * Builds a dialog's controls, runs their actions and works out file names and label texts. The add
 * methods append controls, which are later looked up by control id; pressControl turns a click
 * into a callback that gets the whole dialog and may change it. The free functions work on strings
 * alone, apart from the look-up on disk for a chosen file.
 */
#include "platform/DialogDescription.h"

#include "platform/Files.h"

#include <filesystem>

// Null when no field has the id; the first one wins where ids repeat. The pointer goes into the
// fields vector, so adding or removing fields can leave it dangling.
DialogField* DialogDescription::field(int controlId)
{
    for (DialogField& f : fields)
    {
        if (f.controlId == controlId)
        {
            return &f;
        }
    }
    return nullptr;
}

DialogField&
DialogDescription::addEdit(int controlId, const std::string& label, const std::string& text)
{
    DialogField& field = fields.emplace_back();
    field.controlId = controlId;
    field.label = label;
    field.text = text;
    return field;
}

DialogField& DialogDescription::addCheckBox(int controlId, const std::string& label, bool checked)
{
    DialogField& field = fields.emplace_back();
    field.controlId = controlId;
    field.label = label;
    field.isCheckBox = true;
    field.checked = checked;
    return field;
}

DialogField& DialogDescription::addRadioButton(int controlId,
                                               const std::string& label,
                                               bool checked,
                                               std::function<void(DialogDescription&)> click)
{
    DialogField& field = fields.emplace_back();
    field.controlId = controlId;
    field.label = label;
    field.isRadioButton = true;
    field.checked = checked;
    field.click = std::move(click);
    return field;
}

void DialogDescription::addButton(int controlId,
                                  const std::string& label,
                                  std::function<bool(DialogDescription&)> press)
{
    buttons.push_back({controlId, label, std::move(press)});
}

bool DialogDescription::pressControl(int controlId, int step)
{
    if (step != 0)
    {
        for (const DialogField& f : fields)
        {
            // An arrowId of 0 means no arrows, so it must not match. The loop ends right after the
            // callback, which may have changed the vector being walked.
            if (f.arrowId == controlId && controlId != 0 && arrow)
            {
                arrow(*this, controlId, step);
                break;
            }
        }
        return false;
    }
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        if (buttons[i].controlId == controlId && buttons[i].press)
        {
            // The action may add or remove buttons: it runs from a copy.
            const std::function<bool(DialogDescription&)> press = buttons[i].press;
            return press(*this);
        }
    }
    const DialogField* radio = field(controlId);
    if (radio != nullptr && radio->isRadioButton)
    {
        // Copied because the callback may add or remove fields, and with them the function being
        // run. The checks are set before the call, so that it sees the new choice.
        const std::function<void(DialogDescription&)> click = radio->click;
        for (DialogField& f : fields)
        {
            if (f.isRadioButton)
            {
                f.checked = f.controlId == controlId;
            }
        }
        if (click)
        {
            click(*this);
        }
    }
    return false;
}

std::string DialogDescription::text(int controlId, size_t limit) const
{
    for (const DialogField& f : fields)
    {
        if (f.controlId == controlId)
        {
            return f.text.substr(0, limit);
        }
    }
    return "";
}

std::string withDefaultExtension(const std::string& path, const std::string& extension)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot counts only after the last slash: "saves.d/game" with "sav" becomes
    // "saves.d/game.sav", while "game." already counts as having an extension.
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (hasExtension || extension.empty())
    {
        return path;
    }
    return path + "." + extension;
}

std::string
chosenFilePath(const std::string& folder, const std::string& typed, const std::string& extension)
{
    // An absolute typed name replaces the folder. Folder "/data", name "../save/x" and extension
    // "dat" give "/save/x.dat".
    const std::string path =
        (std::filesystem::path(folder) / withDefaultExtension(typed, extension))
            .lexically_normal()
            .string();
    std::string onDisk;
    // When a folder on the way is missing, the composed path is returned as it is.
    return resolvePath(path, onDisk) ? onDisk : path;
}

std::string withoutAcceleratorMarks(const std::string& text)
{
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // An '&' at the very end marks nothing and is kept.
        if (text[i] == '&' && i + 1 < text.size())
        {
            ++i; // the marked letter, or the second '&' of "&&"
        }
        shown += text[i];
    }
    return shown;
}
