#pragma once

#include "core/CMatrix43.h"
#include "core/CRefCounted.h"
#include "core/CVector3.h"
#include "editor/tools/CTerrainUndo.h"

#include <array>
#include <cstdint>
#include <vector>

class CHierarchyNode;
class CObjectHeader;
class CTerrain;

// Brush kinds; there is no kind 8.
enum BrushKind : int32_t
{
    BRUSH_ELEVATION = 0,
    BRUSH_GAUSSIAN = 1,
    BRUSH_SMOOTH = 2,
    BRUSH_TEXTURE = 3,
    BRUSH_FIXED_HEIGHT = 4,
    BRUSH_SELECT = 5,
    BRUSH_SELECT_AREA = 6,
    BRUSH_PASTE = 7,
    BRUSH_PATH_POINT = 9,
    BRUSH_POINT_SELECT = 10,
    BRUSH_LIGHT_POINT = 11,
    BRUSH_GRID_FLIP = 12
};

// The status-line name of a brush kind, empty for a kind without one.
const char* brushKindName(int32_t kind);

// The 3D cursor that edits the terrain under its footprint while the mouse buttons are used. It
// is drawn as the model "brush.six" (none when the file is missing): the current brush's model
// sits in the world's draw and update lists and holds the brush's position, so whatever moves
// the model (the 2D camera tool) moves the brush. Its footprint is a square of world units around
// its position, visited on the even grid; the sample list holds, per visited cell, the index of the
// height sample inside its cluster, -1 where an earlier cell already holds that index, so an apply
// changes a sample at most once.
class CTerrainBrush
{
  public:
    static constexpr int MAX_CELLS = 1024;
    static constexpr int MAX_CURSOR_INDICES = 6 * MAX_CELLS;
    static constexpr float MAP_LIMIT = 4063.0f;

    CTerrainBrush(CTerrain* terrain, int32_t width, int32_t height, int32_t type, float strength);
    virtual ~CTerrainBrush();
    CTerrainBrush(const CTerrainBrush&) = delete;
    CTerrainBrush& operator=(const CTerrainBrush&) = delete;

    // Kept within 0 .. 4063 in x and z; the footprint follows.
    void setPosition(const CVector3& at);
    CVector3 position() const;
    // The brush's model, the object the current brush puts into the world's lists.
    CObjectHeader* model() const;

    void updateFootprint();
    virtual void showParameters() {}
    // Appends the brush's own status text (nothing by default).
    virtual void getStatusText(char* buffer, size_t size) const;
    virtual void handleInput() {}
    // Raises (non-zero) or lowers every footprint sample by the strength, never below 0.
    virtual void apply(int raise);
    virtual void resize(int grow);
    void resizeWidth(int grow);
    void resizeHeight(int grow);
    // The cursor mesh over the footprint: one vertex per cell, on the ground, numbered row by
    // row, its texture coordinates its column and row times the column and row steps; each cell
    // in neither the last row nor the last column adds two triangles, six indices written from
    // indexCount on (which grows by 6 for each). vertexCount receives the number of vertices.
    virtual void buildCursorMesh(int& indexCount, int& vertexCount);
    const std::vector<uint16_t>& cursorIndices() const { return m_cursorIndices; }
    const std::vector<CVector3>& cursorVertices() const { return m_cursorVertices; }
    const std::vector<std::array<float, 2>>& cursorTexCoords() const { return m_cursorTexCoords; }

    // One frame: a stroke starts when a button goes down and ends when both are up; its undo group
    // opens with its first height change (none for a stroke that changes no height), the
    // brush's input runs on the footprint where the brush stands, then the brush moves (see
    // moveCursor) and its footprint follows. eye is the camera's own frame (its rows right, up,
    // forward); chaseDistance the orbit camera's distance, which scales the mouse's steering.
    void frame(const CMatrix43& eye, float chaseDistance);
    // The same step at a given position without moving: the brush is put there first.
    void frame(const CVector3& at);
    // Moves the brush once: keypad 4 and 6 sideways and 8 and 2 ahead and back (1 unit, 10 with
    // Ctrl), keypad 9 and 3 raise and lower gCursorHeight (0.25, 2.5 with Ctrl; within -1000 ..
    // 1000), and the pointer's offset from the window's centre glides it unless Caps Lock has
    // turned the steering off. The brush stands on the ground while gSnapToGround is set, else at
    // gCursorHeight; the carried object goes with it.
    void moveCursor(const CMatrix43& eye, float chaseDistance);

    int32_t type() const { return m_type; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    float strength = 0.0f;
    int32_t x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    std::array<int32_t, MAX_CELLS> samples{};

  protected:
    // Calls visit(x, z, n) for every footprint cell, n counting from 0.
    template <typename Visit> void forEachCell(Visit visit) const
    {
        int n = 0;
        for (int z = z0 & ~1; z <= (z1 & ~1); z += 2)
        {
            for (int x = x0 & ~1; x <= (x1 & ~1); x += 2)
            {
                visit(x, z, n++);
            }
        }
    }
    // Raises every frame the left button is held, else lowers while the right one is.
    void applyWhileHeld();
    // An edit of the world rectangle starts: the samples it and its refresh can reach are kept.
    void beginEdit(int xlo, int zlo, int xhi, int zhi);
    void beginFootprintEdit() { beginEdit(x0 & ~1, z0 & ~1, x1 & ~1, z1 & ~1); }
    // Sets the sample within the terrain's range; call between beginEdit and finishEdit.
    void setHeight(int x, int z, float h) const;
    // Refreshes the edited rectangle and records for undo the old value of every grid sample the
    // edit or the refresh's seam stitching changed: a point shared by two clusters has a sample
    // in each, and a world position reaches only one of them.
    void finishEdit();
    void recomputeSteps();
    // The frame's step; moves says whether the brush then moves by the keys and the pointer.
    void step(bool moves);

    CTerrain* m_terrain; // counted
    CRef<CHierarchyNode> m_model;
    // The camera of the frame being run, for the kinds that move a second time in their input.
    CMatrix43 m_eye;
    float m_chaseDistance = 20.0f;
    int32_t m_width;
    int32_t m_height;
    int32_t m_type;
    float m_columnStep = 0.0f;
    float m_rowStep = 0.0f;
    CTerrainGridSnapshot m_before; // the samples before the current edit
    std::vector<uint16_t> m_cursorIndices;
    std::vector<CVector3> m_cursorVertices;
    std::vector<std::array<float, 2>> m_cursorTexCoords; // u, v per vertex
};

// Mouse bits of the last brush frame, to see the presses and releases between frames.
extern uint32_t gMouseButtonsLastFrame;
// 1 while Caps Lock has turned the mouse's steering of the brush off.
extern int32_t gMouseSteeringOff;
