/*
 * Checks the face lists and segment insertion of CAIMeshGraph, and some geometric predicates. The
 * graphs are built without a terrain, on a grid of 256 by 256 cells of 16 units, each cut into two
 * triangles. A face number is the triangle (0 for A, 1 for B) times 65536, plus the row times 256,
 * plus the column. The insertion tests add segments to a new graph and then look up the resulting
 * edges by position, so they do not depend on how new edges are numbered.
 */
#include "ai/build/CAIMeshGraph.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace
{
size_t blockedCount(const CAIMeshGraph& graph)
{
    // Counts edges whose flags are exactly AI_EDGE_BLOCKED, so a terrain edge that is blocked as
    // well is left out, and so are removed edges.
    return static_cast<size_t>(std::count_if(
        graph.edges.begin(), graph.edges.end(),
        [](const AIGraphEdge& e) { return e.end0 != AI_NO_INDEX && e.flags == AI_EDGE_BLOCKED; }));
}

bool listed(const CAIMeshGraph& graph, int face, uint32_t edge)
{
    const std::vector<uint32_t>& list = graph.faces[static_cast<size_t>(face)].edges;
    return std::find(list.begin(), list.end(), edge) != list.end();
}

// The live edge between two positions, or AI_NO_INDEX.
uint32_t edgeBetween(const CAIMeshGraph& graph, const CVector3& a, const CVector3& b)
{
    for (uint32_t e = 0; e < graph.edges.size(); ++e)
    {
        const AIGraphEdge& edge = graph.edges[e];
        // A removed edge has no vertex number to index with, so it is passed over before the
        // lookups.
        if (edge.end0 == AI_NO_INDEX)
        {
            continue;
        }
        const CVector3& p = graph.vertices[edge.end0].position;
        const CVector3& q = graph.vertices[edge.end1].position;
        if ((pointsNear(p, a) && pointsNear(q, b)) || (pointsNear(p, b) && pointsNear(q, a)))
        {
            return e;
        }
    }
    return AI_NO_INDEX;
}
} // namespace

TEST(CAIMeshGraph, ConstructionFacesListTheEdgesOfTheirTriangle)
{
    const CAIMeshGraph graph(nullptr);
    ASSERT_EQ(graph.faces.size(), 131072u);
    // 131,072 faces with three edges each make 393,216 entries, which equals 2 * 197,120 - 1,024.
    size_t listed = 0;
    for (const AIGraphFace& face : graph.faces)
    {
        EXPECT_EQ(face.edges.size(), 3u);
        listed += face.edges.size();
    }
    // Inner edges lie in two triangles, the 1024 border edges in one.
    EXPECT_EQ(listed, 2 * 197120u - 1024u);
    // Cell (1, 1) with a clear diagonal bit: A is the low corner's triangle, B the high one's.
    EXPECT_EQ(graph.faceAtPoint(20.0f, 20.0f), 0 * 65536 + 1 * 256 + 1);
    // Cell (1, 1) covers 16 to 32 on both axes with its diagonal at x + z = 48; 20 + 20 lies below
    // it and 30 + 30 above.
    EXPECT_EQ(graph.faceAtPoint(30.0f, 30.0f), 1 * 65536 + 1 * 256 + 1);
    const uint32_t lowX = edgeBetween(graph, {16, 0, 16}, {16, 0, 32});
    EXPECT_EQ(graph.faceBesideEdge(lowX, 0), 1 * 65536 + 1 * 256 + 0); // B of cell (0, 1)
    EXPECT_EQ(graph.faceBesideEdge(lowX, 1), 0 * 65536 + 1 * 256 + 1); // A of cell (1, 1)
    const uint32_t border = edgeBetween(graph, {0, 0, 16}, {0, 0, 32});
    EXPECT_EQ(graph.faceBesideEdge(border, 0), -1);
}

TEST(AIGraphFace, SegmentInsertionKeepsTheGraphPlanar)
{
    struct Case
    {
        const char* what;
        CVector3 a, b;
        size_t newVertices;
        size_t newEdges;
        size_t newBlocked;
    };
    // Each crossing of a terrain edge adds a vertex, the second half of the split edge and one
    // more piece of the segment. Across two edges, two ends and two crossings give 4 vertices, and
    // two halves and three pieces give 5 edges, of which the 3 pieces are blocked.
    const Case cases[] = {
        {"shorter than 0.05 after snapping", {20, 0, 20}, {20.04f, 0, 20}, 0, 0, 0},
        {"inside one triangle", {18, 0, 20}, {22, 0, 20}, 2, 1, 1},
        // (16, 20) and (28, 20) are made on the low-x edge and the diagonal.
        {"across two edges", {10, 0, 20}, {30, 0, 20}, 4, 5, 3},
        {"start on an edge splits it", {16, 0, 20}, {20, 0, 20}, 2, 2, 1},
        {"coincides with a terrain edge", {16, 0, 16}, {32.03f, 0, 16}, 0, 0, 0},
        {"end near a vertex joins it", {20, 0, 20}, {16.03f, 0, 16.02f}, 1, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CAIMeshGraph graph(nullptr);
        const size_t vertices = graph.vertices.size();
        const size_t edges = graph.edges.size();
        ASSERT_TRUE(graph.insertSegment(c.a, c.b, true));
        EXPECT_EQ(graph.vertices.size() - vertices, c.newVertices);
        EXPECT_EQ(graph.edges.size() - edges, c.newEdges);
        EXPECT_EQ(blockedCount(graph), c.newBlocked);
    }
}

TEST(AIGraphFace, CoincidentSegmentOnlyBlocksTheEdge)
{
    CAIMeshGraph graph(nullptr);
    const uint32_t e = edgeBetween(graph, {16, 0, 16}, {32, 0, 16});
    // 32.03 lies within the 0.05 tolerance of the vertex at 32, so the segment covers an existing
    // edge, which keeps its number and gains a flag.
    ASSERT_TRUE(graph.insertSegment({16, 0, 16}, {32.03f, 0, 16}, true));
    EXPECT_EQ(graph.edges[e].flags, AI_EDGE_TERRAIN | AI_EDGE_BLOCKED);
}

TEST(AIGraphFace, ACrossedTerrainEdgesNewHalfIsListedInBothFacesBesideIt)
{
    CAIMeshGraph graph(nullptr);
    ASSERT_TRUE(graph.insertSegment({10, 0, 20}, {30, 0, 20}, true));
    const uint32_t upper = edgeBetween(graph, {16, 0, 20}, {16, 0, 32});
    const uint32_t lower = edgeBetween(graph, {16, 0, 16}, {16, 0, 20});
    ASSERT_NE(upper, AI_NO_INDEX);
    ASSERT_NE(lower, AI_NO_INDEX);
    for (uint32_t half : {upper, lower})
    {
        // Only the pieces of the segment are blocked; the halves of the crossed edge keep the
        // terrain flag alone.
        EXPECT_EQ(graph.edges[half].flags, AI_EDGE_TERRAIN);
        EXPECT_TRUE(listed(graph, 1 * 65536 + 1 * 256 + 0, half)) << half;
        EXPECT_TRUE(listed(graph, 0 * 65536 + 1 * 256 + 1, half)) << half;
    }
    // The blocked chain runs (10, 20) - (16, 20) - (28, 20) - (30, 20).
    EXPECT_NE(edgeBetween(graph, {10, 0, 20}, {16, 0, 20}), AI_NO_INDEX);
    EXPECT_NE(edgeBetween(graph, {16, 0, 20}, {28, 0, 20}), AI_NO_INDEX);
    EXPECT_NE(edgeBetween(graph, {28, 0, 20}, {30, 0, 20}), AI_NO_INDEX);
}

TEST(AIGraphFace, ASegmentCrossingAnEarlierOneSplitsIt)
{
    CAIMeshGraph graph(nullptr);
    ASSERT_TRUE(graph.insertSegment({18, 0, 20}, {22, 0, 20}, true));
    const size_t vertices = graph.vertices.size();
    ASSERT_TRUE(graph.insertSegment({20, 0, 18}, {20, 0, 22}, true));
    EXPECT_EQ(graph.vertices.size() - vertices, 3u); // two ends and the crossing
    // Each of the two segments is cut in two at (20, 0, 20).
    EXPECT_EQ(blockedCount(graph), 4u);
    EXPECT_NE(edgeBetween(graph, {18, 0, 20}, {20, 0, 20}), AI_NO_INDEX);
    EXPECT_NE(edgeBetween(graph, {20, 0, 20}, {22, 0, 20}), AI_NO_INDEX);
    EXPECT_NE(edgeBetween(graph, {20, 0, 18}, {20, 0, 20}), AI_NO_INDEX);
    // A segment through the crossing vertex is joined to it.
    ASSERT_TRUE(graph.insertSegment({18, 0, 18}, {22, 0, 22}, true));
    EXPECT_NE(edgeBetween(graph, {18, 0, 18}, {20, 0, 20}), AI_NO_INDEX);
    EXPECT_NE(edgeBetween(graph, {20, 0, 20}, {22, 0, 22}), AI_NO_INDEX);
    // Every vertex ring stays sorted by direction.
    for (uint32_t v = 0; v < graph.vertices.size(); ++v)
    {
        const std::vector<uint32_t>& ring = graph.vertices[v].ring;
        for (size_t k = 1; k < ring.size(); ++k)
        {
            // Strictly less also rules out two edges leaving a vertex in the same direction.
            EXPECT_LT(graph.edgeAngle(ring[k - 1], v), graph.edgeAngle(ring[k], v)) << v;
        }
    }
}

TEST(AIGraphFace, SnagPromptTextAndAnswer)
{
    CAIMeshGraph graph(nullptr);
    std::string shown;
    graph.askStop = [&shown](const std::string& text)
    {
        shown = text;
        return true;
    };
    // The handler's true comes back as the result, and the text gives x and z only.
    EXPECT_TRUE(graph.reportSnag({12.5f, 0, 40.25f}));
    EXPECT_EQ(shown, "A segment centered at X = 12.500000, Z = 40.250000  snagged the AI mesh "
                     "constructor.  Please adjust your map.");
}

TEST(AIMeshPredicates, PointOnSegmentAndCrossing)
{
    CVector3 out;
    // The distance limit lies between 0.039 and 0.041, and out gets the point on the segment
    // rather than the point passed in.
    EXPECT_TRUE(pointOnSegment({0, 0, 0}, {10, 0, 0}, {5, 0, 0.039f}, &out));
    EXPECT_FLOAT_EQ(out.z, 0.0f);
    EXPECT_FALSE(pointOnSegment({0, 0, 0}, {10, 0, 0}, {5, 0, 0.041f}));
    // Along the segment there is no such tolerance: 0.01 past the end already fails.
    EXPECT_FALSE(pointOnSegment({0, 0, 0}, {10, 0, 0}, {10.01f, 0, 0}));
    // The y of 5 at one end does not matter, as the crossing is judged in x and z.
    EXPECT_TRUE(segmentsCross({0, 0, 0}, {10, 0, 10}, {0, 5, 10}, {10, 0, 0}, &out));
    EXPECT_FLOAT_EQ(out.x, 5.0f);
    EXPECT_FLOAT_EQ(out.z, 5.0f);
    // Touching at an end is no crossing; neither is a parallel pair.
    EXPECT_FALSE(segmentsCross({0, 0, 0}, {10, 0, 0}, {10, 0, -5}, {10, 0, 5}));
    EXPECT_FALSE(segmentsCross({0, 0, 0}, {10, 0, 0}, {0, 0, 1}, {10, 0, 1}));
}
