/*
 * Turns the host's model hierarchy into the flat table gExportedObjectData, whose records refer to
 * each other by parent, child and sibling index. exportModel appends one record per model and has
 * exportMesh fill it: the mesh is read in bulk, materials are resolved per polygon, and polygons
 * are fanned into triangles whose vertices are merged through a CVertexIndex. splitLodHolders,
 * collapseHierarchy and sortObjects rework a filled table, and checkMeshLimits tests it against
 * the sizes a mesh file holds. The parent given to exportModel must already be in the table.
 * Indices survive the table's growth; references into it may not.
 */
#include "exporter/SceneWalk.h"

#include "exporter/AnimationExport.h"
#include "exporter/BspExport.h"
#include "exporter/ExportGlobals.h"
#include "exporter/MaterialExport.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <set>

namespace
{

// The edge of one cubic cell of CVertexIndex. It is more than twice NEAR_SIDE, so on each axis a
// position can be near one side at most, and a lookup visits no more than 2 x 2 x 2 cells.
constexpr double CELL_SIZE = 0.001;
constexpr double CELL_LIMIT = 1e15;  // beyond this every coordinate shares the outermost cell
constexpr double NEAR_SIDE = 0.0002; // twice the matching tolerance, against rounding
constexpr int MATERIAL_RELATION = 300;

const char* const LOD_PREFIXES[] = {"H_LOD", "H_ANIM", "H_HULK", "H_DEAD"};

// How one polygon's texture coordinates are changed by appendCorner. The defaults change nothing,
// so a polygon without a texture, or one whose coordinates the host computes, needs no special
// case there.
struct PolygonMapping
{
    int material = 0;
    UvPair scale{1.0f, 1.0f};
    UvPair offset{0.0f, 0.0f};
    UvPair cropScale{1.0f, 1.0f};
    UvPair cropOffset{0.0f, 0.0f};
};

// Everything the host tells about one mesh, control vertices polygon after polygon.
struct MeshData
{
    std::vector<SAA_SubElem> polygons;
    std::vector<int> counts;
    std::vector<size_t> firsts; // each polygon's first control vertex
    std::vector<SAA_SubElem> vertices;
    std::vector<uint8_t> red, green, blue, alpha;
    std::vector<SAA_DVector> positions, normals;
    std::vector<float> u, v;
};

// Host counts are signed. A negative one converted to size_t would become a huge size for the
// resize calls that use the result, so it is refused first.
size_t checkedCount(int count)
{
    if (count < 0)
    {
        throw CHostCallError(SI_ERR_BAD_ARGUMENT, "a negative count");
    }
    return static_cast<size_t>(count);
}

// Asks in steps, because each answer sizes the next request: polygon count, polygons, corner
// counts, then the control vertices and their attributes. All per-vertex lists have the same
// length and order, so one index c reads a corner's position, normal, colour and coordinates.
MeshData readMesh(const SAA_Elem& scene, const SAA_Elem& model)
{
    MeshData mesh;
    int polygonCount = 0;
    SAA_CALL(gHost->meshGetNbPolygons(scene, model, &polygonCount));
    mesh.polygons.resize(checkedCount(polygonCount));
    SAA_CALL(gHost->meshGetPolygons(scene, model, SAA_GEOM_DEFORMED, polygonCount,
                                    mesh.polygons.data()));
    mesh.counts.resize(mesh.polygons.size());
    SAA_CALL(gHost->polygonGetNbCtrlVertices(scene, polygonCount, mesh.polygons.data(),
                                             mesh.counts.data()));
    size_t total = 0;
    for (const int n : mesh.counts)
    {
        // A running sum: counts of 4 and 3 give firsts of 0 and 4 and a total of 7.
        mesh.firsts.push_back(total);
        total += checkedCount(n);
    }
    // The host takes the count as an int, so the sum of the individually valid counts must fit one
    // before the conversion below.
    if (total > static_cast<size_t>(INT32_MAX))
    {
        throw CHostCallError(SI_ERR_BAD_ARGUMENT, "too many control vertices");
    }
    const int n = static_cast<int>(total);
    mesh.vertices.resize(total);
    SAA_CALL(gHost->polygonGetCtrlVertices(scene, polygonCount, mesh.polygons.data(),
                                           mesh.counts.data(), mesh.vertices.data()));
    for (auto* list : {&mesh.red, &mesh.green, &mesh.blue, &mesh.alpha})
    {
        list->resize(total);
    }
    SAA_CALL(gHost->polyCtrlVertexGetColors(scene, model, n, mesh.vertices.data(), mesh.red.data(),
                                            mesh.green.data(), mesh.blue.data(),
                                            mesh.alpha.data()));
    mesh.positions.resize(total);
    SAA_CALL(gHost->ctrlVertexGetPositions(scene, model, n, mesh.vertices.data(),
                                           mesh.positions.data()));
    mesh.normals.resize(total);
    SAA_CALL(
        gHost->ctrlVertexGetNormals(scene, model, n, mesh.vertices.data(), mesh.normals.data()));
    mesh.u.resize(total);
    mesh.v.resize(total);
    SAA_CALL(gHost->ctrlVertexGetUVTxtCoords(scene, model, n, mesh.vertices.data(), 1,
                                             mesh.u.data(), mesh.v.data()));
    return mesh;
}

// Each polygon's material entry, texture scale and offset and picture crop.
std::vector<PolygonMapping>
exportPolygonMaterials(const SAA_Elem& scene, const SAA_Elem& model, MeshData& mesh)
{
    const int polygonCount = static_cast<int>(mesh.polygons.size());
    std::vector<SAA_Elem> materials(mesh.polygons.size());
    SAA_CALL(gHost->polygonGetMaterials(scene, model, polygonCount, mesh.polygons.data(),
                                        materials.data()));
    std::vector<int> textureCounts(mesh.polygons.size());
    int total = 0;
    SAA_CALL(gHost->polygonGetNbTexture2D(scene, model, polygonCount, mesh.polygons.data(),
                                          textureCounts.data(), &total));
    std::vector<SAA_Elem> textures(checkedCount(total));
    SAA_CALL(gHost->polygonGetTexture2D(scene, model, polygonCount, mesh.polygons.data(), total,
                                        textures.data()));
    std::vector<PolygonMapping> mappings(mesh.polygons.size());
    // The host returns the textures of all polygons as one list, and running marks where the
    // current polygon's share starts. With counts 1, 0 and 2, polygon 0 takes entry 0, polygon 1
    // takes none and polygon 2 takes entry 2, the last of its two.
    size_t running = 0;
    for (size_t p = 0; p < mesh.polygons.size(); ++p)
    {
        const size_t own = checkedCount(textureCounts[p]);
        if (own > 1)
        {
            showStatus("Polygon has more than one texture", 1);
        }
        // The counts and the total come from the host separately; without this test, counts adding
        // up to more than the total would index past the list.
        if (running + own > textures.size())
        {
            throw CHostCallError(SI_ERR_BAD_ARGUMENT, "more textures than the polygons count");
        }
        PolygonMapping& mapping = mappings[p];
        const SAA_Elem* texture = own > 0 ? &textures[running + own - 1] : nullptr;
        running += own;
        if (texture != nullptr)
        {
            int kind = 0;
            SAA_CALL(gHost->texture2DGetMapping(scene, *texture, &kind));
            // A UV-mapped texture keeps the mesh's own coordinates and only supplies a scale and
            // offset, applied later in appendCorner. For the other mappings the host computes the
            // coordinates, which overwrite this polygon's range in mesh.u and mesh.v; this is why
            // the mesh is passed in writable and why triangulate must run afterwards.
            if (kind == SAA_TEXTURE_UV_MAP)
            {
                SAA_CALL(gHost->texture2DGetUScale(scene, *texture, &mapping.scale.u));
                SAA_CALL(gHost->texture2DGetVScale(scene, *texture, &mapping.scale.v));
                SAA_CALL(gHost->texture2DGetUOffset(scene, *texture, &mapping.offset.u));
                SAA_CALL(gHost->texture2DGetVOffset(scene, *texture, &mapping.offset.v));
            }
            else
            {
                const size_t first = mesh.firsts[p];
                SAA_CALL(gHost->polyCtrlVertexComputeUVTxtCoords(
                    scene, model, *texture, mesh.counts[p], mesh.vertices.data() + first,
                    mesh.u.data() + first, mesh.v.data() + first));
            }
        }
        exportMaterial(scene, materials[p], texture, static_cast<int>(own), mapping.material,
                       mapping.cropScale, mapping.cropOffset);
    }
    return mappings;
}

// Takes the texture's offset and scale out, flips v, then maps the result into the picture's crop.
// For example v = 0.25 with offset 0.25 and scale 0.5 gives (1 - 0.25 - 0.25) / 0.5 = 1, and a
// crop scale of 0.5 with offset 0.25 turns that into 0.75.
void appendCorner(ExportedObject& record, const MeshData& mesh, const PolygonMapping& m, size_t c)
{
    const float u = (mesh.u[c] - m.offset.u) / m.scale.u * m.cropScale.u + m.cropOffset.u;
    const float v = (1.0f - mesh.v[c] - m.offset.v) / m.scale.v * m.cropScale.v + m.cropOffset.v;
    record.uvs.push_back({u, v});
    if (gVertexColours)
    {
        record.colours.push_back({mesh.red[c], mesh.green[c], mesh.blue[c]});
    }
}

// Fans every polygon into triangles; vertexOf receives each control vertex's mesh vertex.
void triangulate(ExportedObject& record,
                 const MeshData& mesh,
                 const std::vector<PolygonMapping>& mappings,
                 std::vector<int>& vertexOf)
{
    // The index lives for one call, so vertices are merged within this record only, and its
    // numbers always refer to record.vertices.
    CVertexIndex index;
    // Corners of polygons skipped below keep -1, which tells them from corners that have a vertex.
    vertexOf.assign(mesh.vertices.size(), -1);
    for (size_t p = 0; p < mesh.polygons.size(); ++p)
    {
        const size_t first = mesh.firsts[p];
        const size_t corners = static_cast<size_t>(mesh.counts[p]);
        if (corners < 3)
        {
            continue; // a polygon of fewer than three corners holds no triangle
        }
        for (size_t k = 0; k < corners; ++k)
        {
            const size_t c = first + k;
            // Every corner is entered once, in polygon order, including the first two, which
            // complete no triangle yet but are used by the ones that follow.
            vertexOf[c] = addVertex(mesh.positions[c], mesh.normals[c], record, index);
            if (k < 2)
            {
                continue;
            }
            // Each corner from the third on closes a triangle with the first corner and the one
            // before it. A quad with corners 0 to 3 gives (0, 1, 2) and (0, 2, 3); n corners give
            // n - 2 triangles.
            const size_t corner[3] = {first, c - 1, c};
            record.triangles.push_back(
                {mappings[p].material, vertexOf[first], vertexOf[c - 1], vertexOf[c]});
            // Coordinates and colours are stored per triangle corner, not per merged vertex: three
            // entries for each triangle, in the same order as the triangles. Corners that share a
            // vertex can therefore differ in texture coordinates.
            for (const size_t at : corner)
            {
                appendCorner(record, mesh, mappings[p], at);
            }
        }
    }
}

// Turns the sums gathered by addVertex into unit normals; the fourth element is the number of
// normals summed, at least 1. Sums of (1, 0, 0) and (0, 1, 0) hold (1, 1, 0) with count 2, become
// (0.5, 0.5, 0) and end as (0.707, 0.707, 0). It must run once, after the last vertex was merged,
// since the count is not reset.
void finishNormals(ExportedObject& record)
{
    for (auto& n : record.normals)
    {
        for (int k = 0; k < 3; ++k)
        {
            n[k] /= n[3];
        }
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A zero normal has no direction to keep; it stays zero.
        if (length > 0.0f)
        {
            for (int k = 0; k < 3; ++k)
            {
                n[k] /= length;
            }
        }
    }
}

void checkMesh(const ExportedObject& record)
{
    if (static_cast<int>(record.vertices.size()) > MAX_MESH_VERTICES ||
        static_cast<int>(record.triangles.size()) > MAX_MESH_TRIANGLES)
    {
        throw CSceneRefused(format("ERROR: Object %s has %zu vertices and %zu triangles; a mesh "
                                   "holds at most %d and %d",
                                   record.name.c_str(), record.vertices.size(),
                                   record.triangles.size(), MAX_MESH_VERTICES, MAX_MESH_TRIANGLES));
    }
}

std::string modelName(const SAA_Elem& scene, const SAA_Elem& model)
{
    int length = 0;
    SAA_CALL(gHost->elementGetNameLength(scene, model, &length));
    // One byte more than the reported length leaves room for the terminating zero; the name is
    // then cut at the first zero byte, so no padding stays in the string.
    std::string name(checkedCount(length) + 1, '\0');
    SAA_CALL(gHost->elementGetName(scene, model, static_cast<int>(name.size()), name.data()));
    name.resize(std::strlen(name.c_str()));
    return name;
}

// The text form ends a line at a line feed, so a name holding one would split its string line
// and the file would not read back; the binary form keeps it.
void checkNameLine(const std::string& name)
{
    const size_t lineFeed = name.find('\n');
    if (!gExportBinary && lineFeed != std::string::npos)
    {
        std::string shown = name;
        // The message shows each line feed as a backslash and an n, keeping it on one line. The
        // search resumes two characters on, just past the text put in.
        for (size_t at = lineFeed; at != std::string::npos; at = shown.find('\n', at + 2))
        {
            shown.replace(at, 1, "\\n");
        }
        throw CSceneRefused(format("ERROR: Object name \"%s\" holds a line feed, which a text mesh "
                                   "file cannot hold",
                                   shown.c_str()));
    }
}

} // namespace

// Negative coordinates wrap to unsigned values, which is well defined. The low bits of a product
// depend only on the low bits of its coordinate, so the high bits are folded down before slotOf
// masks the hash.
size_t CVertexIndex::hashOf(const Cell& c)
{
    const uint64_t h = static_cast<uint64_t>(c.x) * 0x9E3779B97F4A7C15ull ^
                       static_cast<uint64_t>(c.y) * 0xC2B2AE3D27D4EB4Full ^
                       static_cast<uint64_t>(c.z) * 0x165667B19E3779F9ull;
    return static_cast<size_t>(h ^ (h >> 29));
}

// Finds the slot that holds the cell, or the empty slot where it belongs, by stepping on from the
// hashed position. The table must not be empty, its size must be a power of two for the mask, and
// it must have a free slot or the search for an unknown cell would not end; grow and the test in
// add see to this.
size_t CVertexIndex::slotOf(const Cell& cell) const
{
    const size_t mask = m_heads.size() - 1;
    size_t slot = hashOf(cell) & mask;
    while (m_heads[slot] >= 0 && !(m_cells[slot] == cell))
    {
        slot = (slot + 1) & mask;
    }
    return slot;
}

// Doubles the table (from 1,024 slots), keeping it at most half full.
void CVertexIndex::grow()
{
    std::vector<Cell> cells = std::move(m_cells);
    std::vector<int> heads = std::move(m_heads);
    const size_t size = heads.empty() ? 1024 : 2 * heads.size();
    m_cells.assign(size, Cell{});
    m_heads.assign(size, -1);
    for (size_t i = 0; i < heads.size(); ++i)
    {
        if (heads[i] >= 0)
        {
            // Slots depend on the table size, so every cell is placed anew. Only chain heads move:
            // m_next is indexed by vertex number, and the chains stay as they are.
            const size_t slot = slotOf(cells[i]);
            m_cells[slot] = cells[i];
            m_heads[slot] = heads[i];
        }
    }
}

// Uses floor, not truncation, so that cells have equal width on both sides of zero: -0.0005 falls
// in cell -1 and 0.0005 in cell 0. The result is false for an infinity or NaN, which has no cell.
bool CVertexIndex::cellOf(const float position[3], Cell& cell)
{
    int64_t out[3];
    for (int k = 0; k < 3; ++k)
    {
        if (!std::isfinite(position[k]))
        {
            return false; // never within the tolerance of anything
        }
        // The clamp comes before the conversion because converting a double outside the range of
        // int64_t is undefined.
        const double scaled =
            std::clamp(std::floor(position[k] / CELL_SIZE), -CELL_LIMIT, CELL_LIMIT);
        out[k] = static_cast<int64_t>(scaled);
    }
    cell = {out[0], out[1], out[2]};
    return true;
}

// Returns the lowest-numbered vertex within the tolerance, or -1. The record must be the one whose
// vertices were added, as the chains hold only indices into it.
int CVertexIndex::find(const ExportedObject& record,
                       const float position[3],
                       const float normal[3],
                       bool matchNormal) const
{
    Cell centre;
    if (!cellOf(position, centre))
    {
        return -1;
    }
    // A neighbouring cell can hold a match only when the position lies near that side.
    int64_t low[3];
    int64_t high[3];
    const int64_t cells[3] = {centre.x, centre.y, centre.z};
    for (int k = 0; k < 3; ++k)
    {
        // The distance from the cell's lower side. Position 0.00105 is in cell 1, 0.00005 from
        // that side, so cell 0 is searched too; 0.0015 is near neither side and needs cell 1
        // alone.
        const double inside = position[k] - static_cast<double>(cells[k]) * CELL_SIZE;
        low[k] = cells[k] - (inside < NEAR_SIDE ? 1 : 0);
        high[k] = cells[k] + (inside > CELL_SIZE - NEAR_SIDE ? 1 : 0);
    }
    int best = -1;
    for (int64_t x = low[0]; x <= high[0]; ++x)
    {
        for (int64_t y = low[1]; y <= high[1]; ++y)
        {
            for (int64_t z = low[2]; z <= high[2]; ++z)
            {
                if (m_heads.empty())
                {
                    continue;
                }
                // An unknown cell leads to an empty slot whose head is negative, so the loop ends
                // at once.
                for (int i = m_heads[slotOf({x, y, z})]; i >= 0; i = m_next[static_cast<size_t>(i)])
                {
                    const auto& p = record.vertices[static_cast<size_t>(i)];
                    const auto& n = record.normals[static_cast<size_t>(i)];
                    // Cells and chains are not visited in vertex order; taking only a lower index
                    // than the best so far makes the answer independent of that order.
                    if ((best < 0 || i < best) && nearlyEqual(p[0], position[0]) &&
                        nearlyEqual(p[1], position[1]) && nearlyEqual(p[2], position[2]) &&
                        (!matchNormal ||
                         (nearlyEqual(n[0], normal[0]) && nearlyEqual(n[1], normal[1]) &&
                          nearlyEqual(n[2], normal[2]))))
                    {
                        best = i;
                    }
                }
            }
        }
    }
    return best;
}

// Enters the vertex at the head of its cell's chain. A position without a cell is left out, so
// such a vertex is never found again and each corner holding one gets its own vertex.
void CVertexIndex::add(const float position[3], int index)
{
    Cell cell;
    const auto vertex = static_cast<size_t>(index);
    if (index < 0 || (vertex < m_next.size() && m_next[vertex] != NOT_ADDED) ||
        !cellOf(position, cell))
    {
        return; // chaining a vertex twice would close its chain into a loop
    }
    // Checked before the slot is looked up, because growing moves the slots. An empty table gets
    // its first 1,024 slots here; with 512 cells in use, 2 * 513 exceeds 1,024 and the table
    // doubles.
    if (2 * (m_used + 1) > m_heads.size())
    {
        grow();
    }
    const size_t slot = slotOf(cell);
    if (m_heads[slot] < 0)
    {
        m_cells[slot] = cell;
        ++m_used;
    }
    if (m_next.size() <= vertex)
    {
        m_next.resize(vertex + 1, NOT_ADDED);
    }
    // The old head becomes the successor. In a new cell that is -1, which ends the chain and
    // differs from NOT_ADDED, so add can tell a chained last vertex from one never entered.
    m_next[vertex] = m_heads[slot];
    m_heads[slot] = index;
}

// Returns the record's vertex for this corner, reusing one that matches. vertices and normals grow
// together, so one index serves both; index must have been used with this record alone.
int addVertex(const SAA_DVector& position,
              const SAA_DVector& normal,
              ExportedObject& record,
              CVertexIndex& index)
{
    if (normal.x == 0.0 && normal.y == 0.0 && normal.z == 0.0)
    {
        logLine("ERROR: Vertex found with a normal of (0,0,0)");
    }
    const double s = gScaling ? gScaleFactor : 1.0;
    const float p[3] = {static_cast<float>(position.x * s), static_cast<float>(position.y * s),
                        static_cast<float>(position.z * s)};
    const float n[3] = {static_cast<float>(normal.x), static_cast<float>(normal.y),
                        static_cast<float>(normal.z)};
    // When vertex animations are exported, position alone decides and corners with different
    // normals share a vertex; otherwise the normals must match as well. The position compared is
    // the scaled one, as that is what the record holds.
    const int found = index.find(record, p, n, !gExportVertexAnims);
    if (found < 0)
    {
        const int added = static_cast<int>(record.vertices.size());
        record.vertices.push_back({p[0], p[1], p[2]});
        // The fourth element starts the count of summed normals that finishNormals divides by.
        record.normals.push_back({n[0], n[1], n[2], 1.0f});
        index.add(p, added);
        return added;
    }
    if (gExportNormalAverage)
    {
        auto& kept = record.normals[static_cast<size_t>(found)];
        kept[0] += n[0];
        kept[1] += n[1];
        kept[2] += n[2];
        kept[3] += 1.0f;
    }
    return found;
}

// Several models can share a root. Each root is kept once, at the place of its first model, with
// all five words of the handle as its identity.
std::vector<SAA_Elem> findRoots(const SAA_Elem& scene, const std::vector<SAA_Elem>& models)
{
    std::vector<SAA_Elem> roots;
    std::set<std::array<int32_t, 5>> seen;
    for (const SAA_Elem& model : models)
    {
        SAA_Elem root;
        SAA_CALL(gHost->modelGetRoot(scene, model, &root));
        if (seen.insert(root.word).second)
        {
            roots.push_back(root);
        }
    }
    return roots;
}

// Visits the hierarchy depth first, so a record always gets a higher index than its parent.
// lastChild holds each record's latest child, or -1, and lets a sibling be linked without walking
// the chain. Calls that append below the same parent must share this vector; with a fresh one the
// second call would overwrite the parent's child link and lose the first branch.
void exportModel(const SAA_Elem& scene,
                 const SAA_Elem& model,
                 int parent,
                 std::vector<int>& lastChild)
{
    struct Pending
    {
        SAA_Elem model;
        int parent;
    };
    // An explicit stack keeps deep hierarchies off the call stack; children are pushed last
    // first so they come off in the host's order.
    std::vector<Pending> stack{{model, parent}};
    while (!stack.empty())
    {
        const Pending work = stack.back();
        stack.pop_back();
        const int index = static_cast<int>(gExportedObjectData.size());
        gExportedObjectData.emplace_back();
        gExportedObjectData[static_cast<size_t>(index)].parent = work.parent;
        lastChild.resize(gExportedObjectData.size(), -1);
        // Taken after the resize, which can move the vector's contents. The parent's index is
        // lower than the new one, so it is within the new size.
        int& last = lastChild[static_cast<size_t>(work.parent)];
        if (last < 0)
        {
            gExportedObjectData[static_cast<size_t>(work.parent)].child = index;
        }
        else
        {
            gExportedObjectData[static_cast<size_t>(last)].sibling = index;
        }
        last = index;
        // Passes the index, not a reference, and the record is linked already, so a model that
        // exportMesh leaves without geometry still keeps its place in the hierarchy.
        exportMesh(scene, work.model, index);
        if (gExportSRTAnims)
        {
            exportAnimations(scene, work.model, gExportedObjectData[static_cast<size_t>(index)]);
        }
        int count = 0;
        SAA_CALL(gHost->modelGetNbChildren(scene, work.model, &count));
        std::vector<SAA_Elem> children(checkedCount(count));
        SAA_CALL(gHost->modelGetChildren(scene, work.model, count, children.data()));
        for (auto child = children.rbegin(); child != children.rend(); ++child)
        {
            stack.push_back({*child, index});
        }
    }
}

void exportMesh(const SAA_Elem& scene, const SAA_Elem& model, int recordIndex)
{
    ExportedObject& record = gExportedObjectData[static_cast<size_t>(recordIndex)];
    const std::string name = modelName(scene, model);
    // Only the shortened name is stored and checked for a line feed; the messages and the HANDLE
    // test use the full one.
    record.name = name.substr(0, NAME_WIDTH - 1);
    checkNameLine(record.name);
    showStatus(format("Converting object: %s", name.c_str()), 1);
    logLine(format("Converting object: %s", name.c_str()));
    if (!gExportVertexAnims)
    {
        SAA_CALL(gHost->modelGetMatrix(scene, model, SAA_COORDSYS_LOCAL, record.matrix));
        if (gScaling)
        {
            // Row 3 is the translation. addVertex scales the positions by the same factor, so the
            // offsets between objects must follow or the parts would drift apart.
            for (int c = 0; c < 3; ++c)
            {
                record.matrix[3][c] *= gScaleFactor;
            }
        }
    }
    // Such a model contributes no geometry, only its index, whose motion splitLodHolders
    // subtracts. If several models bear the name, the last one visited counts.
    if (equalsNoCase(name, "HANDLE"))
    {
        gHandleObject = recordIndex;
        return;
    }
    int type = 0;
    SAA_CALL(gHost->modelGetType(scene, model, &type));
    if (type != SAA_MODEL_MESH)
    {
        return;
    }
    int materialCount = 0;
    SAA_CALL(gHost->relationGetNbElementsExtended(scene, model, 0, MATERIAL_RELATION, 0, 0,
                                                  &materialCount));
    MeshData mesh = readMesh(scene, model);
    // Cleared before the materials are exported, because appendCorner tests it for each corner; a
    // value left from the mesh before would decide whether this one gets colours.
    gVertexColours = false;
    std::vector<PolygonMapping> mappings(mesh.polygons.size());
    if (materialCount > 0)
    {
        // Must come before triangulate, which bakes the mappings and the coordinates changed here
        // into the record.
        mappings = exportPolygonMaterials(scene, model, mesh);
    }
    else
    {
        // Without materials the coordinates carry no texture: the first ones are zeroed.
        const size_t zeroed = std::min(mesh.polygons.size(), mesh.u.size());
        std::fill(mesh.u.begin(), mesh.u.begin() + static_cast<long>(zeroed), 0.0f);
        std::fill(mesh.v.begin(), mesh.v.begin() + static_cast<long>(zeroed), 0.0f);
    }
    std::vector<int> vertexOf;
    triangulate(record, mesh, mappings, vertexOf);
    finishNormals(record);
    checkMesh(record);
    if (gExportVertexAnims)
    {
        // Needs vertexOf, filled by triangulate, to relate the host's control vertices to the
        // merged vertices of the record.
        exportVertexAnimation(scene, model, record, vertexOf);
    }
    if (gExportBSP && !exportBsp(record))
    {
        throw CSceneRefused(format("ERROR: Object %s needs more than %d BSP nodes",
                                   record.name.c_str(), MAX_WORD_COUNT));
    }
}

bool isLodHolder(const std::string& name)
{
    return std::any_of(std::begin(LOD_PREFIXES), std::end(LOD_PREFIXES),
                       [&](const char* prefix) { return startsWithNoCase(name, prefix); });
}

// Puts an empty holder in the place of each matching record and moves the record itself to the end
// of the table as the holder's child. In a table of 5, a match at index 2 moves to index 5, and
// record 2 becomes a holder with child 5. Links from the parent and siblings to index 2 stay
// right. The loop also reaches the appended records, but their new name matches no prefix, so they
// are not split again.
void splitLodHolders()
{
    auto& data = gExportedObjectData;
    for (size_t i = 0; i < data.size(); ++i)
    {
        if (!isLodHolder(data[i].name))
        {
            continue;
        }
        const int m = static_cast<int>(data.size());
        // The record is moved out before the table grows, and data[i] is indexed afresh
        // afterwards, since push_back can move all records.
        ExportedObject copy = std::move(data[i]);
        ExportedObject holder;
        holder.name = copy.name;
        holder.parent = copy.parent;
        holder.sibling = copy.sibling;
        holder.child = m;
        copy.name = "Old_Lod_Object";
        copy.parent = static_cast<int>(i);
        copy.sibling = -1;
        data[i] = std::move(holder);
        data.push_back(std::move(copy));
        // Both pointers lead into the table, so they are fetched after the push_back and again for
        // each holder. Without a handle, or when either record has no SRT animation, the split
        // stands and no motion is subtracted.
        const auto* handle =
            gHandleObject >= 0
                ? std::get_if<ExportedSrtAnim>(&data[static_cast<size_t>(gHandleObject)].animation)
                : nullptr;
        auto* moved = std::get_if<ExportedSrtAnim>(&data.back().animation);
        if (handle == nullptr || moved == nullptr)
        {
            continue;
        }
        // The handle's motion is taken off the copy, in the scale of the holder's chain.
        float product[3] = {1.0f, 1.0f, 1.0f};
        // Multiplies the first scale key of every record from the holder up to the root. With x
        // scales of 2 and 1.5 on that path the product is 3, and a handle translation of 6 takes 2
        // off the copy's x.
        for (int r = static_cast<int>(i); r >= 0; r = data[static_cast<size_t>(r)].parent)
        {
            const auto* anim =
                std::get_if<ExportedSrtAnim>(&data[static_cast<size_t>(r)].animation);
            if (anim != nullptr && !anim->scaleKeys.empty())
            {
                product[0] *= anim->scaleKeys[0].x;
                product[1] *= anim->scaleKeys[0].y;
                product[2] *= anim->scaleKeys[0].z;
            }
        }
        // Keys are paired by position in the list, not by time; those beyond the shorter list stay
        // unchanged.
        const size_t keys = std::min(moved->translationKeys.size(), handle->translationKeys.size());
        for (size_t j = 0; j < keys; ++j)
        {
            moved->translationKeys[j].x -= handle->translationKeys[j].x / product[0];
            moved->translationKeys[j].y -= handle->translationKeys[j].y / product[1];
            moved->translationKeys[j].z -= handle->translationKeys[j].z / product[2];
        }
    }
}

// Appends the geometry of every other record to record 0 and drops the rest. Record 0 must exist,
// and must come without vertices of its own when animations are merged, because the frames built
// here receive only the positions of the others.
void collapseHierarchy()
{
    showStatus("Collapsing object hierarchy into root", 1);
    auto& data = gExportedObjectData;
    ExportedObject& root = data[0];
    // The last record with a vertex animation sets the time span and number of frames of the
    // merged one.
    const ExportedVertexAnim* last = nullptr;
    for (size_t r = 1; r < data.size(); ++r)
    {
        if (const auto* anim = std::get_if<ExportedVertexAnim>(&data[r].animation))
        {
            last = anim;
        }
    }
    ExportedVertexAnim merged;
    if (last != nullptr)
    {
        merged.startTime = last->startTime;
        merged.endTime = last->endTime;
        merged.frames.resize(last->frames.size());
    }
    for (size_t r = 1; r < data.size(); ++r)
    {
        const ExportedObject& record = data[r];
        // Read before the insertion, because it is the number the record's first vertex will get.
        // With 8 vertices in the root, the triangle {2, 0, 1, 2} becomes {2, 8, 9, 10}; element 0
        // is the material and is not shifted.
        const int offset = static_cast<int>(root.vertices.size());
        root.vertices.insert(root.vertices.end(), record.vertices.begin(), record.vertices.end());
        root.normals.insert(root.normals.end(), record.normals.begin(), record.normals.end());
        root.uvs.insert(root.uvs.end(), record.uvs.begin(), record.uvs.end());
        for (auto triangle : record.triangles)
        {
            for (int c = 1; c < 4; ++c)
            {
                triangle[c] += offset;
            }
            root.triangles.push_back(triangle);
        }
        const auto* anim = std::get_if<ExportedVertexAnim>(&record.animation);
        for (size_t f = 0; f < merged.frames.size(); ++f)
        {
            // A record without an animation, or with too few frames, stands still: its plain
            // vertices go into the frame. Skipping it would shift the positions of all later
            // records against their vertex numbers.
            const bool has = anim != nullptr && f < anim->frames.size();
            if (has)
            {
                merged.frames[f].time = anim->frames[f].time;
            }
            const auto& source = has ? anim->frames[f].positions : record.vertices;
            merged.frames[f].positions.insert(merged.frames[f].positions.end(), source.begin(),
                                              source.end());
        }
    }
    if (last != nullptr)
    {
        root.animation = std::move(merged);
    }
    root.child = -1;
    root.sibling = -1;
    data.resize(1);
}

// Reorders the table level by level from record 0, siblings by name regardless of case, and
// rewrites the links to match. Record 0 must exist and stays first. Records that cannot be reached
// from it through child and sibling links are left out of the result.
void sortObjects()
{
    auto& data = gExportedObjectData;
    std::vector<std::string> keys;
    for (const ExportedObject& record : data)
    {
        keys.push_back(lowerCase(record.name));
    }
    // Serves as the queue and as the result: it grows while the loop reads it, so the children of
    // all records on one level come before any grandchildren.
    std::vector<int> order{0};
    for (size_t at = 0; at < order.size(); ++at)
    {
        ExportedObject& record = data[static_cast<size_t>(order[at])];
        std::vector<int> children;
        for (int c = record.child; c >= 0; c = data[static_cast<size_t>(c)].sibling)
        {
            children.push_back(c);
        }
        // Stable, so that children with equal names keep the order of their links.
        std::stable_sort(children.begin(), children.end(),
                         [&](int a, int b)
                         { return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)]; });
        record.child = children.empty() ? -1 : children.front();
        for (size_t k = 0; k < children.size(); ++k)
        {
            // The links still use old indices here, because the loop reads the old table through
            // them; they are translated only once the whole order is known.
            data[static_cast<size_t>(children[k])].sibling =
                k + 1 < children.size() ? children[k + 1] : -1;
            order.push_back(children[k]);
        }
    }
    // The inverse of order: if order is 0, 3, 1, 2, old record 3 has new index 1. remap keeps -1,
    // the mark for no link.
    std::vector<int> newIndex(data.size(), -1);
    for (size_t i = 0; i < order.size(); ++i)
    {
        newIndex[static_cast<size_t>(order[i])] = static_cast<int>(i);
    }
    auto remap = [&](int index) { return index < 0 ? -1 : newIndex[static_cast<size_t>(index)]; };
    std::vector<ExportedObject> sorted;
    sorted.reserve(order.size());
    for (const int old : order)
    {
        ExportedObject record = std::move(data[static_cast<size_t>(old)]);
        record.parent = remap(record.parent);
        record.sibling = remap(record.sibling);
        record.child = remap(record.child);
        sorted.push_back(std::move(record));
    }
    data = std::move(sorted);
}

void checkMeshLimits()
{
    const auto& data = gExportedObjectData;
    if (static_cast<int>(data.size()) > MAX_WORD_COUNT)
    {
        throw CSceneRefused(format("ERROR: The scene has %zu objects; a mesh file holds at most %d",
                                   data.size(), MAX_WORD_COUNT));
    }
    for (const ExportedObject& record : data)
    {
        // exportMesh has checked each mesh by itself, but collapseHierarchy adds them up, so a
        // merged record can pass a limit that none of its parts did.
        checkMesh(record);
        size_t keys = 0;
        if (const auto* srt = std::get_if<ExportedSrtAnim>(&record.animation))
        {
            // The three key lists can differ in length, and the longest decides; a record without
            // any animation counts zero keys.
            keys = std::max(
                {srt->rotationKeys.size(), srt->scaleKeys.size(), srt->translationKeys.size()});
        }
        else if (const auto* vertex = std::get_if<ExportedVertexAnim>(&record.animation))
        {
            keys = vertex->frames.size();
        }
        if (static_cast<int64_t>(keys) > MAX_WORD_COUNT)
        {
            throw CSceneRefused(format("ERROR: Object %s has %zu animation keys; a mesh file "
                                       "holds at most %d",
                                       record.name.c_str(), keys, MAX_WORD_COUNT));
        }
    }
    for (const ExportedMaterial& material : gMaterials)
    {
        if (material.uvAnim && static_cast<int64_t>(material.uvAnim->keys.size()) > MAX_WORD_COUNT)
        {
            throw CSceneRefused(format("ERROR: Texture %s has %zu UV keys; a mesh file holds at "
                                       "most %d",
                                       material.textureName.c_str(), material.uvAnim->keys.size(),
                                       MAX_WORD_COUNT));
        }
    }
}
