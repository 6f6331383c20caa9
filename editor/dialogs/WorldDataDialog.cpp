/*
 * Edits the script file name held by gTerrainView in a modal dialog with a script path validator,
 * and copies it back only when the dialog is accepted.
 */
#include "editor/CEditorView.h"
#include "editor/EditorGlobals.h"
#include "editor/MissionText.h"
#include "editor/dialogs/WorldDialogs.h"
#include "platform/CPlatform.h"

#include <cstdio>

namespace
{

constexpr int WORLD_DATA_DIALOG = 179;
constexpr int SCRIPT_EDIT = 1007;
constexpr size_t SCRIPT_NAME_LIMIT = 19; // characters of the script name the dialog keeps

} // namespace

int worldDataDialog()
{
    DialogDescription dialog;
    dialog.templateId = WORLD_DATA_DIALOG;
    dialog.title = "World Data";
    dialog.addEdit(SCRIPT_EDIT, "FSM File", gTerrainView->scriptPath).validator =
        missionTextValidator(MissionText::SCRIPT_PATH, "FSM File");
    if (gPlatform->userInterface().runDialog(dialog))
    {
        // snprintf cuts the name to the view's array and ends it with a null.
        std::snprintf(gTerrainView->scriptPath, sizeof gTerrainView->scriptPath, "%s",
                      dialog.text(SCRIPT_EDIT, SCRIPT_NAME_LIMIT).c_str());
    }
    return 1;
}
