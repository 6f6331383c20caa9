/*
 * Implements the brushes that change terrain heights, with the dialogs for their parameters. Input
 * leads from handleInput to apply, which opens an edit, writes through setHeight and closes it
 * with finishEdit; the elevator leaves that work to the base apply. The inherited strength means
 * different things: the bell's peak change, the smoother's fraction of the way to the mean, and
 * for the elevator a slot that holds its speed during a step. Fixed height takes its input
 * handling from the elevator.
 */
#include "editor/tools/CHeightBrushes.h"

#include "editor/CDialogObject.h"
#include "editor/EditorGlobals.h"
#include "editor/tools/CTerrainUndo.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// Appends within the buffer's total size, cutting the text if needed: 10 characters in a buffer of
// 16 leave room for 5 more and the terminator. The check keeps size - used from wrapping to a huge
// unsigned value when the buffer is already full.
void appendText(char* buffer, size_t size, const char* text)
{
    const size_t used = std::strlen(buffer);
    if (used < size)
    {
        std::snprintf(buffer + used, size - used, "%s", text);
    }
}

bool pressed(uint32_t bit) { return (gMouseButtonsLatched & bit) != 0; }

class CElevatorBrushDialog : public CDialogObject
{
  public:
    explicit CElevatorBrushDialog(float* speed) : m_speed(speed) {}
    int templateId() const override { return 127; }
    void describe(DialogDescription& dialog) override
    {
        dialog.title = "Brush Attributes";
        DialogField& edit = dialog.addEdit(1007, "Elevator Speed", "");
        exchangeDlgFloat(edit, nullptr, m_speed, nullptr, nullptr);
        edit.validator = [this](DialogField& field)
        {
            static const float MINIMUM = 0.0f;
            return exchangeDlgFloat(field, "Elevator Speed", m_speed, &MINIMUM, nullptr) != 0;
        };
    }
    // Nothing is stored here: a new speed can reach the brush only through the exchange calls,
    // which are handed the pointer to it.
    void accept(DialogDescription&) override {}

  private:
    float* m_speed;
};

class CFixedHeightBrushDialog : public CDialogObject
{
  public:
    explicit CFixedHeightBrushDialog(CFixedHeightBrush* brush) : m_brush(brush) {}
    int templateId() const override { return 133; }
    void describe(DialogDescription& dialog) override
    {
        dialog.title = "Fixed Height Brush";
        DialogField& height = dialog.addEdit(1291, "Fixed Height:", "");
        exchangeDlgFloat(height, nullptr, &m_brush->elevation, nullptr, nullptr);
        height.validator = [this](DialogField& field)
        {
            static const float MINIMUM = 0.0f;
            static const float MAXIMUM = 500.0f;
            return exchangeDlgFloat(field, "Fixed Height", &m_brush->elevation, &MINIMUM,
                                    &MAXIMUM) != 0;
        };
        DialogField& width = dialog.addEdit(1007, "Brush Dimensions:", "");
        exchangeDlgByte(width, nullptr, &m_brush->squareWidth);
        width.validator = [this](DialogField& field)
        { return exchangeDlgByte(field, "Brush Dimension", &m_brush->squareWidth) != 0; };
    }
    void accept(DialogDescription&) override {}

  private:
    CFixedHeightBrush* m_brush;
};

} // namespace

CElevatorBrush::CElevatorBrush(CTerrain* terrain) : CElevatorBrush(terrain, BRUSH_ELEVATION) {}

// The type also picks the footprint: 2 by 2 for the plain elevator, 4 by 4 for a derived brush
// that passes another type.
CElevatorBrush::CElevatorBrush(CTerrain* terrain, int32_t type)
    : CTerrainBrush(
          terrain, type == BRUSH_ELEVATION ? 2 : 4, type == BRUSH_ELEVATION ? 2 : 4, type, 1.0f)
{
}

void CElevatorBrush::showParameters()
{
    CElevatorBrushDialog dialog(&speed);
    dialog.runModal();
}

void CElevatorBrush::getStatusText(char* buffer, size_t size) const
{
    char text[64];
    std::snprintf(text, sizeof text, "Speed: %f", double(speed));
    appendText(buffer, size, text);
}

void CElevatorBrush::handleInput() { applyWhileHeld(); }

// Lends speed to the base step as its strength and restores the old value afterwards, so strength
// is unchanged between steps.
void CElevatorBrush::apply(int raise)
{
    const float saved = strength;
    strength = speed;
    CTerrainBrush::apply(raise);
    strength = saved;
}

CGaussianBrush::CGaussianBrush(CTerrain* terrain)
    : CTerrainBrush(terrain, 4, 4, BRUSH_GAUSSIAN, 0.1f)
{
    buildWeights();
}

// Fills one weight for each second unit of the footprint, up to 32 each way. For an even width the
// columns run from -1.5 to 1.5 whatever the size, so a larger brush stretches the same bell. At
// width 4 the step is 1.5 and dx is -1.5, 0, 1.5; with sigma -1 the centre weighs 1 and a corner
// exp(-2.25), about 0.105. Sigma is squared, so its sign has no effect, but a change to it needs a
// new call here.
void CGaussianBrush::buildWeights()
{
    const int32_t w = width();
    const int32_t h = height();
    const float stepX = w == 0 ? 0.0f : 6.0f / float(w);
    const float stepZ = h == 0 ? 0.0f : 6.0f / float(h);
    const float k = -1.0f / (2.0f * sigma * sigma);
    for (int j = 0; j <= (h >> 1) && j < 32; ++j)
    {
        const float dz = -0.5f * stepZ * float(h >> 1) + float(j) * stepZ;
        for (int i = 0; i <= (w >> 1) && i < 32; ++i)
        {
            const float dx = -0.5f * stepX * float(w >> 1) + float(i) * stepX;
            m_weights[j][i] = std::exp(k * (dx * dx + dz * dz));
        }
    }
}

// Either button strokes the bell, like the elevator.
void CGaussianBrush::handleInput() { applyWhileHeld(); }

// A raise is cut to hundredths and held at the terrain's highest height rather than wrapping to
// the ground, which would leave a spike down.
void CGaussianBrush::apply(int raise)
{
    // Rounding down to even lines the cells up with the weight table's steps of 2: with x0 at 7
    // the base is 6, and x = 10 reads column 2. The later cap at 31 keeps the index inside the
    // table.
    const int columnBase = x0 & ~1;
    const int rowBase = z0 & ~1;
    beginFootprintEdit();
    forEachCell(
        [&](int x, int z, int n)
        {
            if (samples[size_t(n)] == -1)
            {
                return;
            }
            const float w =
                weight(std::min((x - columnBase) / 2, 31), std::min((z - rowBase) / 2, 31));
            // Raising 10.0 at strength 0.1 and weight 1 gives 1010 hundredths, written as 10.105,
            // which a cut to hundredths turns into 10.10. A lower skips this rounding and stops at
            // 0.
            const float h = m_terrain->heightAt(float(x), float(z));
            // Half a hundredth up, so the terrain's own cut to hundredths keeps this one.
            const float next =
                raise != 0 ? float((std::trunc((double(h) + strength * w) * 100.0) + 0.5) * 0.01)
                           : std::max(h - strength * w, 0.0f);
            setHeight(x, z, next);
        });
    finishEdit();
}

void CGaussianBrush::resize(int grow)
{
    // The base must change the size first, since the weights are computed from the new width and
    // height.
    CTerrainBrush::resize(grow);
    buildWeights();
}

CSmoothBrush::CSmoothBrush(CTerrain* terrain) : CTerrainBrush(terrain, 4, 4, BRUSH_SMOOTH, 0.1f) {}

namespace
{

constexpr int FACTOR_TEXT = 1007; // the smooth factor's text
constexpr int FACTOR_SPIN = 1193; // its spin arrows

std::string shown(float factor)
{
    char text[32];
    std::snprintf(text, sizeof text, "%3.1f", double(factor));
    return text;
}

} // namespace

// The smooth factor's dialog: the factor beside its spin arrows, each click a tenth up or down
// and stored at once, kept within 0.1 .. 1; a typed factor is kept within the same bounds.
void CSmoothBrush::showParameters()
{
    class CSmoothBrushDialog : public CDialogObject
    {
      public:
        explicit CSmoothBrushDialog(float* factor) : m_factor(factor) {}
        int templateId() const override { return 134; }
        void describe(DialogDescription& dialog) override
        {
            dialog.title = "Smooth Brush";
            dialog.addEdit(FACTOR_TEXT, "Smooth Factor", shown(*m_factor)).arrowId = FACTOR_SPIN;
            // Each step snaps to a tenth: 0.34 with one step up becomes 0.44 and is stored as 0.4.
            // The factor changes before the dialog is accepted, so cancelling does not bring the
            // old one back.
            dialog.arrow = [factor = m_factor](DialogDescription& d, int arrowId, int step)
            {
                if (arrowId != FACTOR_SPIN)
                {
                    return;
                }
                *factor = std::clamp(std::round((*factor + 0.1f * float(step)) * 10.0f) / 10.0f,
                                     0.1f, 1.0f);
                d.field(FACTOR_TEXT)->text = shown(*factor);
            };
        }
        void accept(DialogDescription& dialog) override
        {
            // Text that does not start with a number leaves the factor alone. sscanf also reads
            // "nan" and "inf", and the finite check is needed because clamp would let a NaN
            // through.
            float value = *m_factor;
            if (std::sscanf(dialog.text(FACTOR_TEXT, 31).c_str(), "%f", &value) == 1 &&
                std::isfinite(value))
            {
                *m_factor = std::clamp(value, 0.1f, 1.0f);
            }
        }

      private:
        float* m_factor;
    };
    CSmoothBrushDialog dialog(&strength);
    dialog.runModal();
}

void CSmoothBrush::handleInput()
{
    if (pressed(MOUSE_BUTTON_LEFT))
    {
        apply(1);
    }
    else if (pressed(MOUSE_BUTTON_RIGHT))
    {
        apply(0);
    }
    // Tested apart from the buttons, so one call can smooth and then resize; the smoothing still
    // uses the old footprint.
    if (pressed(MOUSE_KEY_PLUS))
    {
        resize(1);
    }
    else if (pressed(MOUSE_KEY_MINUS))
    {
        resize(0);
    }
}

void CSmoothBrush::apply(int)
{
    double sum = 0.0;
    int count = 0;
    forEachCell(
        [&](int x, int z, int)
        {
            sum += m_terrain->heightAt(float(x), float(z));
            ++count;
        });
    // Leaves before an edit is begun, and keeps the mean from dividing by zero.
    if (count == 0)
    {
        return;
    }
    const float mean = float(sum / count);
    beginFootprintEdit();
    forEachCell(
        [&](int x, int z, int)
        {
            const float h = m_terrain->heightAt(float(x), float(z));
            setHeight(x, z, h + (mean - h) * strength);
        });
    finishEdit();
}

CFixedHeightBrush::CFixedHeightBrush(CTerrain* terrain)
    : CElevatorBrush(terrain, BRUSH_FIXED_HEIGHT)
{
}

void CFixedHeightBrush::showParameters()
{
    CFixedHeightBrushDialog dialog(this);
    dialog.runModal();
}

void CFixedHeightBrush::getStatusText(char* buffer, size_t size) const
{
    char text[64];
    std::snprintf(text, sizeof text, "Elevation: %f, Width: %d", double(elevation), squareWidth);
    appendText(buffer, size, text);
}

void CFixedHeightBrush::apply(int)
{
    // The half side is 8 times the width: width 2 gives 16, so away from the borders samples lie
    // at -16, -8, 0, 8 and 16 from the centre. Width 0, the starting value, still levels the
    // single sample at the centre.
    const int r = static_cast<int>(float(squareWidth) * 16.0f) / 2;
    const int cx = (x0 + x1) / 2;
    const int cz = (z0 + z1) / 2;
    const int zlo = std::max(cz - r, 0);
    const int zhi = std::min(cz + r, 4096);
    const int xlo = std::max(cx - r, 0);
    const int xhi = std::min(cx + r, 4096);
    // Clamped again here because elevation is a public field that can be set without the dialog's
    // check.
    const float h = std::clamp(elevation, 0.0f, 500.0f);
    beginEdit(xlo, zlo, xhi, zhi);
    for (int z = zlo; z <= zhi; z += 8)
    {
        for (int x = xlo; x <= xhi; x += 8)
        {
            setHeight(x, z, h);
        }
    }
    finishEdit();
}
