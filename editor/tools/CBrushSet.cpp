#include "editor/tools/CBrushSet.h"

#include "editor/tools/CClusterBrushes.h"
#include "editor/tools/CGridFlipBrush.h"
#include "editor/tools/CHeightBrushes.h"
#include "editor/tools/CObjectBrush.h"
#include "editor/tools/CPointBrushes.h"
#include "editor/tools/CTextureBrush.h"

CBrushSet::CBrushSet(CTerrain* terrain)
{
    m_brushes.push_back(std::make_unique<CElevatorBrush>(terrain));
    m_brushes.push_back(std::make_unique<CGaussianBrush>(terrain));
    m_brushes.push_back(std::make_unique<CSmoothBrush>(terrain));
    m_brushes.push_back(std::make_unique<CTextureBrush>(terrain));
    m_brushes.push_back(std::make_unique<CGridFlipBrush>(terrain));
    m_brushes.push_back(std::make_unique<CFixedHeightBrush>(terrain));
    m_brushes.push_back(std::make_unique<CObjectBrush>(terrain));
    m_brushes.push_back(std::make_unique<CSelectAreaBrush>(terrain));
    m_brushes.push_back(std::make_unique<CPasteBrush>(terrain));
    m_brushes.push_back(std::make_unique<CPathPointBrush>(terrain));
    m_brushes.push_back(std::make_unique<CLightPointBrush>(terrain));
}

CTerrainBrush* CBrushSet::findByType(int32_t type) const
{
    for (const std::unique_ptr<CTerrainBrush>& brush : m_brushes)
    {
        if (brush->type() == type)
        {
            return brush.get();
        }
    }
    return nullptr;
}

bool CBrushSet::selectBrush(int32_t type)
{
    const CVector3 at = m_current != nullptr ? m_current->position() : CVector3{};
    m_current = findByType(type);
    if (m_current == nullptr)
    {
        return false;
    }
    m_current->setPosition(at);
    return true;
}
