#include "display/CCameraView.h"
#include "editor/CEditorView.h"
#include "editor/CMissionWorld.h"
#include "editor/EditorGlobals.h"
#include "editor/dialogs/WorldDialogs.h"
#include "platform/CPlatform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace
{

constexpr int CLIP_PLANE_DIALOG = 181;
constexpr int ABOVE_EDIT = 1007;
constexpr int BELOW_EDIT = 1008;

// A typed distance; text that is no finite number counts as 0.
double readDistance(const std::string& text)
{
    const double value = std::strtod(text.c_str(), nullptr);
    return std::isfinite(value) ? value : 0.0;
}

// Truncated toward zero and held to the 32-bit range the view stores.
int32_t storedDistance(double value)
{
    return static_cast<int32_t>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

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
    const double above = readDistance(dialog.text(ABOVE_EDIT, 31));
    const double below = readDistance(dialog.text(BELOW_EDIT, 31));
    // The main camera sees as far as the new distance, from a near plane at 1.
    if (gMainCameraView != nullptr)
    {
        gMainCameraView->setViewport(0.0f, 0.0f, 1.0f, 1.0f, 1.0f, static_cast<float>(above),
                                     90.0f);
    }
    // The fog is applied again with the new far plane.
    FogRecord fog;
    gTerrainView->getFog(&fog);
    gTerrainView->setFog(&fog);
    gTerrainView->clippingPlane = storedDistance(above);
    gTerrainView->undergroundClippingPlane = storedDistance(below);
    return 1;
}
