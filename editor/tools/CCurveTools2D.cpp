#include "editor/tools/CCurveTools2D.h"

#include "editor/map2d/MapRenderer2D.h"
#include "editor/map2d/MapView2D.h"
#include "editor/tools/CEditPath.h"
#include "editor/tools/CEditRoad.h"
#include "terrain/CTerrain.h"

#include <algorithm>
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

const CVector3* findCurvePoint2D(const CEditCurve& curve, float mapX, float mapZ)
{
    const int qx = static_cast<int>(mapX);
    const int qz = static_cast<int>(mapZ);
    const auto near = [&](const CVector3& p)
    {
        const int mx = static_cast<int>(p.x / getZoom2D());
        const int mz = static_cast<int>(p.z / getZoom2D());
        return static_cast<int>(std::sqrt(double((qz - mz) * (qz - mz) + (qx - mx) * (qx - mx)))) <
               10;
    };
    if (curve.kind == CEditCurve::KIND_ROAD)
    {
        const std::vector<RoadKnot>* knots = static_cast<const CEditRoad&>(curve).getKnots();
        for (size_t i = 0; knots != nullptr && i < knots->size(); ++i)
        {
            if (near((*knots)[i].pos))
            {
                return &(*knots)[i].pos;
            }
        }
        return nullptr;
    }
    const std::vector<CVector3>* points = curve.getPointList();
    for (size_t i = 0; points != nullptr && i < points->size(); ++i)
    {
        if (near((*points)[i]))
        {
            return &(*points)[i];
        }
    }
    return nullptr;
}

CDeletePathTool::CDeletePathTool(CTerrain* terrain, int zoom, CurveList& list)
    : CTool2D(terrain, zoom), m_list(list)
{
    m_type = 14;
}

void CDeletePathTool::apply()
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
    if (picked != m_list.end())
    {
        m_list.erase(picked);
    }
    m_left = 0; // one click deletes one curve
    redraw2DView();
}

CDeleteRoadTool::CDeleteRoadTool(CTerrain* terrain, int zoom, CurveList& list)
    : CDeletePathTool(terrain, zoom, list)
{
    m_type = 27;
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
