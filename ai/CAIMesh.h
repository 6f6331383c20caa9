#pragma once

#include "ai/AIMeshFile.h"
#include "ai/DebugOverlay.h"
#include "core/CObjectHeader.h"
#include "terrain/CTerrain.h"

#include <array>
#include <cstdint>
#include <vector>

class CCameraView;
class CPathFollower;

// The loaded navigation mesh of the current map: its points and nodes, an index from terrain cells
// to the nodes whose centres lie there, and the node-under-a-point queries every moving object
// asks at each update.
class CAIMesh : public CObjectHeader
{
  public:
    static constexpr int SEARCH_QUEUE_SIZE = 100;    // nodes one hint search may queue in all
    static constexpr int CELL_COUNT = OUTSIDE_INDEX; // the terrain's cells; the count is off it

    // Reads the named file; a file that cannot be read leaves an empty mesh (its message shown).
    explicit CAIMesh(const char* fileName);
    // Takes its overlay item out of gDebugOverlays.
    ~CAIMesh() override;

    bool readFile(const char* name);
    void buildCellIndex();

    // The mission names its AI mesh in a block of its own, never among its objects.
    bool isHeaderType(const char* blockName) const override;

    // The node whose triangle holds (x, z) among the nodes of the point's cell, or -1.
    int32_t findNodeByCell(float x, float z) const;
    // The same answer, searched breadth-first outward from the hint node; a hint below 0 (or not
    // a node) goes straight to the cell search, as does a search that would queue too many nodes.
    int32_t findNodeFromHint(int32_t hint, float x, float z);
    // In the x-z plane, with the node's first three corners; a point on an edge is inside.
    bool pointInNode(int32_t node, float x, float z) const;

    // Plans a path from the start node to the goal node into the follower's portals, at most 200
    // expansions a call: 1 while the search goes on (call again), 0 once it is written. Nodes that
    // are not in the mesh, a start that is the goal and a goal that cannot be reached give no
    // path; a pool that runs out gives the path toward the most promising node.
    int searchPath(CPathFollower& follower, int32_t start, int32_t goal);
    // Plans a way from the start node to a node at least 120 units from the threat node (60
    // from a node marked for near escapes), keeping to the road once on one; one call of at most
    // 200 expansions, 1 when it has not finished (it starts again next call), else 0.
    int searchEscape(CPathFollower& follower, int32_t start, int32_t threat);

    // While the display switch is on: the node under the viewed object in green, its neighbours
    // in blue (no surface across the edge) or red.
    void draw(const CMatrix43& objectToWorld, CView* view) override;
    // One node as a filled polygon 0.3 above its corners, in ARGB from the four bytes.
    void drawNode(int32_t node, CCameraView& view, int alpha, int red, int green, int blue) const;

    // Marks the mesh dead: lists that meet it drop it.
    void retire() { setAlive(false); }

    // The terrain cell of (x, z) by gTerrain's own lookup (the grid of a terrain based at (0, 0)
    // without one), CELL_COUNT outside the terrain.
    static int cellIndexAt(float x, float z);

    std::vector<CVector3> points;
    std::vector<AIMeshNode> nodes;
    bool isRead = false;      // the file read whole
    int32_t visitCounter = 1; // stamp of the hint searches, one more per search
    // Made visible with the mesh and pushed on gDebugOverlays, when the list exists.
    CRef<DebugOverlayItem> overlay = makeOverlayItem();

  private:
    static CRef<DebugOverlayItem> makeOverlayItem();

    struct CellRange
    {
        uint16_t first = 0; // inclusive
        uint16_t last = 0;  // inclusive
        bool used = false;
    };

    std::array<int32_t, SEARCH_QUEUE_SIZE> m_queue{};
    std::array<CellRange, CELL_COUNT> m_cells{};
};

extern CAIMesh* gAIMesh;         // the loaded mesh, or null
extern bool gShowAIMesh;         // the editor's AI-mesh display switch
extern int32_t gAIMeshDebugNode; // the node the display found last; -1 after a mesh is made

// Replaces gAIMesh with a mesh read from the file, appended to the current draw list (gDrawList);
// false, the mesh left empty and the reason shown, when the file did not read.
bool loadAIMesh(const char* fileName);
// Marks gAIMesh dead, so the draw list it joined drops it, releases it and clears it.
void unloadAIMesh();
