#include "editor/tools/CGradeTools2D.h"

#include "editor/map2d/MapRenderer2D.h"
#include "editor/tools/CEditRoad.h"
#include "terrain/CTerrain.h"

#include <algorithm>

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
    : CTool2D(terrain, zoom), m_list(list)
{
    m_type = 20;
}

void CApplyGradeTool::apply()
{
    if (m_left == 0)
    {
        return;
    }
    const float mapX = static_cast<float>(m_cursorX + m_scrollX);
    const float mapZ = static_cast<float>(m_cursorY + m_scrollY);
    const auto picked = std::find_if(m_list.begin(), m_list.end(),
                                     [&](const auto& curve)
                                     { return findCurvePoint2D(*curve, mapX, mapZ) != nullptr; });
    if (picked != m_list.end() && m_terrain != nullptr)
    {
        (*picked)->applyGrade(*m_terrain, m_zoom);
        m_list.erase(picked); // a guide curve is used once
        m_terrain->refreshRect(-2147483647, -2147483647, 2147483647, 2147483647);
    }
    m_left = 0; // one click grades one curve
    redraw2DView();
}
