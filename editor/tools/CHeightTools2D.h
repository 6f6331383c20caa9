#pragma once

#include "editor/tools/CTool2D.h"

#include <string>

// Raises the ground under the brush by 0.01 a frame at full strength (left button) or lowers it
// (right button), never below 0.
class CPaintTool : public CBrushKindTool2D
{
  public:
    CPaintTool(CTerrainEditorView* view, int zoom);
    void apply() override;

  private:
    float m_strength = 0.01f; // world units a frame at full pattern strength
};

// Sets the ground under the brush to the height in its value field (left button), or picks the
// value from the ground near the cursor (right button). A full-strength cell gets v x 255/256.
class CConstantElevationTool : public CPaintTool
{
  public:
    CConstantElevationTool(CTerrainEditorView* view, int zoom);
    void apply() override;

    void setValue(int value);
    void setValueText(const std::string& text) { m_valueText = text; }
    const std::string& valueText() const { return m_valueText; }
    // Asks for the height in a small modal dialog; Cancel keeps the value.
    void askValue();
    void repaintValueWindow() {}

  private:
    std::string m_valueText; // decimal text; no number counts as 0
};

// Smooths the ground under the brush while it is dragged with the left button.
class CSmudgeTool : public CBrushKindTool2D
{
  public:
    CSmudgeTool(CTerrainEditorView* view, int zoom);
    void apply() override;

  private:
    int m_wasDown = 0;
    float m_lastX = 0.0f;
    float m_lastZ = 0.0f;
};
