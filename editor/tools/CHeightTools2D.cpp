#include "editor/tools/CHeightTools2D.h"

#include "editor/EditorGlobals.h"
#include "editor/map2d/MapRenderer2D.h"
#include "editor/map2d/MapState2D.h"
#include "editor/tools/CTerrainUndo.h"
#include "platform/CPlatform.h"
#include "platform/WindowEvent.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{

constexpr float GROUND_PROBE_HEIGHT = 1.0e16f;
// The terrain keeps heights in hundredths, rounded down: a raise of less than a hundredth
// would be lost every frame, so the painted height is rounded to the nearest hundredth.
constexpr double HALF_HUNDREDTH = 0.005;

// The grid samples a brush step at origin (x0, z0) can reach, taken before the step, so that the
// step's undo records every sample it changed with its old raw value. A height written within
// half a grid cell of a cluster's edge also moves the neighbouring cluster's edge sample, which
// a record of the cell's own height would not put back.
CTerrainGridSnapshot& brushSnapshot(const CTerrain& terrain, float x0, float z0, int zoom)
{
    static CTerrainGridSnapshot before; // its storage is reused from step to step
    const int reach = (BRUSH_SIDE - 1) * zoom;
    before.take(terrain, int(x0), int(z0), int(x0) + reach, int(z0) + reach);
    return before;
}

// The tool whose value window is open.
const CConstantElevationTool* gValueWindowOwner = nullptr;

} // namespace

CPaintTool::CPaintTool(CTerrain* terrain, int zoom) : CBrushKindTool2D(terrain, zoom)
{
    m_type = 1;
}

void CPaintTool::apply()
{
    if ((m_left == 0 && m_right == 0) || m_terrain == nullptr)
    {
        return;
    }
    const double s = m_left != 0 ? m_strength : -m_strength;
    const CTerrainGridSnapshot& before =
        brushSnapshot(*m_terrain, worldX(-BRUSH_SIDE / 2), worldZ(-BRUSH_SIDE / 2), m_zoom);
    forEachCell(
        [&](float x, float z, uint8_t strength)
        {
            const float old = m_terrain->heightAt(x, z);
            const double raised = std::max(old + s * strength / 256.0, 0.0);
            m_terrain->setHeightAt(x, z, static_cast<float>(raised + HALF_HUNDREDTH));
        });
    gTerrainUndo.recordChanges(*m_terrain, before);
    renderAroundCursor();
}

CConstantElevationTool::CConstantElevationTool(CTerrain* terrain, int zoom)
    : CPaintTool(terrain, zoom)
{
    m_type = 2;
    if ((gTerrainViewMode & TERRAIN_MODE_3D) == 0)
    {
        openValueWindow();
    }
}

CConstantElevationTool::~CConstantElevationTool()
{
    // The tool that replaces this one may have opened its own window already.
    if (gValueWindowOwner == this)
    {
        gValueWindowOwner = nullptr;
        if (gPlatform != nullptr)
        {
            gPlatform->userInterface().closeModelessDialog(VALUE_WINDOW);
        }
    }
}

std::vector<uint32_t> CConstantElevationTool::rampColours(int upper, int lower, int rows)
{
    // From the bottom row up the height grows by a row's share of the range, so the bottom row
    // shows one share above the lower bound and the top row the upper bound itself (computed,
    // not summed, so that the sum's rounding does not carry the top row past the bound).
    std::vector<uint32_t> colours(static_cast<size_t>(std::max(rows, 0)));
    for (int row = 0; row < rows; ++row)
    {
        const double value = lower + double(upper - lower) * (rows - row) / rows;
        colours[static_cast<size_t>(row)] =
            elevationRampColourInRange(value, upper, lower) & 0xFFFFFF;
    }
    return colours;
}

int CConstantElevationTool::rampValue(int row, int upper, int lower, int rows)
{
    return static_cast<int>(lower + (upper - lower) * (1.0 - double(row) / (rows - 1)));
}

void CConstantElevationTool::openValueWindow()
{
    if (gPlatform == nullptr)
    {
        return;
    }
    const int upper = getUpperColourBound2D();
    const int lower = getLowerColourBound2D();
    gValueWindowOwner = this;
    ModelessDialog window;
    window.templateId = VALUE_WINDOW;
    window.title = "Height";
    window.hasDone = false;
    window.atRightEdge = true; // beside the map, which at the start zoom leaves that edge free
    window.ramp = ColourRamp{VALUE_RAMP, rampColours(upper, lower, VALUE_RAMP_ROWS),
                             std::to_string(upper), std::to_string(lower)};
    window.edits = {VALUE_EDIT};
    window.texts[VALUE_EDIT] = m_valueText;
    gPlatform->userInterface().openModelessDialog(window);
}

void CConstantElevationTool::showOwnWindow(bool shown)
{
    if (gPlatform == nullptr)
    {
        return;
    }
    if (shown)
    {
        openValueWindow();
        return;
    }
    m_valueText = valueText();
    gPlatform->userInterface().closeModelessDialog(VALUE_WINDOW);
}

void CConstantElevationTool::repaintValueWindow()
{
    if (gPlatform != nullptr &&
        gPlatform->userInterface().chrome().dialogs.count(VALUE_WINDOW) != 0)
    {
        m_valueText = valueText();
        openValueWindow();
    }
}

bool CConstantElevationTool::ownWindowEvent(const WindowEvent& event)
{
    if (event.x != VALUE_WINDOW)
    {
        return false;
    }
    if (event.kind == WindowEventKind::DIALOG_RAMP && event.code == VALUE_RAMP && event.y >= 0 &&
        event.y < VALUE_RAMP_ROWS)
    {
        setValue(
            rampValue(event.y, getUpperColourBound2D(), getLowerColourBound2D(), VALUE_RAMP_ROWS));
    }
    return true;
}

void CConstantElevationTool::setValue(int value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    setValueText(text);
}

void CConstantElevationTool::setValueText(const std::string& text)
{
    m_valueText = text;
    if (gPlatform != nullptr)
    {
        gPlatform->userInterface().setDialogText(VALUE_WINDOW, VALUE_EDIT, text);
    }
}

std::string CConstantElevationTool::valueText() const
{
    if (gPlatform != nullptr)
    {
        const auto& dialogs = gPlatform->userInterface().chrome().dialogs;
        if (const auto window = dialogs.find(VALUE_WINDOW); window != dialogs.end())
        {
            if (const auto text = window->second.texts.find(VALUE_EDIT);
                text != window->second.texts.end())
            {
                return text->second;
            }
        }
    }
    return m_valueText;
}

void CConstantElevationTool::apply()
{
    if (m_terrain == nullptr)
    {
        return;
    }
    // The heights are rounded to nearest for this step, whatever the program's mode.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    if (m_left != 0)
    {
        const int v = std::atoi(valueText().substr(0, 29).c_str());
        const CTerrainGridSnapshot& before =
            brushSnapshot(*m_terrain, worldX(-BRUSH_SIDE / 2), worldZ(-BRUSH_SIDE / 2), m_zoom);
        forEachCell(
            [&](float x, float z, uint8_t strength)
            {
                if (strength != 0)
                {
                    m_terrain->setHeightAt(x, z, static_cast<float>(v * strength / 256.0));
                }
            });
        gTerrainUndo.recordChanges(*m_terrain, before);
        renderAroundCursor();
    }
    else if (m_right != 0)
    {
        const float x = worldX(-8);
        const float z = worldZ(-8);
        if (x < WORLD_LIMIT && z < WORLD_LIMIT)
        {
            setValue(static_cast<int>(m_terrain->heightAt(x, z) + 0.9));
        }
    }
    std::fesetround(mode);
}

CSmudgeTool::CSmudgeTool(CTerrain* terrain, int zoom) : CBrushKindTool2D(terrain, zoom)
{
    m_type = 7;
}

void CSmudgeTool::apply()
{
    if (m_left != 0 && m_terrain != nullptr)
    {
        const float x0 = std::max(worldX(-BRUSH_SIDE / 2), 0.0f);
        const float z0 = std::max(worldZ(-BRUSH_SIDE / 2), 0.0f);
        if (m_wasDown != 0 && (x0 != m_lastX || z0 != m_lastZ))
        {
            float sample[BRUSH_SIDE][BRUSH_SIDE];
            bool sampled[BRUSH_SIDE][BRUSH_SIDE] = {};
            for (int r = 0; r < BRUSH_SIDE && z0 + r * m_zoom < WORLD_LIMIT; ++r)
            {
                for (int c = 0; c < BRUSH_SIDE && x0 + c * m_zoom < WORLD_LIMIT; ++c)
                {
                    sample[r][c] = m_terrain->groundAt(x0 + c * m_zoom, GROUND_PROBE_HEIGHT,
                                                       z0 + r * m_zoom, nullptr, nullptr, true);
                    sampled[r][c] = true;
                }
            }
            const CTerrainGridSnapshot& before = brushSnapshot(*m_terrain, x0, z0, m_zoom);
            for (int r = 0; r < BRUSH_SIDE; ++r)
            {
                for (int c = 0; c < BRUSH_SIDE; ++c)
                {
                    if (!sampled[r][c] || pattern(r, c) == 0)
                    {
                        continue;
                    }
                    float sum = 10.0f * sample[r][c];
                    int weight = 10;
                    for (int dr = -1; dr <= 1; ++dr)
                    {
                        for (int dc = -1; dc <= 1; ++dc)
                        {
                            const int nr = r + dr;
                            const int nc = c + dc;
                            if ((dr != 0 || dc != 0) && nr >= 0 && nr < BRUSH_SIDE && nc >= 0 &&
                                nc < BRUSH_SIDE && sampled[nr][nc])
                            {
                                sum += sample[nr][nc];
                                ++weight;
                            }
                        }
                    }
                    const float x = x0 + c * m_zoom;
                    const float z = z0 + r * m_zoom;
                    m_terrain->setHeightAt(x, z, sum / weight);
                }
            }
            gTerrainUndo.recordChanges(*m_terrain, before);
            renderAroundCursor();
        }
        m_lastX = x0;
        m_lastZ = z0;
    }
    m_wasDown = m_left;
}
