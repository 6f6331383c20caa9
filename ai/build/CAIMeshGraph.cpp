/*
 * Keeps a graph of vertices and edges, first laid out from the terrain's cells and diagonals, and
 * offers the steps that turn it into linked triangles. Each vertex has a ring of its edges sorted
 * by angle; addEdge, removeEdge and replaceEdge maintain the rings, and nextAroundFace reads them
 * to walk round a region, which is named by one edge and the vertex the walk leaves.
 * findStartRegion gives the first region, floodRegion records which regions share passable edges,
 * and triangulateRegion cuts a region into triangles while keeping those links up to date.
 */
#include "ai/build/CAIMeshGraph.h"

#include "ai/build/AIVectorMath.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double PI_D = static_cast<double>(3.14159265358979f);
constexpr double TWO_PI_D = static_cast<double>(6.28318530717959f);

// Negating z makes angles grow counter-clockwise on a page with x to the right and z running down.
// The rings and the corner angles in triangulateRegion share this direction.
double angleOf(const CVector3& v) { return std::atan2(-v.z, v.x); }

CVector3 gridPoint(const CTerrain* terrain, float x, float z)
{
    const float y =
        terrain != nullptr ? terrain->groundAt(x, -10.0f, z, nullptr, nullptr, true) : 0.0f;
    return {x, y, z};
}

// The face of cell (i, j) that holds its low-x edge (high-x when lowX is false).
int halfHoldingXEdge(bool bit, bool lowX) { return bit == lowX ? 1 : 0; }
} // namespace

// Orders by x, then y, then z, and returns 1 if the pair was in order, -1 if it was swapped and 0
// if equal. Callers sort their ends first so that a segment given from either end goes through the
// same arithmetic and rounds alike.
int orderPoints(CVector3& a, CVector3& b)
{
    if (a == b)
    {
        return 0;
    }
    if (a.x < b.x || (a.x == b.x && (a.y < b.y || (a.y == b.y && a.z < b.z))))
    {
        return 1;
    }
    std::swap(a, b);
    return -1;
}

float distanceSquared(CVector3 a, CVector3 b)
{
    orderPoints(a, b);
    const CVector3 d = sub(b, a);
    return d.dot(d);
}

// Compared as distances: the squares of 0.05f and 0.02f round above the squared tolerances.
bool pointsNear(const CVector3& a, const CVector3& b)
{
    return std::sqrt(distanceSquared(a, b)) <= 0.05f;
}

bool pointsVeryNear(const CVector3& a, const CVector3& b)
{
    return std::sqrt(distanceSquared(a, b)) <= 0.02f;
}

// t is the distance of p along the segment, and ap.dot(ap) - t * t is its squared distance off it,
// allowed up to 0.04 units. On a segment from 0 to 10 in x, p at x = 4, z = 0.03 is on, and out
// gets (4, 0, 0). When p is not on it, out gets p itself.
bool pointOnSegment(CVector3 a, CVector3 b, const CVector3& p, CVector3* out)
{
    orderPoints(a, b);
    const CVector3 u = sub(b, a);
    const float length = u.length();
    const CVector3 ap = sub(p, a);
    const float t = length > 0.0f ? ap.dot(u) / length : 0.0f;
    const bool on = length > 0.0f && t >= 0.0f && t <= length && ap.dot(ap) - t * t <= 0.0016f;
    if (out != nullptr)
    {
        *out = on ? add(a, times(u, t / length)) : p;
    }
    return on;
}

// Only a true crossing counts: the ends of each segment must lie strictly on opposite sides of the
// other, so a touch or a shared end gives false. Heights are flattened first, so out has y = 0.
bool segmentsCross(CVector3 a, CVector3 b, CVector3 c, CVector3 d, CVector3* out)
{
    a.y = b.y = c.y = d.y = 0.0f;
    orderPoints(a, b);
    orderPoints(c, d);
    CVector3 first = a;
    CVector3 second = c;
    const int order = orderPoints(first, second);
    if (order < 0 || (order == 0 && orderPoints(b, d) < 0))
    {
        std::swap(a, c);
        std::swap(b, d);
    }
    if (a == b || c == d)
    {
        return false;
    }
    const AIPlane ab = verticalPlane(a, b);
    const AIPlane cd = verticalPlane(c, d);
    const float dc = ab.distance(c);
    const float dd = ab.distance(d);
    const float da = cd.distance(a);
    const float db = cd.distance(b);
    if (!((dc < 0.0f && dd > 0.0f) || (dc > 0.0f && dd < 0.0f)) ||
        !((da < 0.0f && db > 0.0f) || (da > 0.0f && db < 0.0f)))
    {
        return false;
    }
    // The signs of da and db differ here, so the divisor is not zero. Distances 4 and -6 put the
    // point 0.4 of the way from a to b.
    if (out != nullptr)
    {
        *out = add(a, times(sub(b, a), da / (da - db)));
    }
    return true;
}

// The positive side is +z for an edge running along +x, and swapping p and q flips it. Points with
// the same x and z give a zero normal.
AIPlane verticalPlane(const CVector3& p, const CVector3& q)
{
    const CVector3 u = sub(q, p);
    AIPlane plane;
    plane.n = scaledTo({-u.z, 0.0f, u.x}, 1.0f);
    plane.d = -plane.n.dot(p);
    return plane;
}

// Ignores AI_NO_INDEX, so the result of a failed addEdge can be passed straight in.
void AIGraphFace::append(uint32_t edge)
{
    if (edge != AI_NO_INDEX)
    {
        edges.push_back(edge);
    }
}

namespace
{
// Packs half, j and i into separate bit fields, so i and j must stay below 256. Half 1 of cell (3,
// 2) is 65536 + 512 + 3 = 66051; terrainEdge unpacks it with shifts.
int faceIndex(int half, int i, int j) { return half * 65536 + j * 256 + i; }
} // namespace

CAIMeshGraph::CAIMeshGraph(const CTerrain* terrainIn) : faces(FACES), terrain(terrainIn)
{
    vertices.reserve(GRID * GRID);
    // Each cell adds its low-z edge, its low-x edge and its diagonal; the last column and row also
    // close the two far rims.
    edges.reserve(3 * CELLS * CELLS + 2 * CELLS);
    for (int j = 0; j < GRID; ++j)
    {
        for (int i = 0; i < GRID; ++i)
        {
            addVertex(16.0f * i, 0.0f, 16.0f * j);
        }
    }
    auto v = [](int i, int j) { return static_cast<uint32_t>(j * GRID + i); };
    auto bitAt = [this](int i, int j)
    { return terrain != nullptr && terrain->getQuadrantBit(16.0f * i + 8.0f, 16.0f * j + 8.0f); };
    // Adds a terrain edge, lists it in the faces on its sides and blocks it beside a slope.
    auto terrainEdge = [this](uint32_t a, uint32_t b, uint32_t flags, int f1, int f2)
    {
        const uint32_t e = addEdge(a, b, flags);
        faces[static_cast<size_t>(f1)].append(e);
        if (f2 >= 0)
        {
            faces[static_cast<size_t>(f2)].append(e);
        }
        // A rim edge passes half -1 for its missing side, which isFlatTerrainFace takes as flat,
        // so only its one real face can block it.
        edges[e].flags |= slopeBlockFlag(f1 >> 16, f1 & 255, (f1 >> 8) & 255,
                                         f2 < 0 ? -1 : f2 >> 16, f2 & 255, (f2 >> 8) & 255);
    };
    for (int j = 0; j < CELLS; ++j)
    {
        for (int i = 0; i < CELLS; ++i)
        {
            const bool bit = bitAt(i, j);
            const int a = faceIndex(0, i, j);
            const int b = faceIndex(1, i, j);
            // Whichever way the diagonal runs, half 0 holds the low-z edge and half 1 the high-z
            // edge. For the low-x and high-x edges the holder changes with the diagonal, so the
            // neighbour's own bit has to be read.
            terrainEdge(v(i, j), v(i + 1, j), j == 0 ? 7u : 2u, a,
                        j > 0 ? faceIndex(1, i, j - 1) : -1);
            terrainEdge(v(i, j), v(i, j + 1), i == 0 ? 7u : 2u,
                        faceIndex(halfHoldingXEdge(bit, true), i, j),
                        i > 0 ? faceIndex(halfHoldingXEdge(bitAt(i - 1, j), false), i - 1, j) : -1);
            if (bit)
            {
                terrainEdge(v(i, j), v(i + 1, j + 1), 2, a, b);
            }
            else
            {
                terrainEdge(v(i + 1, j), v(i, j + 1), 2, a, b);
            }
            if (i == CELLS - 1)
            {
                terrainEdge(v(CELLS, j), v(CELLS, j + 1), 7,
                            faceIndex(halfHoldingXEdge(bit, false), i, j), -1);
            }
            if (j == CELLS - 1)
            {
                terrainEdge(v(i, CELLS), v(i + 1, CELLS), 7, b, -1);
            }
        }
    }
}

int CAIMeshGraph::faceBesideEdge(uint32_t edge, int side) const
{
    const AIGraphEdge& e = edges[edge];
    if (e.end0 == AI_NO_INDEX)
    {
        return -1;
    }
    const CVector3& p0 = vertices[e.end0].position;
    const CVector3& p1 = vertices[e.end1].position;
    // The push of 0.0125 keeps a midpoint on a grid line from rounding into the cell before. The
    // edge from (32, 48) to (48, 48) gives i = 2, j = 3: side 0 is half 1 of cell (2, 2) and side
    // 1 is half 0 of cell (2, 3).
    const int i = static_cast<int>(std::floor((0.5f * (p0.x + p1.x) + 0.0125f) / 16.0f));
    const int j = static_cast<int>(std::floor((0.5f * (p0.z + p1.z) + 0.0125f) / 16.0f));
    const bool alongX = std::fabs(p0.x - p1.x) >= 0.02f;
    const bool alongZ = std::fabs(p0.z - p1.z) >= 0.02f;
    auto cell = [&](int half, int ci, int cj)
    { return ci < 0 || ci >= CELLS || cj < 0 || cj >= CELLS ? -1 : faceIndex(half, ci, cj); };
    auto bitAt = [this](int ci, int cj)
    { return terrain != nullptr && terrain->getQuadrantBit(16.0f * ci + 8.0f, 16.0f * cj + 8.0f); };
    // An edge leaning in both x and z is taken to lie inside one cell, where side is simply the
    // half. For the others side 0 is the face at lower z or lower x, or -1 when that is off the
    // map.
    if (alongX && alongZ)
    {
        return cell(side, i, j);
    }
    if (alongX)
    {
        return side == 0 ? cell(1, i, j - 1) : cell(0, i, j);
    }
    if (side == 0)
    {
        return cell(halfHoldingXEdge(bitAt(i - 1, j), false), i - 1, j);
    }
    return cell(halfHoldingXEdge(bitAt(i, j), true), i, j);
}

int CAIMeshGraph::faceAtPoint(float x, float z) const
{
    const int i = std::clamp(static_cast<int>(std::floor(x / 16.0f)), 0, CELLS - 1);
    const int j = std::clamp(static_cast<int>(std::floor(z / 16.0f)), 0, CELLS - 1);
    const float fx = std::fmod(x, 16.0f);
    const float fz = std::fmod(z, 16.0f);
    const bool bit =
        terrain != nullptr && terrain->getQuadrantBit(16.0f * i + 8.0f, 16.0f * j + 8.0f);
    // Compares the point with the cell's diagonal. At fx = 12, fz = 6 a set bit gives 10 / 16, so
    // half 0, and a clear bit gives 18 / 16, so half 1. The clamp below is for points off the map,
    // where fmod can be negative.
    const int half =
        static_cast<int>(std::floor(bit ? (16.0f + fz - fx) / 16.0f : (fx + fz) / 16.0f));
    return faceIndex(std::clamp(half, 0, 1), i, j);
}

uint32_t CAIMeshGraph::addVertex(float x, float y, float z)
{
    if (vertices.size() >= MAX_VERTICES)
    {
        m_overflow = true;
        return AI_NO_INDEX;
    }
    vertices.push_back({{x, y, z}, {}});
    return static_cast<uint32_t>(vertices.size() - 1);
}

// Does not look for an edge already joining the two ends; simplify checks that itself before
// merging.
uint32_t CAIMeshGraph::addEdge(uint32_t end0, uint32_t end1, uint32_t flags)
{
    if (end0 == AI_NO_INDEX || end1 == AI_NO_INDEX || end0 == end1)
    {
        return AI_NO_INDEX;
    }
    if (edges.size() >= MAX_EDGES)
    {
        m_overflow = true;
        return AI_NO_INDEX;
    }
    edges.push_back({end0, end1, flags});
    const auto e = static_cast<uint32_t>(edges.size() - 1);
    insertIntoRing(end0, e);
    insertIntoRing(end1, e);
    return e;
}

// The slot stays in edges with its ends set to AI_NO_INDEX, so other edge indices do not shift.
// Loops over edges must skip such slots.
void CAIMeshGraph::removeEdge(uint32_t edge)
{
    AIGraphEdge& e = edges[edge];
    if (e.end0 == AI_NO_INDEX)
    {
        return;
    }
    removeFromRing(e.end0, edge);
    removeFromRing(e.end1, edge);
    e.end0 = e.end1 = AI_NO_INDEX;
}

// Reuses the slot, so the edge keeps its index and flags. With equal ends it stays removed.
uint32_t CAIMeshGraph::replaceEdge(uint32_t edge, uint32_t end0, uint32_t end1)
{
    removeEdge(edge);
    if (end0 == end1)
    {
        return AI_NO_INDEX;
    }
    edges[edge].end0 = end0;
    edges[edge].end1 = end1;
    insertIntoRing(end0, edge);
    insertIntoRing(end1, edge);
    return edge;
}

uint32_t CAIMeshGraph::otherEnd(uint32_t edge, uint32_t vertex) const
{
    const AIGraphEdge& e = edges[edge];
    return e.end0 == vertex ? e.end1 : e.end0;
}

double CAIMeshGraph::edgeAngle(uint32_t edge, uint32_t vertex) const
{
    const CVector3& p = vertices[vertex].position;
    const CVector3& w = vertices[otherEnd(edge, vertex)].position;
    return std::atan2(-(static_cast<double>(w.z) - p.z), static_cast<double>(w.x) - p.x);
}

// Keeps the ring in rising angle. The angles come from the present positions, so moving a vertex
// that has edges can leave rings out of order and mislead nextAroundFace.
void CAIMeshGraph::insertIntoRing(uint32_t vertex, uint32_t edge)
{
    std::vector<uint32_t>& ring = vertices[vertex].ring;
    if (std::find(ring.begin(), ring.end(), edge) != ring.end())
    {
        return;
    }
    const double a = edgeAngle(edge, vertex);
    auto at = std::find_if(ring.begin(), ring.end(),
                           [&](uint32_t other) { return a < edgeAngle(other, vertex); });
    ring.insert(at, edge);
}

void CAIMeshGraph::removeFromRing(uint32_t vertex, uint32_t edge)
{
    std::vector<uint32_t>& ring = vertices[vertex].ring;
    auto at = std::find(ring.begin(), ring.end(), edge);
    if (at != ring.end())
    {
        ring.erase(at);
    }
}

// Goes to the edge's far end and takes the edge before it in that ring, wrapping at the front,
// which keeps the region on the left when z runs down the page. Entering ring {5, 9, 2} by 5, the
// walk leaves by 2. At a dead end the same edge is taken back.
void CAIMeshGraph::nextAroundFace(uint32_t& edge, uint32_t& vertex) const
{
    const uint32_t w = otherEnd(edge, vertex);
    vertex = w;
    const std::vector<uint32_t>& ring = vertices[w].ring;
    const size_t count = ring.size();
    for (size_t k = 0; k < count; ++k)
    {
        if (ring[k] == edge)
        {
            edge = ring[(k + count - 1) % count];
            return;
        }
    }
}

// The walk ends only when edge and vertex both match the start, because a dead-end edge is met
// once in each direction. The cap by edges.size() stops a walk that never gets back.
int CAIMeshGraph::regionCorners(const AIMeshRegion& region) const
{
    uint32_t e = region.edge;
    uint32_t v = region.vertex;
    int n = 0;
    do
    {
        nextAroundFace(e, v);
        ++n;
    } while ((e != region.edge || v != region.vertex) && n <= static_cast<int>(edges.size()));
    return n;
}

// Averages the corners rather than the area, so a corner passed twice counts twice.
CVector3 CAIMeshGraph::faceCentroid(const AIMeshRegion& region) const
{
    uint32_t e = region.edge;
    uint32_t v = region.vertex;
    CVector3 sum;
    int n = 0;
    do
    {
        sum.addAssign(vertices[v].position);
        nextAroundFace(e, v);
        ++n;
    } while ((e != region.edge || v != region.vertex) && n <= static_cast<int>(edges.size()));
    sum.scale(1.0f / static_cast<float>(n));
    return sum;
}

bool CAIMeshGraph::isFlatTerrainFace(int half, int i, int j) const
{
    if (half < 0 || terrain == nullptr)
    {
        return true;
    }
    const float x = 16.0f * i;
    const float z = 16.0f * j;
    const CVector3 p00 = gridPoint(terrain, x, z);
    const CVector3 p10 = gridPoint(terrain, x + 16.0f, z);
    const CVector3 p11 = gridPoint(terrain, x + 16.0f, z + 16.0f);
    const CVector3 p01 = gridPoint(terrain, x, z + 16.0f);
    const bool bit = terrain->getQuadrantBit(x + 8.0f, z + 8.0f);
    CVector3 p[3];
    // Both windings give an upward normal; the reverse order would make n.y negative and every
    // face steep.
    if (!bit)
    {
        p[0] = half == 0 ? p00 : p11;
        p[1] = half == 0 ? p01 : p10;
        p[2] = half == 0 ? p10 : p01;
    }
    else
    {
        p[0] = half == 0 ? p11 : p00;
        p[1] = half == 0 ? p10 : p01;
        p[2] = half == 0 ? p00 : p11;
    }
    const CVector3 n = scaledTo(cross(sub(p[1], p[0]), sub(p[2], p[0])), 1.0f);
    // The limit is a slope of about 45.6 degrees. A rise of 16 over a 16-unit cell gives n.y =
    // 0.707 and is flat; a rise of 17 gives 0.685 and is not.
    return n.y > 0.7f;
}

uint32_t CAIMeshGraph::slopeBlockFlag(int halfA, int iA, int jA, int halfB, int iB, int jB) const
{
    return isFlatTerrainFace(halfA, iA, jA) && isFlatTerrainFace(halfB, iB, jB) ? 0u
                                                                                : AI_EDGE_BLOCKED;
}

// The limit is a squared length, about 0.14 units. Once blocked, the edge is no passage for
// floodRegion.
void CAIMeshGraph::markShortTerrainEdges()
{
    for (AIGraphEdge& e : edges)
    {
        if (e.end0 != AI_NO_INDEX && (e.flags & AI_EDGE_TERRAIN) != 0 &&
            distanceSquared(vertices[e.end0].position, vertices[e.end1].position) < 0.02f)
        {
            e.flags |= AI_EDGE_BLOCKED;
        }
    }
}

// Makes one pass in vertex order and returns the number of edges taken out. A removal can make a
// vertex of lower index ready to go, which only another call picks up.
uint32_t CAIMeshGraph::simplify()
{
    uint32_t removed = 0;
    for (uint32_t v = 0; v < vertices.size(); ++v)
    {
        // Copied because removeEdge changes the ring being read.
        const std::vector<uint32_t> ring = vertices[v].ring;
        if (ring.size() == 1)
        {
            removeEdge(ring[0]);
            ++removed;
        }
        else if (ring.size() == 2)
        {
            const uint32_t e1 = ring[0];
            const uint32_t e2 = ring[1];
            const uint32_t a = otherEnd(e1, v);
            const uint32_t b = otherEnd(e2, v);
            // The merged edge keeps the flags of e1 over its whole length, so both must agree.
            if (edges[e1].flags != edges[e2].flags || a == b)
            {
                continue;
            }
            const CVector3& p = vertices[v].position;
            const CVector3 u1 = scaledTo(sub(vertices[a].position, p), 0.9999999f);
            const CVector3 u2 = scaledTo(sub(vertices[b].position, p), 0.9999999f);
            // The cross product of the two directions is the sine of the bend, so the limit is
            // nearly 3 degrees. Between steps of 16 units a sideways shift of 0.5 gives 0.031 and
            // merges; a shift of 1 gives 0.062 and stays.
            if (cross(u1, u2).length() > 0.05f)
            {
                continue;
            }
            const std::vector<uint32_t>& ringA = vertices[a].ring;
            if (std::any_of(ringA.begin(), ringA.end(),
                            [&](uint32_t e) { return otherEnd(e, a) == b; }))
            {
                continue;
            }
            removeEdge(e2);
            replaceEdge(e1, a, b);
            ++removed;
        }
    }
    return removed;
}

// Snaps the start to its cell's low corner, (37, 50) to (32, 48), and looks for an edge leaving it
// towards +z. Walked that way the cell is on the left, so the region found lies on the start
// cell's side of that edge.
bool CAIMeshGraph::findStartRegion(float x, float z, AIMeshRegion& region) const
{
    const CVector3 start{16.0f * std::floor(x / 16.0f), 0.0f, 16.0f * std::floor(z / 16.0f)};
    const CVector3 up{0.0f, 0.0f, 1.0f};
    for (uint32_t k = 0; k < edges.size(); ++k)
    {
        const AIGraphEdge& e = edges[k];
        if (e.end0 == AI_NO_INDEX)
        {
            continue;
        }
        const CVector3& p0 = vertices[e.end0].position;
        const CVector3& p1 = vertices[e.end1].position;
        CVector3 d;
        uint32_t vertex = e.end0;
        if (pointsNear(p0, start))
        {
            d = scaledTo(sub(p1, p0), 0.9999999f);
        }
        else if (pointsNear(p1, start))
        {
            d = scaledTo(sub(p0, p1), 0.9999999f);
            vertex = e.end1;
        }
        if (pointsNear(d, up))
        {
            region = {vertex, k};
            return true;
        }
    }
    return false;
}

// An edge met once waits in frontier and moves to links when it is met again. Region 0 leaves an
// edge as {0, -1}, and region 4 completes it to {0, 4}. Meeting the map border makes the result
// false, but the walk still finishes, so the tables hold the region's other edges too.
bool CAIMeshGraph::floodRegion(const AIMeshRegion& region,
                               AIFrontierTable& frontier,
                               AILinkTable& links,
                               int32_t index) const
{
    bool closed = true;
    uint32_t e = region.edge;
    uint32_t v = region.vertex;
    do
    {
        const uint32_t flags = edges[e].flags;
        if ((flags & AI_EDGE_BORDER) != 0)
        {
            closed = false;
        }
        const bool passable = (flags & AI_EDGE_TERRAIN) != 0 && (flags & AI_EDGE_BLOCKED) == 0;
        if (passable && links.find(e) == links.end())
        {
            const HashKey key(static_cast<int32_t>(e));
            if (const AIRegionLink* seen = frontier.find(key))
            {
                AIRegionLink link = *seen;
                link.regionB = index;
                links[e] = link;
                frontier.remove(key);
            }
            else
            {
                const AIRegionLink link{index, -1, e, v, otherEnd(e, v)};
                frontier.insert(&link, key);
            }
        }
        nextAroundFace(e, v);
    } while (e != region.edge || v != region.vertex);
    return closed;
}

// Clips one ear per round until region r has three corners. Six corners give three ears, appended
// to list, and r ends as the fourth triangle. On false, cuts already made stay in the graph, list
// and links.
bool CAIMeshGraph::triangulateRegion(uint32_t r,
                                     AILinkTable& links,
                                     std::vector<AIMeshRegion>& list)
{
    std::vector<CVector3> pts;
    std::vector<uint32_t> vids;
    std::vector<uint32_t> eids;
    for (;;)
    {
        pts.clear();
        vids.clear();
        eids.clear();
        uint32_t e = list[r].edge;
        uint32_t v = list[r].vertex;
        do
        {
            pts.push_back(vertices[v].position);
            vids.push_back(v);
            eids.push_back(e);
            nextAroundFace(e, v);
        } while ((e != list[r].edge || v != list[r].vertex) && pts.size() <= edges.size());
        const int n = static_cast<int>(pts.size());
        if (n < 4)
        {
            return true;
        }
        auto at = [&](int k) -> const CVector3&
        { return pts[static_cast<size_t>((k % n + n) % n)]; };
        int bestCorner = -1;
        double bestScore = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const CVector3& prev = at(i - 1);
            const CVector3& cur = at(i);
            const CVector3& next = at(i + 1);
            // This is half a turn minus the inner angle: a square corner scores 90 degrees, a
            // straight one 0 and an inward one less. A pick must beat 0, so the sharpest outward
            // corner wins.
            double score = angleOf(scaledTo(sub(next, cur), 0.9999999f)) -
                           angleOf(scaledTo(sub(prev, cur), 0.9999999f)) + PI_D;
            while (score > PI_D)
            {
                score -= TWO_PI_D;
            }
            while (score < -PI_D)
            {
                score += TWO_PI_D;
            }
            bool bad = false;
            // The diagonal prev-next must not touch or cross any other edge of the polygon.
            const CVector3 dd = sub(prev, next);
            const double length = std::sqrt(static_cast<double>(dd.dot(dd)));
            if (length <= 0.0)
            {
                continue;
            }
            const double nx = -dd.z / length;
            const double nz = dd.x / length;
            const double pd = -(nx * next.x + nz * next.z);
            // along() gives 0 at next and t at prev, which tells whether a point lies beside the
            // diagonal or beyond one of its ends.
            const double w = -(dd.dot(next));
            const double t = dd.dot(prev) + w;
            auto along = [&](const CVector3& p) { return dd.dot(p) + w; };
            for (int j = 0; j < n && !bad; ++j)
            {
                const CVector3& ea = at(j);
                const CVector3& eb = at(j + 1);
                // These edges meet the diagonal at its ends and would count as touching it; the
                // angle test below covers them instead.
                if (pointsNear(ea, prev) || pointsNear(ea, next) || pointsNear(eb, prev) ||
                    pointsNear(eb, next))
                {
                    continue;
                }
                const double dE = nx * ea.x + nz * ea.z + pd;
                const double dF = nx * eb.x + nz * eb.z + pd;
                const double tE = along(ea);
                const double tF = along(eb);
                // The tolerance grows with the diagonal: at 16 units long, a corner within 0.004
                // of it rules the ear out.
                if ((tE >= 0 && tE <= t && std::fabs(dE) / length < 0.00025) ||
                    (tF >= 0 && tF <= t && std::fabs(dF) / length < 0.00025))
                {
                    bad = true;
                    break;
                }
                if ((tE < 0 && tF < 0) || (tE > t && tF > t))
                {
                    continue;
                }
                if (dE * dF <= 0)
                {
                    const CVector3 fe = sub(eb, ea);
                    const double l2 = std::sqrt(static_cast<double>(fe.x * fe.x + fe.z * fe.z));
                    const double mx = -fe.z / l2;
                    const double mz = fe.x / l2;
                    const double md = -(mx * ea.x + mz * ea.z);
                    // A negative product means prev and next lie on opposite sides of this edge's
                    // line, so the diagonal crosses it. Small positive products are refused too,
                    // which keeps the diagonal from just grazing the edge.
                    if ((mx * prev.x + mz * prev.z + md) * (mx * next.x + mz * next.z + md) < 0.05)
                    {
                        bad = true;
                        break;
                    }
                }
                const double m = std::min(std::fabs(dE), std::fabs(dF)) / length;
                // A nearby corner lowers the score without ruling the ear out. At 0.08 from a
                // 16-unit diagonal m is 0.005, so the ear wins only when the others are as poor.
                if (m < 0.01)
                {
                    score *= m;
                }
            }
            if (!bad)
            {
                // The diagonal must leave prev and next inside the polygon. At prev, a5 has to
                // fall between a3, towards cur, and a1, towards the corner before; at next, a6
                // between a2 and a4. In a square prev sees these at 0, 45 and 90 degrees. The
                // added turns undo the wrap at 180 degrees, and 0.002 keeps the diagonal off the
                // neighbouring edges.
                double a1 = angleOf(sub(at(i - 2), prev));
                double a2 = angleOf(sub(at(i + 2), next));
                const double a3 = angleOf(sub(cur, prev));
                const double a4 = angleOf(sub(cur, next));
                double a5 = angleOf(sub(next, prev));
                double a6 = angleOf(sub(prev, next));
                a1 += a1 < a3 ? TWO_PI_D : 0.0;
                a5 += a5 < a3 ? TWO_PI_D : 0.0;
                a6 -= a6 > a4 ? TWO_PI_D : 0.0;
                a2 -= a2 > a4 ? TWO_PI_D : 0.0;
                bad = a1 - 0.002 < a5 || a2 + 0.002 > a6;
            }
            if (!bad && score > bestScore)
            {
                bestScore = score;
                bestCorner = i;
            }
        }
        if (bestCorner < 0)
        {
            return false;
        }
        const int i = bestCorner;
        const uint32_t before = vids[static_cast<size_t>((i - 1 + n) % n)];
        const uint32_t after = vids[static_cast<size_t>((i + 1) % n)];
        // With no flags the cut is not a terrain edge, so floodRegion would not link across it;
        // the link is written directly below.
        const uint32_t cut = addEdge(before, after, 0);
        if (cut == AI_NO_INDEX)
        {
            return false;
        }
        const auto ear = static_cast<int32_t>(list.size());
        const auto index = static_cast<int32_t>(r);
        // Region r keeps the rest of the polygon and the ear becomes a new entry. They start on
        // the cut from opposite ends, so each walk stays on its own side.
        list[r] = {before, cut};
        list.push_back({after, cut});
        for (uint32_t side :
             {eids[static_cast<size_t>((i - 1 + n) % n)], eids[static_cast<size_t>(i)]})
        {
            // The two clipped sides now belong to the ear, so links that named r there must
            // follow. Sides that are not passages have no entry.
            auto link = links.find(side);
            if (link != links.end())
            {
                link->second.regionA = link->second.regionA == index ? ear : link->second.regionA;
                link->second.regionB = link->second.regionB == index ? ear : link->second.regionB;
            }
        }
        links[cut] = {ear, index, cut, after, before};
    }
}
