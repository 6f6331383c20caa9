/*
 * Turns an obstacle's node tree into blocked segments of the AI-mesh graph. addObstacle walks the
 * nodes, moves the faces of each accepted mesh through the node's matrix and hands them to
 * cutFace, which visits both terrain triangles of the 16-unit cells around the face. For each
 * triangle one pass finds where the face goes through the ground and another finds face edges
 * lying close above it, and both append to one list of pieces. The pieces enter the graph through
 * insertSegment, whose first failure stops the walk and comes back as false.
 */
#include "ai/build/AIVectorMath.h"
#include "ai/build/CAIMeshGraph.h"
#include "core/CHierarchyNode.h"
#include "meshes/CMesh.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
constexpr float MAP_SIZE = 4096.0f;
constexpr float LOW_EDGE_HEIGHT = 1.0f; // face edges lower than this above the ground block

// The world positions of each face of the mesh, in the order the mesh draws them: its quick
// meshes' triangles when it has them, else its face list; no more faces than the mesh has.
std::vector<std::vector<CVector3>> meshFaces(const CMesh& mesh)
{
    std::vector<std::vector<CVector3>> result;
    const size_t count = mesh.faces.size();
    if (!mesh.quickMeshes.empty())
    {
        for (const auto& quick : mesh.quickMeshes)
        {
            for (const QuickTriangle& t : quick->triangles)
            {
                if (result.size() == count)
                {
                    return result;
                }
                std::vector<CVector3>& face = result.emplace_back();
                for (uint32_t v : t.vertex)
                {
                    // Both index steps are checked and a corner that fails is left out, so a face
                    // can come back with fewer than three corners; addObstacle skips those.
                    if (v < quick->vertices.size() &&
                        quick->vertices[v].positionIndex < quick->positions.size())
                    {
                        face.push_back(quick->positions[quick->vertices[v].positionIndex]);
                    }
                }
            }
        }
        return result;
    }
    for (const MeshFace& f : mesh.faces)
    {
        std::vector<CVector3>& face = result.emplace_back();
        for (int k = 0; k < f.cornerCount && k < 3; ++k)
        {
            const uint16_t p = f.corners[k].positionIndex;
            if (p < mesh.positions.size())
            {
                face.push_back(mesh.positions[p]);
            }
        }
    }
    return result;
}

CVector3 groundPoint(const CTerrain* terrain, float x, float z)
{
    return {x, terrain != nullptr ? terrain->groundAt(x, -10.0f, z, nullptr, nullptr, true) : 0.0f,
            z};
}

// Where an edge with plane distances da, db at its ends crosses the plane, if it does: exactly
// one end on the plane, or the ends strictly on opposite sides.
bool edgeCrosses(float da, float db, float& s)
{
    const bool onA = std::fabs(da) < 1e-5f;
    const bool onB = std::fabs(db) < 1e-5f;
    // An edge lying in the plane is refused because it has no single crossing point. The cases let
    // through also keep da - db from being zero. Distances 3 and -1 give s = 3 / 4, three quarters
    // of the way to the second end.
    if (onA == onB && (onA || da * db >= 0.0f))
    {
        return false;
    }
    s = da / (da - db);
    return true;
}

using Piece = std::pair<CVector3, CVector3>;

// The line where the face's plane (n, d) cuts terrain triangle t, clipped to the face.
void addPlaneCut(const std::vector<CVector3>& face,
                 const CVector3& n,
                 float d,
                 const CVector3 (&t)[3],
                 const AIPlane& ground,
                 std::vector<Piece>& pieces)
{
    std::vector<CVector3> cuts;
    for (int k = 0; k < 3; ++k)
    {
        float s = 0.0f;
        if (edgeCrosses(n.dot(t[k]) + d, n.dot(t[(k + 1) % 3]) + d, s))
        {
            cuts.push_back(lerp(t[k], t[(k + 1) % 3], s));
        }
    }
    if (cuts.size() < 2)
    {
        return;
    }
    // A plane through a corner of the triangle meets both edges there, so there can be three cuts
    // with two at the same point; the longest gap gives the real ends. best stays at cuts.size()
    // when all cuts coincide, as when the plane only touches a corner.
    size_t best = cuts.size();
    float bestLength = 0.0f;
    for (size_t k = 0; k < cuts.size(); ++k)
    {
        const float length = distanceSquared(cuts[k], cuts[(k + 1) % cuts.size()]);
        if (length > bestLength)
        {
            bestLength = length;
            best = k;
        }
    }
    if (best == cuts.size())
    {
        return;
    }
    const CVector3 s0 = cuts[best];
    const CVector3 dir = sub(cuts[(best + 1) % cuts.size()], s0);
    if (dir.length() < 1e-5f)
    {
        return;
    }
    const CVector3 u = scaledTo(dir, 0.9999999f);
    const float length = u.dot(dir);
    int crossings = 0;
    float least = 0.0f;
    float greatest = 0.0f;
    for (size_t k = 0; k < face.size(); ++k)
    {
        const CVector3& wa = face[k];
        const CVector3& wb = face[(k + 1) % face.size()];
        const float ea = ground.distance(wa);
        const float eb = ground.distance(wb);
        float s = 0.0f;
        // Also skips an edge that practically lies in the ground, since a crossing worked out from
        // two nearly zero distances on the same side means little.
        if (!edgeCrosses(ea, eb, s) ||
            (std::fabs(ea) < 0.01f && std::fabs(eb) < 0.01f && ea * eb > 0.0f))
        {
            continue;
        }
        const float along = u.dot(sub(lerp(wa, wb, s), s0));
        least = crossings == 0 ? along : std::min(least, along);
        greatest = crossings == 0 ? along : std::max(greatest, along);
        ++crossings;
    }
    // The face covers least to greatest along the line and the triangle covers 0 to length; the
    // piece is their overlap. A face from -2 to 5 over a cut of length 16 gives 0 to 5.
    const float lo = std::max(least, 0.0f);
    const float hi = std::min(greatest, length);
    if (crossings >= 2 && lo < hi)
    {
        pieces.emplace_back(add(s0, times(u, lo)), add(s0, times(u, hi)));
    }
}

// The parts of the face's edges that run less than a unit above terrain triangle t, clipped to
// the triangle's vertical prism.
void addLowEdges(const std::vector<CVector3>& face,
                 const CVector3 (&t)[3],
                 const AIPlane& ground,
                 std::vector<Piece>& pieces)
{
    std::vector<CVector3> raised;
    for (const CVector3& w : face)
    {
        // Replaces world y by the height above the triangle's plane, so a slope needs no special
        // care below. Over level ground at y = 5 a corner at 7 becomes 2. The division relies on
        // the upward winding from cellTriangles, which keeps ground.n.y above zero. The pieces
        // added here keep these heights as their y.
        raised.push_back({w.x, ground.distance({w.x, 0.0f, w.z}) / ground.n.y + w.y, w.z});
    }
    const CVector3 c = times(add(add(t[0], t[1]), t[2]), 0.33333334f);
    AIPlane sides[3];
    for (int k = 0; k < 3; ++k)
    {
        sides[k] = verticalPlane(t[k], t[(k + 1) % 3]);
        // The positive side of verticalPlane depends on the edge's direction, so a plane is turned
        // round when the centroid is behind it. After this, inside means not negative for all
        // three sides.
        if (sides[k].distance(c) < 0.0f)
        {
            sides[k].n = times(sides[k].n, -1.0f);
            sides[k].d = -sides[k].d;
        }
    }
    for (size_t k = 0; k < raised.size(); ++k)
    {
        const CVector3& first = raised[k];
        const CVector3& second = raised[(k + 1) % raised.size()];
        const CVector3 hi = second.y > first.y ? second : first;
        const CVector3 lo = second.y > first.y ? first : second;
        if (!(lo.y < LOW_EDGE_HEIGHT && hi.y > -0.01f))
        {
            continue;
        }
        // Trims the edge to heights between 0 and 1. With hi at 3 and lo at -1, a lands half way
        // down and b three quarters of the way down. The test above makes hi strictly higher than
        // lo wherever a division is done.
        CVector3 a =
            hi.y >= LOW_EDGE_HEIGHT ? lerp(hi, lo, (hi.y - LOW_EDGE_HEIGHT) / (hi.y - lo.y)) : hi;
        CVector3 b = lo.y < -0.01f ? lerp(hi, lo, hi.y / (hi.y - lo.y)) : lo;
        bool kept = true;
        for (const AIPlane& side : sides)
        {
            const float dA = side.distance(a);
            const float dB = side.distance(b);
            // Each side works on the edge as the sides before it left it. With dB = 3 and dA = -1,
            // a moves to three quarters of the way from b, right onto the side.
            if (dA < 0.0f && dB < 0.0f)
            {
                kept = false;
                break;
            }
            if (dA < 0.0f || dB < 0.0f)
            {
                (dA < 0.0f ? a : b) = add(b, times(sub(a, b), dB / (dB - dA)));
            }
        }
        if (kept)
        {
            pieces.emplace_back(b, a);
        }
    }
}

// The corners of the two terrain triangles of the cell at (x, z), each wound so its normal
// points up: A first.
void cellTriangles(const CTerrain* terrain, float x, float z, CVector3 (&a)[3], CVector3 (&b)[3])
{
    const CVector3 p00 = groundPoint(terrain, x, z);
    const CVector3 p10 = groundPoint(terrain, x + 16.0f, z);
    const CVector3 p11 = groundPoint(terrain, x + 16.0f, z + 16.0f);
    const CVector3 p01 = groundPoint(terrain, x, z + 16.0f);
    // The bit picks the cell's diagonal: set, it leaves the (x, z) corner; clear, it joins the
    // other two. Either way A holds the edge at z and B the one at z + 16, matching the halves
    // used by CAIMeshGraph.
    if (terrain != nullptr && terrain->getQuadrantBit(x + 8.0f, z + 8.0f))
    {
        a[0] = p11, a[1] = p10, a[2] = p00;
        b[0] = p00, b[1] = p01, b[2] = p11;
    }
    else
    {
        a[0] = p00, a[1] = p01, a[2] = p10;
        b[0] = p11, b[1] = p10, b[2] = p01;
    }
}

// The blocked pieces one face of an obstacle gives in terrain triangle t.
std::vector<Piece> footprintPieces(const std::vector<CVector3>& face,
                                   const CVector3& n,
                                   float d,
                                   const CVector3 (&t)[3])
{
    AIPlane ground;
    ground.n = scaledTo(cross(sub(t[1], t[0]), sub(t[2], t[0])), 1.0f);
    ground.d = -ground.n.dot(t[0]);
    // The passes cover different cases: a wall sunk through the ground gives a plane cut, while a
    // box hanging half a unit above it gives only low edges.
    std::vector<Piece> pieces;
    addPlaneCut(face, n, d, t, ground, pieces);
    addLowEdges(face, t, ground, pieces);
    return pieces;
}

// One face of an obstacle, in world positions, cut into every terrain triangle under it.
bool cutFace(CAIMeshGraph& graph, const std::vector<CVector3>& face)
{
    CVector3 low = face[0];
    CVector3 high = face[0];
    for (const CVector3& w : face)
    {
        // One corner outside the map drops the whole face, with no clipping. That counts as
        // success, so the remaining faces still go in.
        if (w.x < 0.0f || w.z < 0.0f || w.x > MAP_SIZE || w.z > MAP_SIZE)
        {
            return true;
        }
        low = {std::min(low.x, w.x), 0.0f, std::min(low.z, w.z)};
        high = {std::max(high.x, w.x), 0.0f, std::max(high.z, w.z)};
    }
    CVector3 n = cross(sub(face[1], face[0]), sub(face[2], face[0]));
    if (n.length() < 1e-5f)
    {
        return true;
    }
    n = scaledTo(n, 1.0f);
    const float d = -n.dot(face[0]);
    // The 0.05 margin makes a face lying on a grid line reach the cells on both sides: low.x = 32
    // starts at 16, and high.x = 32 ends at 48.
    const float x0 = 16.0f * std::floor((low.x - 0.05f) / 16.0f);
    const float z0 = 16.0f * std::floor((low.z - 0.05f) / 16.0f);
    const float x1 = 16.0f * std::ceil((high.x + 0.05f) / 16.0f);
    const float z1 = 16.0f * std::ceil((high.z + 0.05f) / 16.0f);
    for (float x = x0; x < x1 - 1.0f; x += 16.0f)
    {
        for (float z = z0; z < z1 - 1.0f; z += 16.0f)
        {
            CVector3 a[3];
            CVector3 b[3];
            cellTriangles(graph.terrain, x, z, a, b);
            for (const auto* t : {&a, &b})
            {
                for (const Piece& piece : footprintPieces(face, n, d, *t))
                {
                    if (!graph.insertSegment(piece.first, piece.second, true))
                    {
                        return false;
                    }
                }
            }
        }
    }
    return true;
}
} // namespace

// The node's own transform is not applied here, so matrix must already include it. A mesh with an
// animController, or a name starting with H_HULK, drops the node's children as well; H_POL drops
// only the node's own faces. Skipping returns true so that the siblings still get their turn.
bool CAIMeshGraph::addObstacle(const CHierarchyNode& node, const CMatrix43& matrix)
{
    const CMesh* mesh = node.getCurrentMesh();
    if (mesh != nullptr)
    {
        if (node.animController)
        {
            return true;
        }
        if (std::strncmp(mesh->name, "H_HULK", 5) == 0)
        {
            return true;
        }
        if (std::strncmp(mesh->name, "H_POL", 5) != 0)
        {
            for (std::vector<CVector3>& face : meshFaces(*mesh))
            {
                if (face.size() < 3)
                {
                    continue;
                }
                // meshFaces returned copies, so moving the corners in place leaves the mesh
                // unchanged.
                matrix.transformPoints(face.data(), face.data(), static_cast<int>(face.size()));
                if (!cutFace(*this, face))
                {
                    return false;
                }
            }
        }
    }
    for (const CHierarchyNode* child = node.firstChild; child != nullptr;
         child = child->nextSibling)
    {
        CMatrix43 childMatrix;
        matrixMultiply(childMatrix, child->transform, matrix);
        if (!addObstacle(*child, childMatrix))
        {
            return false;
        }
    }
    return true;
}
