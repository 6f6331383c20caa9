#pragma once

#include <cstdint>

class CEditCurve;
class CTerrain;
class CTerrainEditorView;

// A tool of the 2D map: the map view gives it the zoom, the scroll and the mouse every frame and
// then lets it do one step of its work. Map pixel (px, py) shows world point
// ((px + scroll x) * zoom, (py + scroll y) * zoom).
class CTool2D
{
  public:
    CTool2D(CTerrain* terrain, int zoom);
    CTool2D(const CTool2D&) = delete;
    CTool2D& operator=(const CTool2D&) = delete;
    virtual ~CTool2D() = default;

    virtual void setInput(int x, int y, int left, int right);
    virtual void setScroll(int x, int y);
    virtual void setZoom(int zoom);
    virtual void apply() = 0;

    int getType() const { return m_type; }
    // The curve a placing tool is building, which the map draws with its rubber band.
    virtual const CEditCurve* curveUnderConstruction() const { return nullptr; }
    // The world point d map pixels right of (below) the cursor, computed in integers.
    float worldX(int d) const;
    float worldZ(int d) const;

  protected:
    CTerrain* m_terrain;
    int m_left = 0;
    int m_right = 0;
    int m_cursorX = 0;
    int m_cursorY = 0;
    int m_scrollX = 0;
    int m_scrollY = 0;
    int m_zoom;
    int m_type = 0;
};

constexpr int BRUSH_SIDE = 32;    // cells of a brush pattern; a cell is one map pixel
constexpr int WORLD_LIMIT = 4095; // brush cells at this world coordinate or beyond are skipped

struct WindowEvent;

constexpr int BRUSH_KIND_WINDOW = 142; // the template of the "Brush Kind" window

// A tool that works through a 32 x 32 brush pattern (255 full strength, 0 outside). Each such
// tool opens its "Brush Kind" window of 24 pattern buttons, starts with the 12 x 12 square and
// closes the window when it goes.
class CBrushKindTool2D : public CTool2D
{
  public:
    CBrushKindTool2D(CTerrain* terrain, int zoom);
    ~CBrushKindTool2D() override;

    // One of the 24 brush buttons, 1008 to 1031: squares of side 4 to 26, discs of diameter 4
    // to 26. Other ids leave the pattern as it is.
    void setBrushKind(int buttonId);
    // The pattern of a brush button; false, out unchanged, for an id that is none.
    static bool brushKindPattern(int buttonId, uint8_t (&out)[32][32]);
    // A press of a button of the "Brush Kind" window goes to the tool that owns the window;
    // true when the event was the window's.
    static bool dialogProc(const WindowEvent& event);
    // The window shows in 2D terrain mode only: the mode switch shows or hides the current
    // brush tool's window.
    static void showWindow(bool shown);
    uint8_t pattern(int row, int column) const { return m_pattern[row][column]; }

  protected:
    // A tool's window of its own besides the "Brush Kind" window shows and hides with it; its
    // events come through dialogProc (true when the event was the window's).
    virtual void showOwnWindow(bool) {}
    virtual bool ownWindowEvent(const WindowEvent&) { return false; }

    // Calls visit(x, z, strength) for every brush cell inside the map, rows from the top.
    template <typename F> void forEachCell(F visit) const
    {
        const float x0 = worldX(-BRUSH_SIDE / 2);
        const float z0 = worldZ(-BRUSH_SIDE / 2);
        for (int r = 0; r < BRUSH_SIDE && z0 + r * m_zoom < WORLD_LIMIT; ++r)
        {
            for (int c = 0; c < BRUSH_SIDE && x0 + c * m_zoom < WORLD_LIMIT; ++c)
            {
                visit(x0 + c * m_zoom, z0 + r * m_zoom, m_pattern[r][c]);
            }
        }
    }
    // Renders the 72 x 72 map pixels around the cursor again.
    void renderAroundCursor() const;

  private:
    uint8_t m_pattern[BRUSH_SIDE][BRUSH_SIDE] = {};
    int m_button; // the brush button last chosen
};
