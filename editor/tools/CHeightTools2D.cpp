#include "editor/tools/CHeightTools2D.h"

#include "editor/map2d/MapRenderer2D.h"
#include "editor/tools/CTerrainUndo.h"
#include "platform/CPlatform.h"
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
constexpr int HEIGHT_DIALOG = 2001; // the value window's stand-in: one edit, OK and Cancel
constexpr int HEIGHT_EDIT = 1007;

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

} // namespace

CPaintTool::CPaintTool(CTerrainEditorView* view, int zoom) : CBrushKindTool2D(view, zoom)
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

CConstantElevationTool::CConstantElevationTool(CTerrainEditorView* view, int zoom)
    : CPaintTool(view, zoom)
{
    m_type = 2;
}

void CConstantElevationTool::setValue(int value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    m_valueText = text;
}

void CConstantElevationTool::askValue()
{
    DialogDescription dialog;
    dialog.templateId = HEIGHT_DIALOG;
    dialog.title = "Height";
    DialogField field;
    field.controlId = HEIGHT_EDIT;
    field.label = "Height";
    field.text = m_valueText;
    dialog.fields.push_back(field);
    if (gPlatform != nullptr && gPlatform->userInterface().runDialog(dialog))
    {
        m_valueText = dialog.field(HEIGHT_EDIT)->text.substr(0, 29);
    }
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
        const int v = std::atoi(m_valueText.substr(0, 29).c_str());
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

CSmudgeTool::CSmudgeTool(CTerrainEditorView* view, int zoom) : CBrushKindTool2D(view, zoom)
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
