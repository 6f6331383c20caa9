#include "editor/CEditorView.h"
#include "editor/EditorGlobals.h"
#include "editor/dialogs/WorldDialogs.h"
#include "platform/CPlatform.h"

#include <cstdlib>
#include <string>

namespace
{

constexpr int CLIP_PLANE_DIALOG = 181;
constexpr int ABOVE_EDIT = 1007;
constexpr int BELOW_EDIT = 1008;

} // namespace

int clipPlaneDialog()
{
    DialogDescription dialog;
    dialog.templateId = CLIP_PLANE_DIALOG;
    dialog.title = "Change Clip Plane";
    dialog.addEdit(ABOVE_EDIT, "Above Ground", std::to_string(gTerrainView->clippingPlane));
    dialog.addEdit(BELOW_EDIT, "Below Ground",
                   std::to_string(gTerrainView->undergroundClippingPlane));
    if (!gPlatform->userInterface().runDialog(dialog))
    {
        return 0;
    }
    const double above = std::strtod(dialog.text(ABOVE_EDIT, 31).c_str(), nullptr);
    const double below = std::strtod(dialog.text(BELOW_EDIT, 31).c_str(), nullptr);
    // The fog is applied again with the new far plane.
    FogRecord fog;
    gTerrainView->getFog(&fog);
    gTerrainView->setFog(&fog);
    gTerrainView->clippingPlane = static_cast<int32_t>(above);
    gTerrainView->undergroundClippingPlane = static_cast<int32_t>(below);
    return 1;
}
