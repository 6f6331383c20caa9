#include "editor/tools/CGradeTools2D.h"

#include "editor/tools/CEditRoad.h"
#include "terrain/CTerrain.h"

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
        m_terrain->refreshRect(-2147483647, -2147483647, 2147483647, 2147483647);
    }
}
