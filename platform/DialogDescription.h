#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

// One control of a modal dialog: an edit field (text) or a check box (checked). The validator
// runs on OK; it may rewrite the text (a corrected entry) and explain itself to the user, and
// answers false to keep the dialog open.
struct DialogField
{
    int controlId = 0;
    std::string label;
    bool isCheckBox = false;
    std::string text;
    bool checked = false;
    std::vector<std::string> choices; // a list to pick the text from; empty for a plain edit
    std::function<bool(DialogField&)> validator;
};

// A modal dialog as the program describes it: its template id and title and its fields. The
// backend lets the user edit the fields; OK ends the dialog only once every validator passes.
struct DialogDescription
{
    int templateId = 0;
    std::string title;
    std::vector<DialogField> fields;

    DialogField* field(int controlId);
    DialogField& addEdit(int controlId, const std::string& label, const std::string& text);
    DialogField& addCheckBox(int controlId, const std::string& label, bool checked);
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

// A menu or dialog text as a person reads it: each accelerator mark ("&Load") removed and "&&"
// shown as one "&".
std::string withoutAcceleratorMarks(const std::string& text);
