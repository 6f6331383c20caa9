#pragma once

#include "editor/tools/CTool2D.h"

#include <cstdint>
#include <string>
#include <vector>

// Raises the ground under the brush by 0.01 a frame at full strength (left button) or lowers it
// (right button), never below 0.
class CPaintTool : public CBrushKindTool2D
{
  public:
    CPaintTool(CTerrain* terrain, int zoom);
    void apply() override;

  private:
    float m_strength = 0.01f; // world units a frame at full pattern strength
};

constexpr int VALUE_WINDOW = 2001;   // the template of the "Height" value window
constexpr int VALUE_EDIT = 1007;     // its edit field, the target height as decimal text
constexpr int VALUE_RAMP = 1008;     // its height ramp
constexpr int VALUE_RAMP_ROWS = 360; // the ramp's height in pixels, one colour a row

// Sets the ground under the brush to the height in its value field (left button), or picks the
// value from the ground near the cursor (right button). A full-strength cell gets v x 255/256.
// Its "Height" window shows the map's colour ramp from the upper colour bound at the top to the
// lower one at the bottom: a press or a drag in the ramp picks the height shown there. The value
// field starts empty (height 0) with every new tool.
class CConstantElevationTool : public CPaintTool
{
  public:
    CConstantElevationTool(CTerrain* terrain, int zoom);
    ~CConstantElevationTool() override;
    void apply() override;

    void setValue(int value);
    void setValueText(const std::string& text);
    // What the value field holds, as typed.
    std::string valueText() const;
    // Draws the ramp again for the map's colour bounds (after "Change Bounds").
    void repaintValueWindow();
    // The colours of the ramp's rows, top first, and the height a row picks, for the bounds.
    static std::vector<uint32_t> rampColours(int upper, int lower, int rows);
    static int rampValue(int row, int upper, int lower, int rows);

  protected:
    void showOwnWindow(bool shown) override;
    bool ownWindowEvent(const WindowEvent& event) override;

  private:
    void openValueWindow();

    std::string m_valueText; // decimal text, kept here while the window is hidden
};

// Smooths the ground under the brush while it is dragged with the left button.
class CSmudgeTool : public CBrushKindTool2D
{
  public:
    CSmudgeTool(CTerrain* terrain, int zoom);
    void apply() override;

  private:
    int m_wasDown = 0;
    float m_lastX = 0.0f;
    float m_lastZ = 0.0f;
};
