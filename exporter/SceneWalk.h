#pragma once

#include "exporter/ExportTypes.h"
#include "exporter/host/SaaTypes.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// A scene that the mesh file cannot hold: it is skipped with this message.
struct CSceneRefused : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The mesh's vertices by grid cell, so a new control vertex is compared only with its neighbours
// instead of every vertex before it; the cells are ten times the matching tolerance. The cells
// sit in one open-addressed table, each heading a chain of its vertices threaded through one
// array, so an add allocates nothing of its own.
class CVertexIndex
{
  public:
    // The first vertex (in index order) matching the position, and the normal unless matchNormal
    // is off; -1 for none.
    int find(const ExportedObject& record,
             const float position[3],
             const float normal[3],
             bool matchNormal) const;
    // Files the vertex under its position's cell; a vertex already filed keeps its first place.
    void add(const float position[3], int index);

  private:
    struct Cell
    {
        int64_t x, y, z;
        bool operator==(const Cell&) const = default;
    };
    static bool cellOf(const float position[3], Cell& cell);
    static size_t hashOf(const Cell& c);
    // The slot holding the cell, or the empty slot where it would go.
    size_t slotOf(const Cell& cell) const;
    void grow();

    static constexpr int NOT_ADDED = -2; // in m_next: a vertex never filed

    std::vector<Cell> m_cells;
    std::vector<int> m_heads; // per slot: the cell's latest vertex, -1 for an empty slot
    std::vector<int> m_next;  // per vertex: the one added before it in its cell, -1 at the end
    size_t m_used = 0;        // slots holding a cell
};

int addVertex(const SAA_DVector& position,
              const SAA_DVector& normal,
              ExportedObject& record,
              CVertexIndex& index);
// The distinct roots of the models, in order of first appearance.
std::vector<SAA_Elem> findRoots(const SAA_Elem& scene, const std::vector<SAA_Elem>& models);
// Exports a model and its subtree in depth-first preorder under the record parent; lastChild
// keeps each record's last child so far, for linking the next one.
void exportModel(const SAA_Elem& scene,
                 const SAA_Elem& model,
                 int parent,
                 std::vector<int>& lastChild);
void exportMesh(const SAA_Elem& scene, const SAA_Elem& model, int recordIndex);
// Whether the record is a level-of-detail holder, which the LOD split gives a copy of itself.
bool isLodHolder(const std::string& name);
void splitLodHolders();
void collapseHierarchy();
void sortObjects();
// Throws CSceneRefused when a count of the table does not fit the mesh file.
void checkMeshLimits();
