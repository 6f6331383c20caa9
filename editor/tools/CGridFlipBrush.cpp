/*
 * Turns the left button's held state into changes of the terrain's quadrant bits, keeping the
 * previous state to tell a press from a drag.
 */
#include "editor/tools/CGridFlipBrush.h"

#include "editor/EditorGlobals.h"
#include "platform/CPlatform.h"
#include "terrain/CTerrain.h"

CGridFlipBrush::CGridFlipBrush(CTerrain* terrain)
    : CTerrainBrush(terrain, 4, 4, BRUSH_GRID_FLIP, 0.0f)
{
}

void CGridFlipBrush::showParameters()
{
    showMessageBox("The grid flip brush has no adjustable parameters.", "", MessageButtons::OK);
}

void CGridFlipBrush::handleInput()
{
    const bool held = (gMouseButtons & MOUSE_BUTTON_LEFT) != 0;
    const CVector3& at = position();
    if (held)
    {
        // Chosen once per press: choosing again while held would flip a resting quadrant back and
        // forth.
        if (!m_pressed)
        {
            m_painted = !m_terrain->getQuadrantBit(at.x, at.z);
        }
        m_terrain->setQuadrantBit(at.x, at.z, m_painted);
    }
    m_pressed = held;
}
