/*
 * Holds the cursor, scroll and zoom of a 2D map tool and turns them into world positions, and adds
 * a tool whose brush shape is picked in a window of 24 picture buttons. A button id is turned into
 * a grid of 0 and 255 bytes, which serves both as the button's picture and as the tool's current
 * pattern. One global pointer names the tool that owns the window; opening, closing and button
 * events all go through it, so it must be set before the window is shown.
 */
#include "editor/tools/CTool2D.h"

#include "editor/EditorGlobals.h"
#include "editor/map2d/MapRenderer2D.h"
#include "platform/CPlatform.h"
#include "platform/WindowEvent.h"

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

// The zoom is the number of world units per view step, and d shifts the cursor by that many steps
// before scaling. With cursor 100, scroll 50, d 0 and zoom 2 the result is 300.
float CTool2D::worldX(int d) const
{
    return static_cast<float>((m_cursorX + m_scrollX + d) * m_zoom);
}

float CTool2D::worldZ(int d) const
{
    return static_cast<float>((m_cursorY + m_scrollY + d) * m_zoom);
}

namespace
{

// Row 1: squares 1008-1013, discs 1014, 1021-1025; row 2: squares 1020, 1015-1019, discs
// 1026-1031; sizes grow by 2 from 4 along each family.
const int SQUARE_BUTTONS[] = {1008, 1009, 1010, 1011, 1012, 1013,
                              1020, 1015, 1016, 1017, 1018, 1019};
const int DISC_BUTTONS[] = {1014, 1021, 1022, 1023, 1024, 1025, 1026, 1027, 1028, 1029, 1030, 1031};
// The range from 1008 to 1031 has 24 ids, and each stands in exactly one of the two tables, so a
// range check is enough to know that an id has a pattern.
constexpr int FIRST_BRUSH_BUTTON = 1008;
constexpr int LAST_BRUSH_BUTTON = 1031;
constexpr int START_BRUSH_BUTTON = 1012; // the 12 x 12 square

// The tool whose window is open: a new tool opens its window before the old one goes.
CBrushKindTool2D* gBrushKindOwner = nullptr;

// The id must come from the tables, since an unknown one would leave the local pattern unset. The
// bytes are copied into the vector because the array ends with this call.
PictureButton brushButton(int id, bool startsRow)
{
    uint8_t pattern[BRUSH_SIDE][BRUSH_SIDE];
    CBrushKindTool2D::brushKindPattern(id, pattern);
    return {id, std::vector<uint8_t>(&pattern[0][0], &pattern[0][0] + sizeof pattern), startsRow};
}

void openBrushKindWindow(int focusedButton)
{
    ModelessDialog window;
    window.templateId = BRUSH_KIND_WINDOW;
    window.title = "Brush Kind";
    window.hasDone = false;
    window.belowDrawingArea = true;
    // Each row shows six squares and then the six discs of the same sizes: 4 to 14 in the first
    // row, 16 to 26 in the second. Only the first square starts a row, so the discs continue
    // beside the squares.
    for (int row = 0; row < 2; ++row)
    {
        for (int k = 0; k < 6; ++k)
        {
            window.buttons.push_back(brushButton(SQUARE_BUTTONS[row * 6 + k], k == 0));
        }
        for (int k = 0; k < 6; ++k)
        {
            window.buttons.push_back(brushButton(DISC_BUTTONS[row * 6 + k], false));
        }
    }
    window.focusedButton = focusedButton;
    gPlatform->userInterface().openModelessDialog(window);
}

} // namespace

CBrushKindTool2D::CBrushKindTool2D(CTerrain* terrain, int zoom)
    : CTool2D(terrain, zoom), m_button(START_BRUSH_BUTTON)
{
    // Fills the pattern, which the initialiser of m_button alone would leave unset.
    setBrushKind(START_BRUSH_BUTTON);
    // Must come before showWindow, which acts on the owner and not on this object.
    gBrushKindOwner = this;
    showWindow((gTerrainViewMode & TERRAIN_MODE_3D) == 0);
}

CBrushKindTool2D::~CBrushKindTool2D()
{
    // When a newer tool has already taken over, the window belongs to it and must stay open, so
    // the old tool leaves both the pointer and the window alone.
    if (gBrushKindOwner == this)
    {
        gBrushKindOwner = nullptr;
        if (gPlatform != nullptr)
        {
            gPlatform->userInterface().closeModelessDialog(BRUSH_KIND_WINDOW);
        }
    }
}

// Writes the whole grid for a known id and returns true; for an unknown id it returns false and
// leaves out untouched, which setBrushKind relies on.
bool CBrushKindTool2D::brushKindPattern(int buttonId, uint8_t (&out)[32][32])
{
    for (int k = 0; k < 12; ++k)
    {
        // The place in the table gives the size: 1012 is at place 4, so n is 12 and the square
        // fills rows and columns 10 to 21.
        const int n = 4 + 2 * k;
        if (SQUARE_BUTTONS[k] == buttonId)
        {
            std::memset(out, 0, sizeof out);
            for (int r = 16 - n / 2; r < 16 + n / 2; ++r)
            {
                std::memset(&out[r][16 - n / 2], 255, static_cast<size_t>(n));
            }
            return true;
        }
        if (DISC_BUTTONS[k] == buttonId)
        {
            // A filled disc of diameter n centred between cells 15 and 16.
            const double radius = n / 2.0;
            for (int r = 0; r < BRUSH_SIDE; ++r)
            {
                for (int c = 0; c < BRUSH_SIDE; ++c)
                {
                    const double dr = r + 0.5 - 16.0;
                    const double dc = c + 0.5 - 16.0;
                    // Measured from cell centres. For n 4 the radius is 2: the cell at row 14,
                    // column 14 has 2.25 + 2.25 = 4.5, above 4, and stays 0, while column 15 has
                    // 2.5 and is set, so the disc is a 4 x 4 block without its corners.
                    out[r][c] = dr * dr + dc * dc <= radius * radius ? 255 : 0;
                }
            }
            return true;
        }
    }
    return false;
}

void CBrushKindTool2D::setBrushKind(int buttonId)
{
    // The button changes only together with the pattern, so the two always describe the same
    // brush.
    if (brushKindPattern(buttonId, m_pattern))
    {
        m_button = buttonId;
    }
}

void CBrushKindTool2D::showWindow(bool shown)
{
    if (gBrushKindOwner == nullptr || gPlatform == nullptr)
    {
        return;
    }
    if (shown)
    {
        // Opens with the focus on the owner's current kind, so hiding and showing the window keeps
        // the choice visible.
        openBrushKindWindow(gBrushKindOwner->m_button);
    }
    else
    {
        gPlatform->userInterface().closeModelessDialog(BRUSH_KIND_WINDOW);
    }
    gBrushKindOwner->showOwnWindow(shown);
}

bool CBrushKindTool2D::dialogProc(const WindowEvent& event)
{
    // The event's x is compared with the window id here. Events of other windows go to the owner,
    // and without an owner they count as not handled.
    if (event.x != BRUSH_KIND_WINDOW)
    {
        return gBrushKindOwner != nullptr && gBrushKindOwner->ownWindowEvent(event);
    }
    if (gBrushKindOwner != nullptr && event.kind == WindowEventKind::DIALOG_BUTTON &&
        event.code >= FIRST_BRUSH_BUTTON && event.code <= LAST_BRUSH_BUTTON)
    {
        gBrushKindOwner->setBrushKind(event.code);
        gPlatform->userInterface().setDialogFocus(BRUSH_KIND_WINDOW, event.code);
    }
    // Events of the brush window count as handled even when they changed nothing.
    return true;
}

void CBrushKindTool2D::renderAroundCursor() const
{
    // The corner is held at 0 near the left and top edges while the size stays 72: a cursor at 100
    // starts the region at 68, one at 10 starts it at 0.
    render2DRegion(std::max(m_cursorX - 32, 0), std::max(m_cursorY - 32, 0), 72, 72);
}
