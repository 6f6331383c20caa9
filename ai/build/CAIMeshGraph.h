#pragma once

#include "core/CHashTable.h"
#include "core/CVector3.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CAIMeshGraph;
class CHierarchyNode;
class CMatrix43;
class CTerrain;

constexpr uint32_t AI_EDGE_BLOCKED = 1; // nothing may cross the edge
constexpr uint32_t AI_EDGE_TERRAIN = 2; // a terrain-cell edge or diagonal, or a piece of one
constexpr uint32_t AI_EDGE_BORDER = 4;  // on the map border
constexpr uint32_t AI_NO_INDEX = 0xFFFFFFFFu;

struct AIGraphVertex
{
    CVector3 position;
    std::vector<uint32_t> ring; // live edges, in increasing edgeAngle order
};

struct AIGraphEdge
{
    uint32_t end0 = AI_NO_INDEX; // both AI_NO_INDEX once removed
    uint32_t end1 = AI_NO_INDEX;
    uint32_t flags = 0;
};

// One triangle of the terrain's initial triangulation and the edges that lie in it, so that a new
// segment is tested only against the edges of the triangle it falls in. Edges are listed in the
// order they arrived, duplicates included; operations name them by their place in the list.
struct AIGraphFace
{
    std::vector<uint32_t> edges;

    void append(uint32_t edge);
    // Cuts segment a-b into the graph, splitting the edges it crosses. False only when the
    // designer chose to stop at a snag prompt.
    bool insertSegment(CVector3 a, CVector3 b, bool flag, CAIMeshGraph& graph);
    bool snapPoint(CAIMeshGraph& graph, CVector3& p, bool propagate);
    int locatePoint(const CAIMeshGraph& graph, CVector3& p, int skip) const;
    int findCrossing(const CAIMeshGraph& graph, CVector3 a, CVector3 b, CVector3& out) const;
    void splitEdgeAt(CAIMeshGraph& graph, int index, const CVector3& p);
    void insertPiece(const CVector3& p, const CVector3& q, CAIMeshGraph& graph, uint32_t flags);
    CVector3 pickDetour(const CAIMeshGraph& graph,
                        const CVector3& from,
                        const CVector3& to,
                        int index,
                        bool firstPass) const;
    int findEdgeByEnds(const CAIMeshGraph& graph, const CVector3& p, const CVector3& q) const;
    uint32_t findOrAddVertex(const CVector3& p, CAIMeshGraph& graph);
    void snapToNearerEnd(const CAIMeshGraph& graph, CVector3& p, int index) const;

  private:
    const CVector3& end0(const CAIMeshGraph& graph, int index) const;
    const CVector3& end1(const CAIMeshGraph& graph, int index) const;
};

// Asked when the build cannot go on as planned: true stops the build.
using AIMeshAskStop = std::function<bool(const std::string& text)>;

// A face of the planar graph: walked from vertex along edge with nextAroundFace.
struct AIMeshRegion
{
    uint32_t vertex = 0;
    uint32_t edge = 0;
};

// A passable edge seen from regionA (entered at vertex) and, once known, from regionB.
struct AIRegionLink
{
    int32_t regionA = -1;
    int32_t regionB = -1;
    uint32_t edge = 0;
    uint32_t vertex = 0;
    uint32_t otherVertex = 0;
};

// Keyed by edge index; iterated in ascending edge order.
using AILinkTable = std::map<uint32_t, AIRegionLink>;

// The flood's frontier: the passable edges seen from one region only, keyed by edge index in a
// hash table of 4096 buckets (the CRC-32 of the key) that owns copies of its links. Its first
// entry (the lowest bucket's newest) names the region flooded next, so the region numbers and
// the order of the file follow the table.
class AIFrontierTable : public CHashTableOf<AIRegionLink>
{
  public:
    static constexpr uint32_t BUCKETS = 4096;
    AIFrontierTable() : CHashTableOf(CHashTable::INTEGER | CHashTable::OWNS_VALUES, BUCKETS) {}
};

// The planar graph the AI mesh is built in: the terrain's 16-unit triangulation of the x-z plane,
// each vertex keeping the ring of its edges sorted by direction so faces can be walked.
class CAIMeshGraph
{
  public:
    static constexpr int GRID = 257;
    static constexpr int CELLS = 256;
    static constexpr uint32_t MAX_VERTICES = 196608;
    static constexpr uint32_t MAX_EDGES = 524288;
    static constexpr int FACES = 2 * CELLS * CELLS; // index = half x 65536 + j x 256 + i

    explicit CAIMeshGraph(const CTerrain* terrain);

    // AI_NO_INDEX when a store is full.
    uint32_t addVertex(float x, float y, float z);
    // AI_NO_INDEX when an end is AI_NO_INDEX, the ends are equal, or the store is full.
    uint32_t addEdge(uint32_t end0, uint32_t end1, uint32_t flags);
    void removeEdge(uint32_t edge);
    // Gives the edge new ends in the same slot, so lists holding its index stay valid.
    uint32_t replaceEdge(uint32_t edge, uint32_t end0, uint32_t end1);
    double edgeAngle(uint32_t edge, uint32_t vertex) const;
    void insertIntoRing(uint32_t vertex, uint32_t edge);
    void removeFromRing(uint32_t vertex, uint32_t edge);
    void nextAroundFace(uint32_t& edge, uint32_t& vertex) const;
    uint32_t otherEnd(uint32_t edge, uint32_t vertex) const;
    CVector3 faceCentroid(const AIMeshRegion& region) const;
    int regionCorners(const AIMeshRegion& region) const;

    bool isFlatTerrainFace(int half, int i, int j) const;
    // The construction face on one side (0 or 1) of a terrain edge or piece of one; -1 none.
    int faceBesideEdge(uint32_t edge, int side) const;
    // The construction face holding a point of the map.
    int faceAtPoint(float x, float z) const;

    // Cuts the ground footprint of node and its subtree (node placed by matrix) into the graph.
    // False when the designer chose to stop at a snag prompt.
    bool addObstacle(const CHierarchyNode& node, const CMatrix43& matrix);
    bool insertSegment(CVector3 a, CVector3 b, bool flag);
    // Shows a snag prompt for the piece centred at centre; true stops the build.
    bool reportSnag(const CVector3& centre) const;

    void markShortTerrainEdges();
    uint32_t simplify();
    bool findStartRegion(float x, float z, AIMeshRegion& region) const;
    // Files the region's passable edges; false when the region touches the map border.
    bool floodRegion(const AIMeshRegion& region,
                     AIFrontierTable& frontier,
                     AILinkTable& links,
                     int32_t index) const;
    // Cuts region r into triangles appended to the list; false when no corner gives an ear (the
    // rest of the region is then left out of the list's triangles: it stays as it was).
    bool triangulateRegion(uint32_t r, AILinkTable& links, std::vector<AIMeshRegion>& list);

    bool overflowed() const { return m_overflow; }

    std::vector<AIGraphVertex> vertices;
    std::vector<AIGraphEdge> edges;
    std::vector<AIGraphFace> faces; // FACES construction faces
    const CTerrain* terrain;
    AIMeshAskStop askStop = [](const std::string&) { return false; };

  private:
    uint32_t slopeBlockFlag(int halfA, int iA, int jA, int halfB, int iB, int jB) const;
    bool m_overflow = false;
};

// Geometric predicates of the build, symmetric in their arguments.
// Puts a and b in x, then y, then z order: 1 when they were in order, 0 equal, -1 swapped.
int orderPoints(CVector3& a, CVector3& b);
float distanceSquared(CVector3 a, CVector3 b);
bool pointsNear(const CVector3& a, const CVector3& b);     // within 0.05
bool pointsVeryNear(const CVector3& a, const CVector3& b); // within 0.02
// p within 0.04 of segment a-b and between its ends; out (when given) gets p moved onto the line,
// or p unchanged when the answer is false.
bool pointOnSegment(CVector3 a, CVector3 b, const CVector3& p, CVector3* out = nullptr);
// a-b and c-d cross strictly in the x-z plane; out (when given) gets the crossing on a-b.
bool segmentsCross(CVector3 a, CVector3 b, CVector3 c, CVector3 d, CVector3* out = nullptr);

// The vertical plane through p and q: unit normal n and distance d, n . x + d = 0 on it.
struct AIPlane
{
    CVector3 n;
    float d = 0.0f;
    float distance(const CVector3& x) const { return n.dot(x) + d; }
};
AIPlane verticalPlane(const CVector3& p, const CVector3& q);
