#include "editor/tools/CTextureBrush.h"

#include "display/CMaterial.h"
#include "editor/EditorGlobals.h"
#include "editor/tools/BrushKeys.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"

#include <cstdio>
#include <cstring>

CTextureBrush::CTextureBrush(CTerrain* terrain)
    : CTerrainBrush(terrain, 4, 4, BRUSH_TEXTURE, 0.0f),
      m_material(CRef<CMaterial>::adopt(new CMaterial()))
{
}

void CTextureBrush::getStatusText(char* buffer, size_t size) const
{
    const std::string name = m_material.get() != nullptr
                                 ? m_terrain->zones->textureNameOf(m_material.get())
                                 : std::string();
    const size_t used = std::strlen(buffer);
    if (used < size)
    {
        std::snprintf(buffer + used, size - used, "%s, Single Cell%s",
                      name.empty() ? "(none)" : name.c_str(),
                      autoFlipping ? ", Auto-Flipping" : "");
    }
}

void CTextureBrush::handleInput()
{
    const CVector3& at = position();
    const bool left = (gMouseButtons & MOUSE_BUTTON_LEFT) != 0;
    const bool rightPressed = (gMouseButtonsLatched & MOUSE_BUTTON_RIGHT) != 0;
    if (left)
    {
        const CCluster* cluster = m_terrain->getCluster(m_terrain->clusterIndexAt(at.x, at.z));
        if (!m_leftLatch || cluster->getQuadrantZone(at.x, at.z) != m_material.get())
        {
            apply(1);
        }
    }
    else if (rightPressed)
    {
        apply(0);
    }
    if ((gMouseButtonsLatched & MOUSE_KEY_PLUS) != 0)
    {
        resize(1);
    }
    else if ((gMouseButtonsLatched & MOUSE_KEY_MINUS) != 0)
    {
        resize(0);
    }
    m_leftLatch = left;
}

void CTextureBrush::apply(int place)
{
    const CVector3& at = position();
    CCluster* cluster = m_terrain->getCluster(m_terrain->clusterIndexAt(at.x, at.z));
    if (place != 0)
    {
        if (cluster->getQuadrantZone(at.x, at.z) != m_material.get())
        {
            paintQuadrant(at.x, at.z);
        }
        else
        {
            cluster->cycleQuadrantRotation(at.x, at.z);
        }
    }
    else if (shiftDown())
    {
        cluster->cycleQuadrantRotation(at.x, at.z);
    }
    else if (controlDown())
    {
        cluster->clearQuadrantZone(at.x, at.z);
    }
    else
    {
        cluster->cycleQuadrantFlip(at.x, at.z);
    }
}

void CTextureBrush::paintQuadrant(float x, float z)
{
    m_terrain->getCluster(m_terrain->clusterIndexAt(x, z))->setQuadrantZone(x, z, m_material.get());
    autoFlip(x, z);
}

void CTextureBrush::autoFlip(float x, float z)
{
    if (!autoFlipping)
    {
        return;
    }
    CCluster* cluster = m_terrain->getCluster(m_terrain->clusterIndexAt(x, z));
    if (m_flipCounter >= 4)
    {
        cluster->cycleQuadrantFlip(x, z);
        m_flipCounter = 0;
        return;
    }
    for (int i = 0; i < m_flipCounter; ++i)
    {
        cluster->cycleQuadrantRotation(x, z);
    }
    ++m_flipCounter;
}
