/*
 * Paints the terrain's quadrants with one material, either the one under the brush or the whole
 * map. Each frame handleInput compares the buttons with the last frame's left button and calls
 * apply with 1 to paint or 0 for the right button's actions; apply then chooses between filling,
 * painting, turning, flipping and clearing. Single painting and filling both pass through autoFlip
 * and share its counter, so the orientation of a new quadrant depends on how many were painted
 * before it. The parameter dialog writes the fill mode and the auto-flip switch that these steps
 * read.
 */
#include "editor/tools/CTextureBrush.h"

#include "display/CMaterial.h"
#include "editor/CDialogObject.h"
#include "editor/EditorGlobals.h"
#include "editor/tools/BrushKeys.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

// The size and the strength have no influence on what is painted: apply works from the brush's
// position alone, so resizing changes the footprint but still paints one quadrant.
CTextureBrush::CTextureBrush(CTerrain* terrain)
    : CTerrainBrush(terrain, 4, 4, BRUSH_TEXTURE, 0.0f),
      m_material(CRef<CMaterial>::adopt(new CMaterial()))
{
}

namespace
{

// Indexed by fill mode, as is the button table below, so the order of both must follow the FILL_
// constants 0, 1 and 2.
constexpr const char* FILL_MODE_TEXTS[] = {", Single Cell", ", All Open Cells", ", All Cells"};
// The radio button of each fill mode, by mode.
constexpr struct
{
    int controlId;
    const char* label;
} FILL_MODE_BUTTONS[] = {{1006, "Fill Single Cell With Current Texture"},
                         {1220, "Fill All Open Cells With Current Texture"},
                         {1221, "Fill All Terrain With Current Texture"}};
constexpr int AUTO_FLIP_FIELD = 1222;
constexpr float QUADRANT = 16.0f;
// The start of the last quadrant, 255 * 16, so a fill visits 256 x 256 quadrants.
constexpr float LAST_QUADRANT = 4080.0f;

// Edits the brush through a reference, so the brush must outlive the dialog; showParameters
// ensures this by running it modally. Leaving without OK keeps a fill mode already clicked but not
// a changed check box.
class CTextureBrushDialog : public CDialogObject
{
  public:
    explicit CTextureBrushDialog(CTextureBrush& brush) : m_brush(brush) {}
    int templateId() const override { return 138; }
    // A radio button sets the fill mode as it is clicked; OK takes the check box.
    void describe(DialogDescription& dialog) override
    {
        dialog.title = "Texture Brush Parameters";
        for (int32_t mode = 0; mode < 3; ++mode)
        {
            // The mode is captured by value because the click comes after the loop variable is
            // gone.
            dialog.addRadioButton(FILL_MODE_BUTTONS[mode].controlId, FILL_MODE_BUTTONS[mode].label,
                                  m_brush.fillMode == mode,
                                  [this, mode](DialogDescription&) { m_brush.fillMode = mode; });
        }
        dialog.addCheckBox(AUTO_FLIP_FIELD, "Auto flipping", m_brush.autoFlipping);
    }
    void accept(DialogDescription& dialog) override
    {
        const DialogField* flip = dialog.field(AUTO_FLIP_FIELD);
        m_brush.autoFlipping = flip != nullptr && flip->checked;
    }

  private:
    CTextureBrush& m_brush;
};

} // namespace

void CTextureBrush::showParameters() { CTextureBrushDialog(*this).runModal(); }

// Walks the map quadrant by quadrant, and the positions step exactly on quadrant corners because
// multiples of 16 are exact in a float.
void CTextureBrush::fill(bool openOnly)
{
    // Reseeds the program's shared rand generator, so fills started in different seconds generally
    // get different patterns.
    std::srand(unsigned(std::time(nullptr)));
    for (float z = 0.0f; z <= LAST_QUADRANT; z += QUADRANT)
    {
        for (float x = 0.0f; x <= LAST_QUADRANT; x += QUADRANT)
        {
            CCluster* cluster = m_terrain->getCluster(m_terrain->clusterIndexAt(x, z));
            if (openOnly && cluster->getQuadrantZone(x, z) != nullptr)
            {
                continue;
            }
            // The masked value is 0 to 3, giving 1 to 4 rounds. Each round moves the flip counter
            // on, which is where the variation comes from; with auto-flipping off the extra rounds
            // only set the same material again.
            for (int n = (std::rand() & 3) + 1; n > 0; --n)
            {
                cluster->setQuadrantZone(x, z, m_material.get());
                autoFlip(x, z);
            }
        }
    }
}

void CTextureBrush::getStatusText(char* buffer, size_t size) const
{
    const std::string name = m_material.get() != nullptr
                                 ? m_terrain->zones->textureNameOf(m_material.get())
                                 : std::string();
    const size_t used = std::strlen(buffer);
    // Without this test a full buffer would make size - used wrap around to a huge length. Text
    // that does not fit is cut off by snprintf.
    if (used < size)
    {
        // The clamp keeps the table index valid whatever value the public fillMode holds.
        std::snprintf(buffer + used, size - used, "%s%s%s", name.empty() ? "(none)" : name.c_str(),
                      FILL_MODE_TEXTS[std::clamp(fillMode, 0, 2)],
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
        // Over a quadrant the drag has already painted, a right press turns or flips it.
        const CCluster* cluster = m_terrain->getCluster(m_terrain->clusterIndexAt(at.x, at.z));
        // The first frame of a press always applies, so clicking a quadrant that already has the
        // material turns it. While the button stays down, only a quadrant with another material or
        // none is applied to; otherwise holding still would turn the texture every frame.
        if (!m_leftLatch || cluster == nullptr ||
            cluster->getQuadrantZone(at.x, at.z) != m_material.get())
        {
            apply(1);
        }
        else if (rightPressed)
        {
            apply(0);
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
    // Stored last, because the test above needs the state of the frame before.
    m_leftLatch = left;
}

void CTextureBrush::apply(int place)
{
    // In the fill modes place is ignored, so the right button fills as well and nothing can be
    // turned, flipped or cleared by hand.
    if (fillMode != FILL_SINGLE_CELL)
    {
        fill(fillMode == FILL_OPEN_CELLS);
        return;
    }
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
    // Comes after the material is set, since it turns or flips the texture just placed.
    autoFlip(x, z);
}

// Gives successive quadrants 0, 1, 2 and 3 turns, then one flip, and starts over: the counter runs
// from 0 to 4 and the call that finds 4 flips and resets it. While auto-flipping is off the
// counter keeps its value, so the cycle resumes where it stopped.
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
