#pragma once

#include "editor/tools/CTool2D.h"

struct ClusterClipboard;

// Marks (left button) or unmarks (right button) the cluster under the cursor.
class CSelectClusterTool : public CTool2D
{
  public:
    CSelectClusterTool(CTerrain* terrain, int zoom);
    void apply() override;
};

// Marks the rectangle of clusters dragged from the press's cluster up to, not including, the
// row and the column of the cursor's cluster.
class CSelectAreaTool : public CTool2D
{
  public:
    CSelectAreaTool(CTerrain* terrain, int zoom);
    void setInput(int x, int y, int left, int right) override;
    void apply() override;

  private:
    int32_t m_anchor = 0;
    int32_t m_firstRow = 0;
    int32_t m_lastRow = 0;
    int32_t m_firstColumn = 0;
    int32_t m_lastColumn = 0;
    int32_t m_firstStep = 1;
};

// Shows where the clipboard would land (no button) and pastes it there (left button).
class CPasteClustersTool : public CTool2D
{
  public:
    CPasteClustersTool(CTerrain* terrain, int zoom);
    void setClipboard(const ClusterClipboard* clipboard) { m_clipboard = clipboard; }
    void apply() override;

  private:
    const ClusterClipboard* m_clipboard = nullptr;
    float m_lastX = -1.0f;
    float m_lastZ = -1.0f;
};

// Paints the current 2D material into quadrants (left button); a right click turns the
// quadrant's texture a quarter and, once per full turn, steps its mirroring.
class CTextureTool : public CTool2D
{
  public:
    // Both drop the current texture (gCurrentMaterial2D).
    CTextureTool(CTerrain* terrain, int zoom);
    ~CTextureTool() override;
    void apply() override;

  private:
    int m_previousRight = 0;
};
