#include "editor/tools/CTool2D.h"

#include "editor/CEditorView.h"
#include "editor/map2d/MapRenderer2D.h"

#include <algorithm>
#include <cstring>

CTool2D::CTool2D(CTerrain* terrain, int zoom) : m_terrain(terrain), m_zoom(zoom) {}

void CTool2D::setInput(int x, int y, int left, int right)
{
    m_cursorX = x;
    m_cursorY = y;
    m_left = left;
    m_right = right;
}

void CTool2D::setScroll(int x, int y)
{
    m_scrollX = x;
    m_scrollY = y;
}

void CTool2D::setZoom(int zoom) { m_zoom = zoom; }

float CTool2D::worldX(int d) const
{
    return static_cast<float>((m_cursorX + m_scrollX + d) * m_zoom);
}

float CTool2D::worldZ(int d) const
{
    return static_cast<float>((m_cursorY + m_scrollY + d) * m_zoom);
}

CBrushKindTool2D::CBrushKindTool2D(CTerrainEditorView* view, int zoom)
    : CTool2D(view != nullptr ? view->terrain() : nullptr, zoom), m_view(view)
{
    setBrushKind(1012);
}

void CBrushKindTool2D::setBrushKind(int buttonId)
{
    // Row 1: squares 1008-1013, discs 1014, 1021-1025; row 2: squares 1020, 1015-1019, discs
    // 1026-1031; sizes grow by 2 from 4 along each family.
    static const int SQUARES[] = {1008, 1009, 1010, 1011, 1012, 1013,
                                  1020, 1015, 1016, 1017, 1018, 1019};
    static const int DISCS[] = {1014, 1021, 1022, 1023, 1024, 1025,
                                1026, 1027, 1028, 1029, 1030, 1031};
    for (int k = 0; k < 12; ++k)
    {
        const int n = 4 + 2 * k;
        if (SQUARES[k] == buttonId)
        {
            std::memset(m_pattern, 0, sizeof m_pattern);
            for (int r = 16 - n / 2; r < 16 + n / 2; ++r)
            {
                std::memset(&m_pattern[r][16 - n / 2], 255, static_cast<size_t>(n));
            }
            return;
        }
        if (DISCS[k] == buttonId)
        {
            // A filled disc of diameter n centred between cells 15 and 16.
            const double radius = n / 2.0;
            for (int r = 0; r < BRUSH_SIDE; ++r)
            {
                for (int c = 0; c < BRUSH_SIDE; ++c)
                {
                    const double dr = r + 0.5 - 16.0;
                    const double dc = c + 0.5 - 16.0;
                    m_pattern[r][c] = dr * dr + dc * dc <= radius * radius ? 255 : 0;
                }
            }
            return;
        }
    }
}

void CBrushKindTool2D::renderAroundCursor() const
{
    render2DRegion(std::max(m_cursorX - 32, 0), std::max(m_cursorY - 32, 0), 72, 72);
}
