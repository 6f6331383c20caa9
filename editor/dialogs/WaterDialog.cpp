/*
 * Edits the terrain's water settings through a modeless dialog of four arrow rows, and holds the
 * text setters and the event dispatcher that the modeless dialogs share. Each click goes through
 * CTerrain's static getters and setters and then rewrites the texts. The clusters are marked again
 * only when Done closes the dialog.
 */
#include "editor/CEditorView.h"
#include "editor/EditorGlobals.h"
#include "editor/TerrainUtilities.h"
#include "editor/dialogs/CObjectPropertiesDialog.h"
#include "editor/dialogs/ModelessDialogs.h"
#include "editor/dialogs/WorldDialogs.h"
#include "editor/tools/CTool2D.h"
#include "platform/CPlatform.h"
#include "terrain/CTerrain.h"

#include <cstdio>

namespace
{

constexpr int WATER_DIALOG = 130;

void setText(int control, const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    gPlatform->userInterface().setDialogText(WATER_DIALOG, control, text);
}

void showWater()
{
    setText(1191, "%3.1f", CTerrain::getWaterActivationLevel());
    setDlgItemDecimal(WATER_DIALOG, 1192, CTerrain::getWaterAlpha());
    setText(1193, "%3.1f", CTerrain::getTidalFlowRate());
    setText(1194, "%3.1f", CTerrain::getWaterAnimationSpeed());
}

// The terrain's setters keep each value within its limits (no negative level, rate or speed).
void adjustWaterParameter(int arrowId, int step)
{
    switch (arrowId)
    {
    case 1009:
        CTerrain::setWaterActivationLevel(CTerrain::getWaterActivationLevel() + 0.1f * step);
        break;
    case 1010:
        // The cast comes before the setter, so alpha wraps instead of stopping at its ends: 255
        // plus 1 is passed on as 0.
        CTerrain::setWaterAlpha(static_cast<uint8_t>(CTerrain::getWaterAlpha() + step));
        break;
    case 1011:
        CTerrain::setTidalFlowRate(CTerrain::getTidalFlowRate() + static_cast<float>(step));
        break;
    case 1012:
        CTerrain::setWaterAnimationSpeed(CTerrain::getWaterAnimationSpeed() + 0.1f * step);
        break;
    default:
        return;
    }
    // All four texts are read back from the terrain, so they show what the setters kept and not
    // what was asked for.
    showWater();
}

} // namespace

void setDlgItemDecimal(int dialog, int control, int value)
{
    gPlatform->userInterface().setDialogText(dialog, control, std::to_string(value));
}

void setDlgItemFloat1(int dialog, int control, float value)
{
    char text[64];
    // The 3 is a least width, not a limit: 0.5 gives "0.5" and 12.34 gives "12.3". Even the
    // largest float needs only 42 characters with its sign, so the buffer holds it.
    std::snprintf(text, sizeof text, "%3.1f", static_cast<double>(value));
    gPlatform->userInterface().setDialogText(dialog, control, text);
}

void setDlgItemFloat2(int dialog, int control, float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%3.2f", static_cast<double>(value));
    gPlatform->userInterface().setDialogText(dialog, control, text);
}

void openWaterDialog()
{
    if (gModelessDialogOpen != 0)
    {
        return;
    }
    gModelessDialogOpen = 1;
    ModelessDialog dialog;
    dialog.templateId = WATER_DIALOG;
    dialog.title = "Water Parameters";
    dialog.rows = {{"Activation Level", 1191, 1009},
                   {"Alpha Value", 1192, 1010},
                   {"Tidal Flow Rate", 1193, 1011},
                   {"Animation Speed", 1194, 1012}};
    // Open first, then fill: showWater writes into the controls of the open dialog.
    gPlatform->userInterface().openModelessDialog(dialog);
    showWater();
}

bool waterDialogEvent(const WindowEvent& event)
{
    if (event.x != WATER_DIALOG)
    {
        return false;
    }
    if (event.kind == WindowEventKind::DIALOG_DONE)
    {
        gModelessDialogOpen = 0;
        // A changed activation level takes effect on the clusters now.
        markWaterClusters(gTerrainView->terrain());
        gPlatform->userInterface().closeModelessDialog(WATER_DIALOG);
        return true;
    }
    adjustWaterParameter(event.code, event.y);
    return true;
}

void modelessDialogEvent(const WindowEvent& event)
{
    // A click for a dialog that is no longer open is dropped.
    if (gPlatform->userInterface().chrome().dialogs.count(event.x) == 0)
    {
        return;
    }
    // The handlers are asked in turn and the first to return true ends the search. Water comes
    // last, so its answer is not needed.
    if (!fogAndLightDialogEvent(event) && !CBrushKindTool2D::dialogProc(event) &&
        !placeObjectDialogEvent(event) && !gradeWidthDialogEvent(event))
    {
        waterDialogEvent(event);
    }
}
