/*
 * Checks the AI mesh build from terrain to file bytes, and the graph steps on the way: the first
 * triangulation, walks round a face, ear clipping and the order of the flood. The tests of the
 * finished mesh start from a flat terrain, call buildAIMeshFile, read its bytes back through parse
 * and pass the tables to expectSoundMesh. The graph tests drive CAIMeshGraph directly, where a
 * region is named by a vertex and an edge, and nextAroundFace moves both on by one corner. The
 * last test records the text box shown at each stage.
 */
#include "ai/AIMeshFile.h"
#include "ai/build/AIMeshBuilder.h"
#include "ai/build/CAIMeshGraph.h"
#include "core/Crc32.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace
{
// Answers no to the question whether to stop, so a build goes on.
bool noStop(const std::string&) { return false; }

bool parse(const std::vector<uint8_t>& bytes, AIMeshTables& tables)
{
    // The spare bytes lie behind the length given to the cursor, so they are no part of the data
    // it is told of.
    std::vector<uint8_t> padded = bytes;
    padded.resize(bytes.size() + 16, 0); // records end in zero bytes
    std::string message;
    return parseAIMeshFile("built.aim", CRecordCursor(padded.data(), bytes.size()), tables,
                           message);
}

// Every neighbour link names a node that links back across the same two points.
void expectSoundMesh(const AIMeshTables& tables)
{
    for (size_t n = 0; n < tables.nodes.size(); ++n)
    {
        const AIMeshNode& node = tables.nodes[n];
        // A failed ASSERT_ leaves this helper only; the calling test goes on.
        ASSERT_EQ(node.cornerCount, 3);
        for (int k = 0; k < 3; ++k)
        {
            ASSERT_LT(node.corners[k], tables.points.size());
            const AIMeshNodeEdge& edge = node.edges[k];
            // Edge k runs from corner k to the next, and edge 2 back to corner 0.
            EXPECT_EQ(edge.pointA, node.corners[k]);
            EXPECT_EQ(edge.pointB, node.corners[(k + 1) % 3]);
            if (edge.neighbour < 0)
            {
                continue;
            }
            ASSERT_LT(static_cast<size_t>(edge.neighbour), tables.nodes.size());
            const AIMeshNode& other = tables.nodes[static_cast<size_t>(edge.neighbour)];
            bool back = false;
            for (int m = 0; m < 3; ++m)
            {
                // Both triangles are walked the same way round, so the shared edge runs in
                // opposite directions and its points are swapped.
                back = back || (other.edges[m].neighbour == static_cast<int32_t>(n) &&
                                other.edges[m].pointA == edge.pointB &&
                                other.edges[m].pointB == edge.pointA);
            }
            EXPECT_TRUE(back) << "node " << n << " edge " << k;
        }
    }
}

// A ring of grid samples raised high around the square [lo, hi] in x and z: the slopes beside it
// close the square off.
void raiseRing(CTerrain& terrain, int lo, int hi)
{
    // Samples lie 16 units apart, so lo and hi must be multiples of 16; 1024 to 1120 takes seven
    // samples a side.
    for (int v = lo; v <= hi; v += 16)
    {
        terrain.setHeightAt(float(v), float(lo), 200.0f);
        terrain.setHeightAt(float(v), float(hi), 200.0f);
        terrain.setHeightAt(float(lo), float(v), 200.0f);
        terrain.setHeightAt(float(hi), float(v), 200.0f);
    }
}
} // namespace

TEST(CAIMeshGraph, NewGraphIsTheTerrainTriangulationWithBorderEdgesMarked)
{
    CTerrain terrain;
    terrain.createFlat();
    const CAIMeshGraph graph(&terrain);
    // There are 257 * 257 vertices; the edges are 2 * 256 * 257 along the axes and 65,536
    // diagonals.
    EXPECT_EQ(graph.vertices.size(), 66049u);
    ASSERT_EQ(graph.edges.size(), 197120u);
    size_t border = 0;
    for (const AIGraphEdge& e : graph.edges)
    {
        const CVector3& a = graph.vertices[e.end0].position;
        const CVector3& b = graph.vertices[e.end1].position;
        // Both ends must share the border coordinate, or an inner edge that only touches the
        // border would count.
        const bool onBorder = (a.x == b.x && (a.x == 0.0f || a.x == 4096.0f)) ||
                              (a.z == b.z && (a.z == 0.0f || a.z == 4096.0f));
        EXPECT_EQ(e.flags, onBorder ? 7u : 2u);
        border += onBorder ? 1 : 0;
    }
    EXPECT_EQ(border, 4u * 256u);
}

TEST(CAIMeshGraph, WalkingAnEdgeFromEachEndGivesTheFacesOnItsTwoSides)
{
    const CAIMeshGraph graph(nullptr);
    // Inner edges have a triangle on each side; a border edge has the outer face (1024 corners)
    // on one side.
    for (uint32_t e : {2u, 5000u, 100000u})
    {
        // The end picked as the region's vertex selects which side of the edge is walked.
        EXPECT_EQ(graph.regionCorners({graph.edges[e].end0, e}), 3) << e;
        EXPECT_EQ(graph.regionCorners({graph.edges[e].end1, e}), 3) << e;
    }
    for (uint32_t e : {0u, 1u, 197119u})
    {
        const int a = graph.regionCorners({graph.edges[e].end0, e});
        const int b = graph.regionCorners({graph.edges[e].end1, e});
        EXPECT_EQ(std::min(a, b), 3) << e;
        EXPECT_EQ(std::max(a, b), 1024) << e;
    }
}

TEST(AIMeshPredicates, NearnessTolerances)
{
    struct Case
    {
        float apart;
        bool near;
        bool veryNear;
    };
    for (const Case c : {Case{0.05f, true, false}, Case{0.0501f, false, false},
                         Case{0.02f, true, true}, Case{0.0201f, true, false}})
    {
        const CVector3 a{0.0f, 0.0f, 0.0f};
        const CVector3 b{0.0f, 0.0f, c.apart};
        EXPECT_EQ(pointsNear(a, b), c.near) << c.apart;
        EXPECT_EQ(pointsNear(b, a), c.near) << c.apart;
        EXPECT_EQ(pointsVeryNear(a, b), c.veryNear) << c.apart;
    }
}

TEST(AIMeshBuild, ClosedAreaGivesASoundMeshOfItsInsideOnly)
{
    CTerrain terrain;
    terrain.createFlat();
    raiseRing(terrain, 1024, 1120); // 6 x 6 cells, the 4 x 4 inside ones flat
    const AIMeshBuildResult result =
        buildAIMeshFile(&terrain, {1060.0f, 10.0f, 1060.0f}, {}, noStop);
    ASSERT_TRUE(result.ok);
    EXPECT_FALSE(result.leaked);
    AIMeshTables tables;
    ASSERT_TRUE(parse(result.file, tables));
    // The size has to be accounted for to the byte: 18 fixed bytes, 12 for each point and 100 for
    // each node.
    EXPECT_EQ(result.file.size(),
              10 + 4 + 12 * tables.points.size() + 4 + 100 * tables.nodes.size());
    expectSoundMesh(tables);
    // The 4 by 4 flat cells give two triangles each.
    EXPECT_EQ(tables.nodes.size(), 32u);
    for (const CVector3& p : tables.points)
    {
        // The slope takes up the first cell inside the ring, so the flat part starts at 1024 + 16
        // and ends at 1120 - 16.
        EXPECT_GE(p.x, 1040.0f);
        EXPECT_LE(p.x, 1104.0f);
        EXPECT_NEAR(p.y, 10.0f, 0.001f);
    }
    for (const AIMeshNode& node : tables.nodes)
    {
        EXPECT_FLOAT_EQ(node.plane[1], 1.0f);
    }
}

TEST(AIMeshBuild, OpenMapKeepsTheLeakChainAndItsPathEndsAtTheStart)
{
    CTerrain terrain;
    terrain.createFlat();
    const AIMeshBuildResult result = buildAIMeshFile(&terrain, {40.0f, 10.0f, 40.0f}, {}, noStop);
    // A leak is not a failure: ok stays true and a file is still made.
    ASSERT_TRUE(result.ok);
    ASSERT_TRUE(result.leaked);
    ASSERT_FALSE(result.leakPath.empty());
    AIMeshTables tables;
    ASSERT_TRUE(parse(result.file, tables));
    expectSoundMesh(tables);
    EXPECT_EQ(tables.nodes.size(), result.leakPath.size());
    for (const CVector3& p : result.leakPath)
    {
        EXPECT_EQ(p.y, 11.0f); // one unit above the flat ground, whole units
    }
    // The last point must lie by the start, whose cell covers 32 to 48 on both axes.
    const CVector3& start = result.leakPath.back();
    EXPECT_LT(start.x, 48.0f);
    EXPECT_LT(start.z, 48.0f);
}

TEST(AIMeshBuild, StartOutsideTheMapIsRefused)
{
    CTerrain terrain;
    terrain.createFlat();
    const AIMeshBuildResult result =
        buildAIMeshFile(&terrain, {5000.0f, 0.0f, 5000.0f}, {}, noStop);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.file.empty());
    EXPECT_EQ(result.notices.size(), 1u);
}

namespace
{
// Removes every edge whose midpoint lies inside the hole; the region left there is returned,
// walked from a vertex on its outline.
AIMeshRegion openHole(CAIMeshGraph& graph, bool (*inside)(float x, float z))
{
    for (uint32_t e = 0; e < graph.edges.size(); ++e)
    {
        const AIGraphEdge& edge = graph.edges[e];
        if (edge.end0 == AI_NO_INDEX)
        {
            continue;
        }
        const CVector3& a = graph.vertices[edge.end0].position;
        const CVector3& b = graph.vertices[edge.end1].position;
        // The inside tests are strict at the square's border, so the outline edges, with their
        // midpoints on it, stay.
        if (inside(0.5f * (a.x + b.x), 0.5f * (a.z + b.z)))
        {
            graph.removeEdge(e);
        }
    }
    // The low-z outline edge from (160, 160) to (176, 160), walked to the side of the hole.
    const uint32_t v = 10 * 257 + 10;
    for (uint32_t e : graph.vertices[v].ring)
    {
        // Vertices are numbered 257 to a row along x, so v + 1 is (176, 160).
        if (graph.otherEnd(e, v) == v + 1)
        {
            const AIMeshRegion a{v, e};
            const AIMeshRegion b{v + 1, e};
            // The other side of the outline edge is a plain triangle, so more than three corners
            // tell the hole.
            return graph.regionCorners(a) > 3 ? a : b;
        }
    }
    return {};
}

bool insideSquare(float x, float z) { return x > 160.0f && x < 192.0f && z > 160.0f && z < 192.0f; }

// The >= keeps the two edges at 176 that bound the left-out quarter, so the L is three cells with
// eight corners.
bool insideL(float x, float z) { return insideSquare(x, z) && !(x >= 176.0f && z >= 176.0f); }

float area(const CAIMeshGraph& graph, const AIMeshRegion& region)
{
    // Takes half the cross product of two sides in x and z, so it holds only for a region of three
    // corners. The copies are needed because nextAroundFace changes its arguments.
    uint32_t e = region.edge;
    uint32_t v = region.vertex;
    CVector3 p[3];
    for (CVector3& corner : p)
    {
        corner = graph.vertices[v].position;
        graph.nextAroundFace(e, v);
    }
    return 0.5f *
           std::fabs((p[1].x - p[0].x) * (p[2].z - p[0].z) - (p[2].x - p[0].x) * (p[1].z - p[0].z));
}
} // namespace

TEST(CAIMeshGraph, EarClippingCutsConvexAndNonConvexRegionsIntoTilingTriangles)
{
    struct Case
    {
        bool (*inside)(float, float);
        int corners;
        float area;
    };
    // The square covers 32 * 32 = 1024 and the L three cells of 256.
    for (const Case& c : {Case{insideSquare, 8, 1024.0f}, Case{insideL, 8, 768.0f}})
    {
        CAIMeshGraph graph(nullptr);
        const AIMeshRegion hole = openHole(graph, c.inside);
        ASSERT_EQ(graph.regionCorners(hole), c.corners);
        std::vector<AIMeshRegion> list{hole};
        AILinkTable links;
        const size_t edgesBefore = graph.edges.size();
        ASSERT_TRUE(graph.triangulateRegion(0, links, list));
        // Cutting n corners into triangles takes n - 3 cuts and gives n - 2 triangles: 5 and 6 for
        // eight corners.
        ASSERT_EQ(list.size(), static_cast<size_t>(c.corners - 2));
        EXPECT_EQ(graph.edges.size() - edgesBefore, static_cast<size_t>(c.corners - 3));
        float total = 0.0f;
        for (const AIMeshRegion& r : list)
        {
            ASSERT_EQ(graph.regionCorners(r), 3);
            total += area(graph, r);
        }
        EXPECT_FLOAT_EQ(total, c.area); // no overlap, no gap
        // Every cut is a flag-0 edge linking the two triangles that share it.
        ASSERT_EQ(links.size(), static_cast<size_t>(c.corners - 3));
        for (const auto& [edge, link] : links)
        {
            EXPECT_EQ(graph.edges[edge].flags, 0u);
            ASSERT_GE(link.regionA, 0);
            ASSERT_GE(link.regionB, 0);
            EXPECT_NE(link.regionA, link.regionB);
            for (int32_t side : {link.regionA, link.regionB})
            {
                const AIMeshRegion& r = list[static_cast<size_t>(side)];
                uint32_t e = r.edge;
                uint32_t v = r.vertex;
                bool found = false;
                for (int k = 0; k < 3; ++k)
                {
                    found = found || e == edge;
                    graph.nextAroundFace(e, v);
                }
                EXPECT_TRUE(found) << "edge " << edge << " region " << side;
            }
        }
    }
}

// The flood takes its next region from the frontier in the hash table's order: the edge whose
// CRC-32 falls in the lowest of the 4096 buckets (the newest of that bucket), not the lowest edge.
TEST(AIMeshBuild, TheFrontierIsTakenInItsHashTablesOrder)
{
    CTerrain terrain;
    terrain.createFlat();
    CAIMeshGraph graph(&terrain);
    graph.markShortTerrainEdges();
    // simplify is repeated until it returns 0, so the flood starts from a graph with nothing left
    // to simplify.
    while (graph.simplify() != 0)
    {
    }
    AIMeshRegion start;
    ASSERT_TRUE(graph.findStartRegion(1060.0f, 1060.0f, start));
    AIFrontierTable frontier;
    AILinkTable links;
    ASSERT_TRUE(graph.floodRegion(start, frontier, links, 0));

    std::vector<uint32_t> edges; // region 0's edges in the order of its walk
    uint32_t e = start.edge;
    uint32_t v = start.vertex;
    // Stops only when edge and vertex both return, since a walk can pass the same edge twice, once
    // from each end.
    do
    {
        edges.push_back(e);
        graph.nextAroundFace(e, v);
    } while (e != start.edge || v != start.vertex);
    ASSERT_EQ(frontier.count(), edges.size());
    uint32_t expected = edges.front();
    for (const uint32_t edge : edges)
    {
        const uint32_t bucket = crc32Int(int32_t(edge)) % AIFrontierTable::BUCKETS;
        // With buckets 7, 3 and 3 in walk order the third edge is expected, as <= lets a later one
        // in the same bucket take over.
        if (bucket <= crc32Int(int32_t(expected)) % AIFrontierTable::BUCKETS)
        {
            expected = edge; // a later insertion heads its bucket's chain
        }
    }
    ASSERT_NE(frontier.first(), nullptr);
    EXPECT_EQ(frontier.first()->edge, expected);
    EXPECT_EQ(frontier.first()->regionA, 0);
    // No region has been found on the far side yet.
    EXPECT_EQ(frontier.first()->regionB, -1);
    // Makes sure that the example can tell hash order from taking the lowest edge.
    EXPECT_NE(expected, *std::min_element(edges.begin(), edges.end()));
}

// Each stage of a build shows its "One Moment" text in the platform's modeless box, replacing the
// last one; the build ends cleaning up and closes the box, a failed build too.
TEST(AIMeshBuild, EachStageShowsItsBoxAndTheEndClosesIt)
{
    CHeadlessPlatform platform;
    // Must stay alive during the builds, as showAIMeshStage is not handed the platform but finds
    // it through this scope.
    CPlatformScope scope{platform};
    CTerrain terrain;
    terrain.createFlat();
    raiseRing(terrain, 1024, 1120);
    const struct
    {
        CVector3 start;
        std::vector<std::string> boxes;
    } cases[] = {
        {{1060.0f, 10.0f, 1060.0f},
         {"One Moment - Finding Intersections...", "One Moment - Connecting AI Mesh...",
          "One Moment - Constructing AI Mesh...", "One Moment - Cleaning up AI Mesh...", ""}},
        {{-50.0f, 10.0f, 1060.0f},
         {"One Moment - Finding Intersections...", "One Moment - Connecting AI Mesh...",
          "One Moment - Cleaning up AI Mesh...", ""}},
    };
    // The second start lies outside the map at x = -50, so that build skips the constructing stage
    // but still cleans up.
    for (const auto& c : cases)
    {
        std::vector<std::string> shown;
        buildAIMeshFile(&terrain, c.start, {}, noStop,
                        [&](const char* text)
                        {
                            showAIMeshStage(text);
                            // Read right after each message, as the next one replaces it; a closed
                            // box holds no text.
                            const auto& box = platform.userInterface().chrome().progressText;
                            shown.push_back(box ? *box : "");
                        });
        EXPECT_EQ(shown, c.boxes);
    }
}
