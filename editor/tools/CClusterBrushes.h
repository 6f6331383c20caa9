#pragma once

#include "editor/tools/CTerrainBrush.h"

struct ClusterClipboard;

// Marks the cluster under the brush as selected (apply 1) or not (apply 0). No input of the 3D
// view applies it: the 2D map's tools select clusters.
class CSelectAreaBrush : public CTerrainBrush
{
  public:
    explicit CSelectAreaBrush(CTerrain* terrain);
    void apply(int select) override;
};

// Pastes the cluster clipboard with its first cluster at the cluster under the brush. No input of
// the 3D view applies it: a paste changes heights that undo cannot take back.
class CPasteBrush : public CTerrainBrush
{
  public:
    explicit CPasteBrush(CTerrain* terrain);
    void apply(int) override;
    // The base cursor mesh, and the clipboard's paste marked on the terrain at the cluster
    // under the brush.
    void buildCursorMesh(int& indexCount, int& vertexCount) override;
    void setClipboard(const ClusterClipboard* clipboard) { m_clipboard = clipboard; }

  private:
    const ClusterClipboard* m_clipboard = nullptr; // borrowed from gClusterClipboard
};
