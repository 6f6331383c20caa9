#include "editor/tools/CTerrainBrush.h"

#include "editor/EditorGlobals.h"
#include "editor/TerrainUtilities.h"
#include "editor/tools/CObjectBrush.h"
#include "editor/tools/CTerrainUndo.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cstdio>

uint32_t gMouseButtonsLastFrame = 0;

const char* brushKindName(int32_t kind)
{
    switch (kind)
    {
    case BRUSH_ELEVATION:
        return "Elevation";
    case BRUSH_GAUSSIAN:
        return "Gaussian";
    case BRUSH_SMOOTH:
        return "Smooth";
    case BRUSH_TEXTURE:
        return "Texture";
    case BRUSH_GRID_FLIP:
        return "Grid Flip";
    case BRUSH_FIXED_HEIGHT:
        return "Fixed Height";
    case BRUSH_SELECT:
        return "Select";
    case BRUSH_SELECT_AREA:
        return "Select Area";
    case BRUSH_PASTE:
        return "Paste";
    case BRUSH_PATH_POINT:
        return "Place Pathpoint";
    case BRUSH_LIGHT_POINT:
        return "Place Lightpoint";
    default:
        return "";
    }
}

CTerrainBrush::CTerrainBrush(
    CTerrain* terrain, int32_t width, int32_t height, int32_t type, float brushStrength)
    : strength(brushStrength), m_terrain(terrain), m_width(width), m_height(height), m_type(type)
{
    m_terrain->addRef();
    samples.fill(-1);
    recomputeSteps();
}

CTerrainBrush::~CTerrainBrush() { m_terrain->release(); }

void CTerrainBrush::setPosition(const CVector3& at)
{
    m_position = {std::clamp(at.x, 0.0f, MAP_LIMIT), at.y, std::clamp(at.z, 0.0f, MAP_LIMIT)};
    updateFootprint();
}

void CTerrainBrush::recomputeSteps()
{
    // Only the cursor mesh would read these; a size of 1 gives an infinite step.
    m_columnStep = m_width == 0 ? -1.0f : 1.0f / float(m_width - 1);
    m_rowStep = m_height == 0 ? -1.0f : 1.0f / float(m_height - 1);
}

void CTerrainBrush::updateFootprint()
{
    const int x = static_cast<int>(m_position.x);
    const int z = static_cast<int>(m_position.z);
    x0 = x - (m_width >> 1);
    x1 = x + (m_width >> 1);
    z0 = z - (m_height >> 1);
    z1 = z + (m_height >> 1);
    samples.fill(-1);
    int count = 0;
    forEachCell(
        [&](int cx, int cz, int n)
        {
            const int32_t index = m_terrain->clusterIndexAt(float(cx), float(cz));
            CCluster* cluster =
                CTerrain::isOutside(float(cx), float(cz)) ? nullptr : m_terrain->getCluster(index);
            samples[size_t(n)] =
                cluster == nullptr ? -1 : cluster->vertexIndexAt(float(cx), float(cz));
            count = n + 1;
        });
    // Indices are compared as plain numbers, also across clusters.
    for (int i = 0; i < count; ++i)
    {
        for (int j = i + 1; j < count && samples[size_t(i)] != -1; ++j)
        {
            if (samples[size_t(j)] == samples[size_t(i)])
            {
                samples[size_t(j)] = -1;
            }
        }
    }
}

void CTerrainBrush::getStatusText(char*, size_t) const {}

void CTerrainBrush::beginEdit(int xlo, int zlo, int xhi, int zhi)
{
    m_before.take(*m_terrain, xlo, zlo, xhi, zhi);
}

void CTerrainBrush::setHeight(int x, int z, float h) const
{
    m_terrain->setHeightAt(float(x), float(z), h);
}

void CTerrainBrush::finishEdit()
{
    m_terrain->refreshRect(m_before.x0, m_before.z0, m_before.x1, m_before.z1);
    gTerrainUndo.recordChanges(*m_terrain, m_before);
}

void CTerrainBrush::apply(int raise)
{
    beginFootprintEdit();
    forEachCell(
        [&](int x, int z, int n)
        {
            if (samples[size_t(n)] == -1)
            {
                return;
            }
            const float h = m_terrain->heightAt(float(x), float(z));
            setHeight(x, z, raise != 0 ? h + strength : std::max(h - strength, 0.0f));
        });
    finishEdit();
}

void CTerrainBrush::applyWhileHeld()
{
    if ((gMouseButtons & MOUSE_BUTTON_LEFT) != 0)
    {
        apply(1);
    }
    else if ((gMouseButtons & MOUSE_BUTTON_RIGHT) != 0)
    {
        apply(0);
    }
}

void CTerrainBrush::resizeWidth(int grow)
{
    m_width = grow != 0 ? (m_width + 4 > 24 ? 32 : m_width + 4) : std::max(m_width - 4, 0);
    recomputeSteps();
    updateFootprint();
}

void CTerrainBrush::resizeHeight(int grow)
{
    m_height = grow != 0 ? (m_height + 4 > 24 ? 32 : m_height + 4) : std::max(m_height - 4, 0);
    recomputeSteps();
    updateFootprint();
}

void CTerrainBrush::resize(int grow)
{
    resizeWidth(grow);
    resizeHeight(grow);
}

void CTerrainBrush::frame(const CVector3& at)
{
    // Lowering strokes (right button) get their own group too, so one undo never takes back a
    // raise and a lower together.
    constexpr uint32_t STROKE = MOUSE_BUTTON_LEFT | MOUSE_BUTTON_RIGHT;
    const bool held = (gMouseButtons & STROKE) != 0;
    const bool heldBefore = (gMouseButtonsLastFrame & STROKE) != 0;
    if (held && !heldBefore)
    {
        gTerrainUndo.beginGroup();
    }
    if (!held && heldBefore)
    {
        gTerrainUndo.endGroup();
    }
    // The footprint is taken at the position before the input, so the first frame's apply works
    // where the brush is.
    setPosition(at);
    if (gSelectedObject != nullptr) // the carried object goes with the brush, on the ground
    {
        gSelectedObject->setPosition(m_position);
        placeOnGround(gSelectedObject, m_terrain);
    }
    handleInput();
    gMouseButtonsLatched = 0;
    gMouseButtonsLastFrame = gMouseButtons;
}
