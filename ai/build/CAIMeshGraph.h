#pragma once

#include "core/CVector3.h"

#include <cstdint>
#include <map>
#include <vector>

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

// The planar graph the AI mesh is built in: the terrain's 16-unit triangulation of the x-z plane,
// each vertex keeping the ring of its edges sorted by direction so faces can be walked.
class CAIMeshGraph
{
  public:
    static constexpr int GRID = 257;
    static constexpr int CELLS = 256;
    static constexpr uint32_t MAX_VERTICES = 196608;
    static constexpr uint32_t MAX_EDGES = 524288;

    explicit CAIMeshGraph(const CTerrain* terrain);

    // AI_NO_INDEX when a store is full.
    uint32_t addVertex(float x, float y, float z);
    // AI_NO_INDEX when an end is AI_NO_INDEX, the ends are equal, or the store is full.
    uint32_t addEdge(uint32_t end0, uint32_t end1, uint32_t flags);
    void removeEdge(uint32_t edge);
    double edgeAngle(uint32_t edge, uint32_t vertex) const;
    void insertIntoRing(uint32_t vertex, uint32_t edge);
    void removeFromRing(uint32_t vertex, uint32_t edge);
    void nextAroundFace(uint32_t& edge, uint32_t& vertex) const;
    uint32_t otherEnd(uint32_t edge, uint32_t vertex) const;
    CVector3 faceCentroid(const AIMeshRegion& region) const;
    int regionCorners(const AIMeshRegion& region) const;

    bool isFlatTerrainFace(int half, int i, int j) const;

    void markShortTerrainEdges();
    uint32_t simplify();
    bool findStartRegion(float x, float z, AIMeshRegion& region) const;
    // Files the region's passable edges; false when the region touches the map border.
    bool floodRegion(const AIMeshRegion& region,
                     AILinkTable& frontier,
                     AILinkTable& links,
                     int32_t index) const;
    // Cuts region r into triangles appended to the list; false when no corner gives an ear (the
    // rest of the region is then left out of the list's triangles: it stays as it was).
    bool triangulateRegion(uint32_t r, AILinkTable& links, std::vector<AIMeshRegion>& list);

    bool overflowed() const { return m_overflow; }

    std::vector<AIGraphVertex> vertices;
    std::vector<AIGraphEdge> edges;
    const CTerrain* terrain;

  private:
    uint32_t replaceEdge(uint32_t edge, uint32_t end0, uint32_t end1);
    uint32_t slopeBlockFlag(int halfA, int iA, int jA, int halfB, int iB, int jB) const;
    bool m_overflow = false;
};

// Geometric predicates of the build, symmetric in their arguments.
float distanceSquared(CVector3 a, CVector3 b);
bool pointsNear(const CVector3& a, const CVector3& b);     // within 0.05
bool pointsVeryNear(const CVector3& a, const CVector3& b); // within 0.02
