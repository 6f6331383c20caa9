#include "editor/dialogs/WorldDialogs.h"
#include "platform/CPlatform.h"

#include <cstdlib>
#include <string>

int32_t gRoadGradeWidth = 0;

namespace
{

constexpr int GRADE_WIDTH_DIALOG = 199;
constexpr int WIDTH_EDIT = 1275;

} // namespace

int gradeWidthDialog()
{
    DialogDescription dialog;
    dialog.templateId = GRADE_WIDTH_DIALOG;
    dialog.title = "Grade Width";
    dialog.addEdit(WIDTH_EDIT, "Grade Width", std::to_string(gRoadGradeWidth));
    if (!gPlatform->userInterface().runDialog(dialog))
    {
        return 0;
    }
    gRoadGradeWidth =
        static_cast<int32_t>(std::strtod(dialog.text(WIDTH_EDIT, 31).c_str(), nullptr));
    return 1;
}
