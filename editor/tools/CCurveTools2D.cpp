#include "editor/tools/CCurveTools2D.h"

#include "editor/map2d/MapRenderer2D.h"
#include "editor/tools/CEditPath.h"
#include "editor/tools/CEditRoad.h"
#include "terrain/CTerrain.h"

#include <cmath>

CPlacePathTool::CPlacePathTool(CTerrain* terrain, int zoom, CurveList& list, uint32_t colour)
    : CTool2D(terrain, zoom), m_list(list), m_colour(colour)
{
    m_type = 9;
}

std::unique_ptr<CEditCurve> CPlacePathTool::makeCurve() const
{
    return std::make_unique<CEditPath>(m_colour);
}

float CPlacePathTool::pointHeight(float x, float z) const
{
    if (m_terrain == nullptr)
    {
        return 0.0f;
    }
    return std::trunc(m_terrain->groundAt(x, 1.0e16f, z, nullptr, nullptr, true));
}

void CPlacePathTool::apply()
{
    const float x = worldX(0);
    const float z = worldZ(0);
    if (m_left != 0 && m_previousLeft == 0)
    {
        if (!m_curve)
        {
            m_curve = makeCurve();
            m_curve->init();
        }
        m_curve->addPointIfMoved(CVector3{x, pointHeight(x, z), z});
    }
    else if (m_curve && m_right != 0)
    {
        m_list.push_back(std::move(m_curve));
        redraw2DView();
    }
    m_previousLeft = m_left;
}

CPlaceStraightRoadTool::CPlaceStraightRoadTool(CTerrain* terrain,
                                               int zoom,
                                               CurveList& list,
                                               uint32_t colour)
    : CPlacePathTool(terrain, zoom, list, colour)
{
    m_type = 22;
}

CPlaceRoadTool::CPlaceRoadTool(
    CTerrain* terrain, int zoom, CurveList& list, uint32_t colour, uint32_t handleColour)
    : CPlaceStraightRoadTool(terrain, zoom, list, colour), m_handleColour(handleColour)
{
    m_type = 23;
}

std::unique_ptr<CEditCurve> CPlaceRoadTool::makeCurve() const
{
    return std::make_unique<CEditRoad>(m_colour, m_handleColour);
}
