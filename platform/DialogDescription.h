#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct DialogDescription;

// One control of a modal dialog: an edit field (text), a check box (checked) or a radio button
// (checked when it is the one chosen). The validator runs on OK; it may rewrite the text (a
// corrected entry) and explain itself to the user, and answers false to keep the dialog open.
// A radio button's click runs as it is clicked, while the dialog stays open; what it did stays
// done however the dialog ends.
struct DialogField
{
    int controlId = 0;
    std::string label;
    bool isCheckBox = false;
    bool isRadioButton = false;
    std::string text;
    bool checked = false;
    std::vector<std::string> choices; // a list to pick the text from; empty for a plain edit
    int arrowId = 0; // an up/down arrow pair beside the edit (a small scroll bar), 0 none
    std::function<bool(DialogField&)> validator;
    std::function<void(DialogDescription&)> click;
};

// A push button of a modal dialog besides OK and Cancel. Its action runs while the dialog stays
// open and may change the dialog's fields; it answers true to end the dialog, which then counts
// as cancelled (what the button did stays done).
struct DialogButton
{
    int controlId = 0;
    std::string label;
    std::function<bool(DialogDescription&)> press;
};

// A modal dialog as the program describes it: its template id and title and its fields. The
// backend lets the user edit the fields; OK ends the dialog only once every validator passes.
struct DialogDescription
{
    int templateId = 0;
    std::string title;
    std::vector<DialogField> fields;
    std::vector<DialogButton> buttons;
    // A click on a field's arrow pair: the arrow control and +1 for up, -1 for down. It may
    // rewrite any field.
    std::function<void(DialogDescription&, int arrowId, int step)> arrow;

    DialogField* field(int controlId);
    DialogField& addEdit(int controlId, const std::string& label, const std::string& text);
    DialogField& addCheckBox(int controlId, const std::string& label, bool checked);
    // The dialog's radio buttons form one group: clicking one checks it alone.
    DialogField& addRadioButton(int controlId,
                                const std::string& label,
                                bool checked,
                                std::function<void(DialogDescription&)> click);
    void addButton(int controlId,
                   const std::string& label,
                   std::function<bool(DialogDescription&)> press);
    // Runs the action of the button, radio button or arrow with the control id (step: +1, -1,
    // or 0 for a button); true when the dialog is to end. A control it does not have does
    // nothing.
    bool pressControl(int controlId, int step);
    // The field's text cut to at most limit characters; empty for a field it does not have.
    std::string text(int controlId, size_t limit) const;
};

// A standard open or save dialog.
struct FileDialogRequest
{
    bool save = false;
    std::string title;
    std::vector<std::pair<std::string, std::string>> filters; // description, pattern; first chosen
    std::string initialName;
    std::string defaultExtension; // given to a typed name that has none
    bool mustExist = true;        // open: the file must exist; save: ask before overwriting
};

// The name as a dialog returns it: a name typed without an extension gets the default one.
std::string withDefaultExtension(const std::string& path, const std::string& extension);

// The file a name typed into a file dialog chooses in the folder the dialog lists: the name may
// carry folders of its own and gets the default extension when it has none; it names a file on
// disk whatever the case of its letters, as the data files' names do, and a new file keeps the
// spelling typed.
std::string
chosenFilePath(const std::string& folder, const std::string& typed, const std::string& extension);

// A menu or dialog text as a person reads it: each accelerator mark ("&Load") removed and "&&"
// shown as one "&".
std::string withoutAcceleratorMarks(const std::string& text);
