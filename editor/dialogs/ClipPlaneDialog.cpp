#include "display/CCameraView.h"
#include "editor/CDialogObject.h"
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
constexpr size_t DISTANCE_TEXT_LIMIT = 31;
constexpr float NEAR_PLANE = 1.0f;
// The least far plane beyond the near plane that the stored whole distance keeps.
constexpr float FAR_MINIMUM = 2.0f;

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

// A far plane at or before the near plane has no projection: refused with the range message, the
// field corrected to the least distance taken.
bool acceptFarPlane(DialogField& field)
{
    DialogField entry = field;
    entry.text = std::to_string(readDistance(field.text.substr(0, DISTANCE_TEXT_LIMIT)));
    float far = 0.0f;
    if (exchangeDlgFloat(entry, "Above Ground", &far, &FAR_MINIMUM, nullptr) != 0)
    {
        return true;
    }
    field.text = entry.text;
    return false;
}

} // namespace

int clipPlaneDialog()
{
    DialogDescription dialog;
    dialog.templateId = CLIP_PLANE_DIALOG;
    dialog.title = "Change Clip Plane";
    dialog.addEdit(ABOVE_EDIT, "Above Ground", std::to_string(gTerrainView->clippingPlane))
        .validator = acceptFarPlane;
    dialog.addEdit(BELOW_EDIT, "Below Ground",
                   std::to_string(gTerrainView->undergroundClippingPlane));
    if (!gPlatform->userInterface().runDialog(dialog))
    {
        return 0;
    }
    const double above = readDistance(dialog.text(ABOVE_EDIT, DISTANCE_TEXT_LIMIT));
    const double below = readDistance(dialog.text(BELOW_EDIT, DISTANCE_TEXT_LIMIT));
    // The main camera sees as far as the new distance, from the near plane.
    if (gMainCameraView != nullptr)
    {
        gMainCameraView->setViewport(0.0f, 0.0f, 1.0f, 1.0f, NEAR_PLANE, static_cast<float>(above),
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
