/*
 * Supplies three tools for curves on the 2D map: one makes road curves that carry a second handle
 * colour, one writes a picked curve's grade into the terrain, and one edits a picked road's
 * smoothing values. Each fills in a hook of its base class and sets its own m_type after the base
 * constructor has taken the terrain, zoom and curve list.
 */
#include "editor/tools/CGradeTools2D.h"

#include "editor/tools/CEditRoad.h"
#include "editor/tools/CTerrainUndo.h"
#include "platform/CPlatform.h"
#include "terrain/CTerrain.h"

#include <climits>
#include <cstdlib>
#include <string>

namespace
{

constexpr int SMOOTH_OPTIONS_DIALOG = 182;
constexpr int ITERATIONS_EDIT = 1265;
constexpr int WIDTH_EDIT = 1266;

} // namespace

CBezierPathTool::CBezierPathTool(
    CTerrain* terrain, int zoom, CurveList& list, uint32_t colour, uint32_t handleColour)
    : CPlacePathTool(terrain, zoom, list, colour), m_handleColour(handleColour)
{
    m_type = 10;
}

std::unique_ptr<CEditCurve> CBezierPathTool::makeCurve() const
{
    return std::make_unique<CEditRoad>(m_colour, m_handleColour);
}

CApplyGradeTool::CApplyGradeTool(CTerrain* terrain, int zoom, CurveList& list)
    : CDeletePathTool(terrain, zoom, list)
{
    m_type = 20;
}

void CApplyGradeTool::usePicked(CEditCurve& curve)
{
    if (m_terrain != nullptr)
    {
        curve.applyGrade(*m_terrain, m_zoom);
        // The refresh stitches the seams the grade left unequal: the click's undo takes the
        // stitching back too.
        static CTerrainGridSnapshot graded; // its storage is reused from click to click
        // Taken after the grade is written and before the refresh, so comparing against it yields
        // just what the refresh altered. Taken after the refresh, it would show no difference to
        // record.
        graded.take(*m_terrain, -INT_MAX, -INT_MAX, INT_MAX, INT_MAX);
        m_terrain->refreshRect(-2147483647, -2147483647, 2147483647, 2147483647);
        gTerrainUndo.recordChanges(*m_terrain, graded);
    }
}

CSmoothAlongRoadTool::CSmoothAlongRoadTool(CTerrain* terrain, int zoom, CurveList& list)
    : CCurvePropertyTool2D(terrain, zoom, list)
{
    m_type = 28;
}

void CSmoothAlongRoadTool::editPicked(CEditCurve& curve)
{
    DialogDescription dialog;
    dialog.templateId = SMOOTH_OPTIONS_DIALOG;
    dialog.title = "Smooth Options";
    dialog.addEdit(ITERATIONS_EDIT, "Smooth Iterations", std::to_string(curve.smoothIterations));
    dialog.addEdit(WIDTH_EDIT, "Smooth Width", std::to_string(curve.smoothWidth));
    if (gPlatform->userInterface().runDialog(dialog))
    {
        // atoi gives 0 for text without a leading number, and the cast wraps at 65536: 65537 is
        // stored as 1 and -1 as 65535.
        curve.smoothIterations =
            static_cast<uint16_t>(std::atoi(dialog.text(ITERATIONS_EDIT, 31).c_str()));
        curve.smoothWidth = std::atoi(dialog.text(WIDTH_EDIT, 31).c_str());
    }
}
