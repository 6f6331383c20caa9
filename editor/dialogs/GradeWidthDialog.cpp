/*
 * Lets the user type the road grade width in a modeless dialog. Opening it fills the field from
 * gRoadGradeWidth, OK reads the field back into that global, and both OK and Cancel close the
 * dialog.
 */
#include "editor/EditorGlobals.h"
#include "editor/dialogs/ModelessDialogs.h"
#include "editor/dialogs/WorldDialogs.h"
#include "platform/CPlatform.h"

#include <cstdlib>
#include <string>

int32_t gRoadGradeWidth = 0;

namespace
{

constexpr int GRADE_WIDTH_DIALOG = 199;
constexpr int WIDTH_EDIT = 1275;
constexpr int BUTTON_OK = 1;
constexpr int BUTTON_CANCEL = 2;

CUserInterface& ui() { return gPlatform->userInterface(); }

} // namespace

void openGradeWidthDialog()
{
    // This dialog does not set gModelessDialogOpen, so a second copy of it has to be ruled out by
    // looking for its id among the open dialogs.
    if (gModelessDialogOpen != 0 || ui().chrome().dialogs.count(GRADE_WIDTH_DIALOG) != 0)
    {
        return;
    }
    ModelessDialog dialog;
    dialog.templateId = GRADE_WIDTH_DIALOG;
    dialog.title = "Grade Width";
    dialog.hasDone = false;
    DialogField width;
    width.controlId = WIDTH_EDIT;
    width.label = "Grade Width";
    width.text = std::to_string(gRoadGradeWidth);
    dialog.fields = {width};
    dialog.textButtons = {{BUTTON_OK, "OK", true}, {BUTTON_CANCEL, "Cancel", false}};
    ui().openModelessDialog(dialog);
}

bool gradeWidthDialogEvent(const WindowEvent& event)
{
    if (event.x != GRADE_WIDTH_DIALOG)
    {
        return false;
    }
    if (event.kind != WindowEventKind::DIALOG_BUTTON ||
        (event.code != BUTTON_OK && event.code != BUTTON_CANCEL))
    {
        return true;
    }
    if (event.code == BUTTON_OK)
    {
        const DialogField* width = ui().dialogField(GRADE_WIDTH_DIALOG, WIDTH_EDIT);
        const std::string text = width != nullptr ? width->text.substr(0, 31) : std::string();
        // The fraction is dropped and text without a leading number reads as 0: "12.7" gives 12,
        // "abc" gives 0, as does a missing field.
        gRoadGradeWidth = static_cast<int32_t>(std::strtod(text.c_str(), nullptr));
    }
    ui().closeModelessDialog(GRADE_WIDTH_DIALOG);
    return true;
}
