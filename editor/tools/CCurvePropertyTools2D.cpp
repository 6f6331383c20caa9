/*
 * Lets a click on the 2D map open a property dialog for the curve under the cursor. The base class
 * detects the press and finds the curve; the derived tools fill a dialog from it in editPicked and
 * write back only after OK. The curve list is borrowed and must outlive the tool.
 */
#include "editor/tools/CCurvePropertyTools2D.h"

#include "editor/MissionText.h"
#include "editor/tools/CCurveTools2D.h"
#include "editor/tools/RoadTypes.h"
#include "platform/CPlatform.h"

#include <algorithm>

namespace
{

constexpr int EDIT_LABEL_DIALOG = 156;
constexpr int EDIT_PROPERTIES_DIALOG = 201;
constexpr int LABEL_EDIT = 1007;
constexpr int ROAD_TYPE_COMBO = 1226;

} // namespace

CCurvePropertyTool2D::CCurvePropertyTool2D(CTerrain* terrain, int zoom, CurveList& list)
    : CTool2D(terrain, zoom), m_list(list)
{
}

void CCurvePropertyTool2D::apply()
{
    // Only a new press picks: the mouse's release while the dialog was open may not reach the
    // map, and a button still seen held must not open the dialog again.
    const bool pressed = m_left != 0 && m_previousLeft == 0;
    // Stored on releases as well as presses, or the next press would not be seen as new.
    m_previousLeft = m_left;
    if (!pressed)
    {
        return;
    }
    // Curves are picked in map pixels, the cursor plus the scroll offset, not in world units.
    CEditCurve* curve =
        pickCurve2D(m_list, float(m_cursorX + m_scrollX), float(m_cursorY + m_scrollY));
    if (curve != nullptr)
    {
        editPicked(*curve);
    }
}

CEditPathLabelTool::CEditPathLabelTool(CTerrain* terrain, int zoom, CurveList& list)
    : CCurvePropertyTool2D(terrain, zoom, list)
{
    m_type = 18;
}

void CEditPathLabelTool::editPicked(CEditCurve& curve)
{
    DialogDescription dialog;
    dialog.templateId = EDIT_LABEL_DIALOG;
    dialog.title = "Edit Label";
    dialog.addEdit(LABEL_EDIT, "Label", curve.getName()).validator =
        missionTextValidator(MissionText::LABEL, "Label");
    if (gPlatform->userInterface().runDialog(dialog))
    {
        // One less than the name's size leaves room for the terminating zero.
        curve.setName(dialog.text(LABEL_EDIT, CURVE_NAME_SIZE - 1).c_str());
    }
}

CEditRoadPropertiesTool::CEditRoadPropertiesTool(CTerrain* terrain, int zoom, CurveList& list)
    : CCurvePropertyTool2D(terrain, zoom, list)
{
    m_type = 30;
}

void CEditRoadPropertiesTool::editPicked(CEditCurve& curve)
{
    DialogDescription dialog;
    dialog.templateId = EDIT_PROPERTIES_DIALOG;
    dialog.title = "Edit Properties";
    dialog.addEdit(LABEL_EDIT, "Label", curve.getName()).validator =
        missionTextValidator(MissionText::LABEL, "Label");
    // A road without a type (-1), or with one beyond the table, shows an empty choice instead of
    // indexing the names out of range.
    const bool typed =
        curve.roadType >= 0 && static_cast<size_t>(curve.roadType) < gRoadTypeNames.size();
    DialogField& type = dialog.addEdit(ROAD_TYPE_COMBO, "Texture",
                                       typed ? gRoadTypeNames[size_t(curve.roadType)] : "");
    type.choices = gRoadTypeNames;
    if (!gPlatform->userInterface().runDialog(dialog))
    {
        return;
    }
    curve.setName(dialog.text(LABEL_EDIT, CURVE_NAME_SIZE - 1).c_str());
    // Several types may share a name: the road's own type stays when its name is kept.
    const std::string chosen = dialog.text(ROAD_TYPE_COMBO, 255);
    // With the names A, B, A and a road of type 2, the search below would find the first A and
    // turn the type into 0.
    if (typed && gRoadTypeNames[size_t(curve.roadType)] == chosen)
    {
        return;
    }
    // The position in the name table is the road type; with equal names the first one is taken.
    const auto found = std::find(gRoadTypeNames.begin(), gRoadTypeNames.end(), chosen);
    curve.roadType =
        found != gRoadTypeNames.end() ? static_cast<int32_t>(found - gRoadTypeNames.begin()) : -1;
}
