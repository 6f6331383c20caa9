/*
 * Edits the view's two reflection map names and its water reflection switch in one modal dialog.
 * The fields start from gTerrainView, both names get a file name validator, and the values are
 * copied back only after the dialog is accepted.
 */
#include "editor/CEditorView.h"
#include "editor/EditorGlobals.h"
#include "editor/MissionText.h"
#include "editor/dialogs/WorldDialogs.h"
#include "platform/CPlatform.h"

#include <cstdio>

namespace
{

constexpr int REFLECTION_DIALOG = 206;
constexpr int MAP_EDIT = 1285;
constexpr int UNDERGROUND_MAP_EDIT = 1008;
constexpr int ENABLED_CHECK = 1284;

} // namespace

int reflectionDialog()
{
    DialogDescription dialog;
    dialog.templateId = REFLECTION_DIALOG;
    dialog.title = "Change Reflection Options";
    dialog.addEdit(MAP_EDIT, "Reflection Map", gTerrainView->reflectionMap).validator =
        missionTextValidator(MissionText::FILE_NAME, "Reflection Map");
    dialog
        .addEdit(UNDERGROUND_MAP_EDIT, "Underground Reflection Map",
                 gTerrainView->undergroundReflectionMap)
        .validator = missionTextValidator(MissionText::FILE_NAME, "Underground Reflection Map");
    dialog.addCheckBox(ENABLED_CHECK, "Water Reflections Enabled", gTerrainView->reflections != 0);
    if (!gPlatform->userInterface().runDialog(dialog))
    {
        return 0;
    }
    // The destination is a fixed array in the view, so snprintf is given its size: a longer name
    // is cut to fit and the result still ends in a null.
    std::snprintf(gTerrainView->reflectionMap, sizeof gTerrainView->reflectionMap, "%s",
                  dialog.text(MAP_EDIT, 31).c_str());
    std::snprintf(gTerrainView->undergroundReflectionMap,
                  sizeof gTerrainView->undergroundReflectionMap, "%s",
                  dialog.text(UNDERGROUND_MAP_EDIT, 31).c_str());
    // The switch is kept as a number, so the box is stored as exactly 1 or 0.
    gTerrainView->reflections = dialog.field(ENABLED_CHECK)->checked ? 1 : 0;
    return 1;
}
