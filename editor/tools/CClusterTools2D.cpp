/*
 * Tools of the 2D map that select clusters, paste a clipboard and paint quadrant textures. Each
 * apply works from the cursor and button state stored in the tool, turns the cursor into a world
 * position and then a cluster index, and redraws what it touched. The selection marks on the
 * terrain are shared: the area tool rebuilds them on each step of a drag, and the paste tool uses
 * them as its preview, so both discard an earlier selection.
 */
#include "editor/tools/CClusterTools2D.h"

#include "display/CMaterial.h"
#include "editor/map2d/MapRenderer2D.h"
#include "editor/map2d/MapState2D.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <utility>

namespace
{

constexpr int32_t GRID_CLUSTERS = 128 * 128;

// A cursor beyond the map can give an index outside the grid, so the tools check it before using
// it.
bool isGridIndex(int32_t index) { return index >= 0 && index < GRID_CLUSTERS; }

} // namespace

CSelectClusterTool::CSelectClusterTool(CTerrain* terrain, int zoom) : CTool2D(terrain, zoom)
{
    m_type = 3;
}

void CSelectClusterTool::apply()
{
    if ((m_left == 0 && m_right == 0) || m_terrain == nullptr)
    {
        return;
    }
    const int32_t index = m_terrain->clusterIndexAt(worldX(0), worldZ(0));
    if (isGridIndex(index))
    {
        // The left button wins when both are held.
        m_terrain->setClusterSelected(index, m_left != 0 ? 1 : 0);
    }
    // A cluster's width in map pixels, as the zoom is in world units per pixel. At zoom 2 it is
    // 16, and the 40 pixel square reaches past the cluster wherever in it the cursor is.
    const int half = 32 / m_zoom;
    render2DRegion(std::max(m_cursorX - half, 0), std::max(m_cursorY - half, 0), 2 * half + 8,
                   2 * half + 8);
}

CSelectAreaTool::CSelectAreaTool(CTerrain* terrain, int zoom) : CTool2D(terrain, zoom)
{
    m_type = 5;
}

void CSelectAreaTool::setInput(int x, int y, int left, int right)
{
    // Read before the base class stores the new buttons; the anchor must be set on the press alone
    // and stay put during the drag.
    const int wasDown = m_left;
    CTool2D::setInput(x, y, left, right);
    if (wasDown == 0 && left != 0 && m_terrain != nullptr)
    {
        m_anchor = m_terrain->clusterIndexAt(worldX(0), worldZ(0));
    }
}

void CSelectAreaTool::apply()
{
    if (m_left == 0 || m_terrain == nullptr)
    {
        return;
    }
    const float cell = 32.0f / static_cast<float>(m_zoom);
    m_terrain->clearSelection();
    // This must come before the rectangle's members are overwritten below, since they still hold
    // the last step's values. At zoom 4 a cell is 8 pixels, so columns 2 to 5 give w = 4 * 8 + 2 =
    // 34, one pixel of margin on either side.
    if (m_firstStep == 0)
    {
        // The previous rectangle's outline, as four strips.
        const int x0 = static_cast<int>(m_firstColumn * cell - m_scrollX) - 1;
        const int x1 = static_cast<int>(m_lastColumn * cell - m_scrollX) - 1;
        const int y0 = static_cast<int>(m_firstRow * cell - m_scrollY) - 1;
        const int y1 = static_cast<int>(m_lastRow * cell - m_scrollY) - 1;
        const int w = static_cast<int>((m_lastColumn - m_firstColumn + 1) * cell) + 2;
        const int h = static_cast<int>((m_lastRow - m_firstRow + 1) * cell) + 2;
        const int c = static_cast<int>(cell);
        render2DRegion(std::max(x0, 0), std::max(y0, 0), c, h);
        render2DRegion(std::max(x0, 0), std::max(y0, 0), w, c);
        render2DRegion(std::max(x1, 0), std::max(y0, 0), c, h);
        render2DRegion(std::max(x0, 0), std::max(y1, 0), w, c);
    }
    m_firstStep = 0;
    const int32_t current = m_terrain->clusterIndexAt(worldX(0), worldZ(0));
    // A press at index 394 (row 3, column 10) dragged to 140 (row 1, column 12) gives rows 1 to 3
    // and columns 10 to 12 after the swaps. The larger row and column are left out, so rows 1 and
    // 2 of columns 10 and 11 are marked. A click without a drag marks nothing and just clears the
    // selection.
    m_firstRow = m_anchor / 128;
    m_lastRow = current / 128;
    m_firstColumn = m_anchor % 128;
    m_lastColumn = current % 128;
    if (m_firstRow > m_lastRow)
    {
        std::swap(m_firstRow, m_lastRow);
    }
    if (m_firstColumn > m_lastColumn)
    {
        std::swap(m_firstColumn, m_lastColumn);
    }
    for (int row = m_firstRow; row < m_lastRow && row < 128; ++row)
    {
        for (int column = m_firstColumn; column < m_lastColumn && column < 128; ++column)
        {
            m_terrain->setClusterSelected(row * 128 + column, 1);
        }
    }
}

CPasteClustersTool::CPasteClustersTool(CTerrain* terrain, int zoom) : CTool2D(terrain, zoom)
{
    m_type = 6;
    if (terrain != nullptr)
    {
        terrain->clearSelection();
    }
}

void CPasteClustersTool::apply()
{
    if (m_clipboard == nullptr || m_terrain == nullptr)
    {
        return;
    }
    // Takes away the preview of the previous call before a new one is marked or the paste is made.
    m_terrain->clearSelection();
    const float x = worldX(0);
    const float z = worldZ(0);
    // Compared and stored ahead of the button branches, so the position stays current while a
    // button is held.
    const bool moved = x != m_lastX || z != m_lastZ;
    m_lastX = x;
    m_lastZ = z;
    const int32_t base = m_terrain->clusterIndexAt(x, z);
    if (m_left != 0)
    {
        m_terrain->pasteClusters(m_clipboard, base);
        redraw2DView();
        return;
    }
    if (m_right != 0)
    {
        return;
    }
    if (moved)
    {
        redraw2DView();
    }
    if (!isGridIndex(base))
    {
        return;
    }
    // Marked by row and column as the paste places them: nothing runs on past the grid's edges.
    for (const ClusterClipboardEntry& entry : m_clipboard->clipEntries)
    {
        // Base 130 is row 1, column 2; an entry at 129 adds one row and one column and marks 2 *
        // 128 + 3 = 259. With the base in column 127, an entry at 1 gives column 128 and is
        // skipped, where adding plain indices would mark column 0 of the next row.
        const int row = base / 128 + entry.relativeIndex / 128;
        const int column = base % 128 + entry.relativeIndex % 128;
        if (row >= 0 && row < 128 && column >= 0 && column < 128)
        {
            m_terrain->setClusterSelected(row * 128 + column, 1);
        }
    }
}

// A texture tool starts and ends without a texture: the designer chooses one for it.
CTextureTool::CTextureTool(CTerrain* terrain, int zoom) : CTool2D(terrain, zoom)
{
    m_type = 15;
    gCurrentMaterial2D.reset();
}

CTextureTool::~CTextureTool() { gCurrentMaterial2D.reset(); }

// The left button paints for as long as it is held, but the right one acts once per press, because
// a held button would spin the texture on each call.
void CTextureTool::apply()
{
    CMaterial* material = gCurrentMaterial2D.get();
    const float x = worldX(0);
    const float z = worldZ(0);
    CCluster* cluster = nullptr;
    if (material != nullptr && m_terrain != nullptr && x < WORLD_LIMIT && z < WORLD_LIMIT)
    {
        const int32_t index = m_terrain->clusterIndexAt(x, z);
        cluster = isGridIndex(index) ? m_terrain->getCluster(index) : nullptr;
    }
    if (cluster != nullptr && m_left != 0)
    {
        cluster->setQuadrantZone(x, z, material);
        render2DRegion(std::max(m_cursorX - 16, 0), std::max(m_cursorY - 16, 0), 32, 32);
    }
    else if (cluster != nullptr && m_right != 0 && m_previousRight == 0)
    {
        // Rotation and mirroring step together through all sixteen orientations: the mirroring
        // moves on when the quadrant's own rotation comes round from 3.
        const int quadrant = cluster->quadrantOf(x, z);
        // Must be read before the rotation is cycled, which changes it.
        const bool fullTurn = cluster->quadrantRotation[quadrant] == 3;
        cluster->cycleQuadrantRotation(x, z);
        if (fullTurn)
        {
            cluster->cycleQuadrantFlip(x, z);
        }
        render2DRegion(std::max(m_cursorX - 16, 0), std::max(m_cursorY - 16, 0), 32, 32);
    }
    // Reached on all paths, even with no cluster under the cursor, so a press begun elsewhere does
    // not count as new when it is dragged onto a cluster.
    m_previousRight = m_right;
}
