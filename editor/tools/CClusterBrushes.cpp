/*
 * Brushes that act on whole clusters, found from the brush position at the moment of use: one sets
 * the selection mark, the other pastes a borrowed clipboard.
 */
#include "editor/tools/CClusterBrushes.h"

#include "terrain/CTerrain.h"

CSelectAreaBrush::CSelectAreaBrush(CTerrain* terrain)
    : CTerrainBrush(terrain, 4, 4, BRUSH_SELECT_AREA, 1.0f)
{
}

void CSelectAreaBrush::apply(int select)
{
    const CVector3& at = position();
    m_terrain->setClusterSelected(m_terrain->clusterIndexAt(at.x, at.z), select != 0 ? 1 : 0);
}

CPasteBrush::CPasteBrush(CTerrain* terrain) : CTerrainBrush(terrain, 4, 4, BRUSH_PASTE, 1.0f) {}

void CPasteBrush::apply(int)
{
    const CVector3& at = position();
    m_terrain->pasteClusters(m_clipboard, m_terrain->clusterIndexAt(at.x, at.z));
}

void CPasteBrush::buildCursorMesh(int& indexCount, int& vertexCount)
{
    CTerrainBrush::buildCursorMesh(indexCount, vertexCount);
    const CVector3& at = position();
    // The terrain gets the target cluster anew with each mesh build, so the marked paste follows
    // the brush.
    m_terrain->setEditBrush(m_clipboard, m_terrain->clusterIndexAt(at.x, at.z));
}
