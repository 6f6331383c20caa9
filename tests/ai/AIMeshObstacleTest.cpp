/*
 * Checks how objects standing on the terrain shape the mesh, first in the graph and then in the
 * finished file. The AIMeshObstacle tests put quads on flat ground, pass them to addObstacle and
 * look at the blocked edges this leaves in a CAIMeshGraph. The AIMeshBuild tests run
 * buildAIMeshFile from a start point and read its bytes back through parseAIMeshFile, so they
 * cover writer and reader together. Steep rings raised in the terrain keep those builds to a small
 * area.
 */
#include "ai/AIMeshFile.h"
#include "ai/AIObjectTests.h"
#include "ai/build/AIMeshBuilder.h"
#include "ai/build/CAIMeshGraph.h"
#include "core/CHierarchyNode.h"
#include "display/CMaterial.h"
#include "meshes/CAnimController.h"
#include "meshes/CMesh.h"
#include "objects/CStructure.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"
#include "tests/ai/ObstacleMeshes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// The live edges that the footprint added: blocked and not from the terrain.
std::vector<uint32_t> footprintEdges(const CAIMeshGraph& graph)
{
    std::vector<uint32_t> result;
    for (uint32_t e = 0; e < graph.edges.size(); ++e)
    {
        // An edge without an end0 is no longer in use and is passed over. The flags are compared
        // as a whole, so a blocked edge that carries a further flag is left out too.
        if (graph.edges[e].end0 != AI_NO_INDEX && graph.edges[e].flags == AI_EDGE_BLOCKED)
        {
            result.push_back(e);
        }
    }
    return result;
}

// Answers false to every call, so the build is never asked to stop and runs to its end.
bool noStop(const std::string&) { return false; }

bool parse(const std::vector<uint8_t>& bytes, AIMeshTables& tables)
{
    std::vector<uint8_t> padded = bytes;
    // Sixteen zero bytes follow the data, while the cursor below still gets the length without
    // them.
    padded.resize(bytes.size() + 16, 0);
    std::string message;
    return parseAIMeshFile("built.aim", CRecordCursor(padded.data(), bytes.size()), tables,
                           message);
}
} // namespace

TEST(AIMeshObstacle, AWallOnFlatGroundBlocksAlongItsFoot)
{
    CTerrain terrain;
    terrain.createFlat(); // ground at height 10
    CAIMeshGraph graph(&terrain);
    CHierarchyNode node("wall");
    const CRef<CMesh> mesh = quadMesh("wall", {wall(1000, 1010, 1050, 1010)});
    giveMesh(node, mesh.get());
    // Row 3 holds the position. The quads are given relative to the node, so a y of 10 sets the
    // foot of the wall on the ground.
    node.transform.setRow(3, {0, 10, 0});
    ASSERT_TRUE(graph.addObstacle(node, node.transform));
    const std::vector<uint32_t> pieces = footprintEdges(graph);
    ASSERT_FALSE(pieces.empty());
    float low = 1e9f;
    float high = -1e9f;
    for (uint32_t e : pieces)
    {
        for (uint32_t v : {graph.edges[e].end0, graph.edges[e].end1})
        {
            const CVector3& p = graph.vertices[v].position;
            EXPECT_NEAR(p.z, 1010.0f, 0.05f);
            // The graph is flat: its vertices have y 0 even though the ground is at 10.
            EXPECT_EQ(p.y, 0.0f);
            low = std::min(low, p.x);
            high = std::max(high, p.x);
        }
    }
    // The wall may be split into several pieces, so the outermost ends of all of them are compared
    // with its two ends.
    EXPECT_NEAR(low, 1000.0f, 0.05f);
    EXPECT_NEAR(high, 1050.0f, 0.05f);
}

TEST(AIMeshObstacle, WhatAFootprintTakesFromTheHierarchy)
{
    struct Case
    {
        const char* what;
        // Picks the rule for the node: a name starting with H_HUL drops the node with its
        // children, while H_POLY drops only the node's own faces.
        const char* rootMeshName;
        std::vector<Quad> rootQuads;
        bool animated;
        bool withChild; // a child node carrying one wall
        bool expectPieces;
    };
    // Heights are relative to the root at y 10. A slab at 0.5 is close enough to the ground to
    // leave a footprint, one at 2 is too high, and one at -1 is buried. The tilted slab runs from
    // 9 to 10.5 in the world, so it passes through the ground and counts. Rows with a child tell a
    // rule that skips one node's faces from a rule that skips the whole branch.
    const Case cases[] = {
        {"slab half a unit above the ground",
         "slab",
         {slab(1000, 1000, 40, 0.5f)},
         false,
         false,
         true},
        {"slab two units above the ground", "slab", {slab(1000, 1000, 40, 2)}, false, false, false},
        {"slab tilted into the ground",
         "slab",
         {{CVector3{1000, -1, 1000}, CVector3{1040, 0.5f, 1000}, CVector3{1040, 0.5f, 1040},
           CVector3{1000, -1, 1040}}},
         false,
         false,
         true},
        {"slab wholly below the ground", "slab", {slab(1000, 1000, 40, -1)}, false, false, false},
        {"hulk", "H_HULK", {wall(1000, 1010, 1050, 1010)}, false, true, false},
        {"any name starting H_HUL", "H_HULX", {wall(1000, 1010, 1050, 1010)}, false, true, false},
        {"polygon root: its own faces skipped",
         "H_POLY",
         {wall(1000, 1010, 1050, 1010)},
         false,
         false,
         false},
        {"polygon root: its children cut",
         "H_POLY",
         {wall(1000, 1010, 1050, 1010)},
         false,
         true,
         true},
        {"animated node and its children",
         "wall",
         {wall(1000, 1010, 1050, 1010)},
         true,
         true,
         false},
        {"a face outside the map is skipped",
         "wall",
         {wall(-10, 1010, 30, 1010)},
         false,
         false,
         false},
    };
    CTerrain terrain;
    terrain.createFlat();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CAIMeshGraph graph(&terrain);
        auto* root = new CHierarchyNode("root");
        // Takes over the reference that came with new, so the root is released at the end of each
        // round.
        CRef<CHierarchyNode> owner = CRef<CHierarchyNode>::adopt(root);
        const CRef<CMesh> rootMesh = quadMesh(c.rootMeshName, c.rootQuads);
        giveMesh(*root, rootMesh.get());
        if (c.animated)
        {
            // Having a controller is what makes the node count as animated; one built from nullptr
            // is enough.
            root->setAnimController(
                CRef<CAnimController>::adopt(new CAnimController(nullptr)).get());
        }
        const CRef<CMesh> childMesh = quadMesh("wall", {wall(0, 0, 50, 0)});
        if (c.withChild)
        {
            auto* child = new CHierarchyNode("child");
            root->addChild(child);
            giveMesh(*child, childMesh.get());
            child->transform.setRow(3, {1000, 0, 1030}); // placed relative to the root
        }
        // With the root here, the child's wall stands from (1000, 10, 1030) to (1050, 10, 1030).
        root->transform.setRow(3, {0, 10, 0});
        // Succeeds for the skipped cases too: an object that leaves no footprint is not a failure.
        ASSERT_TRUE(graph.addObstacle(*root, root->transform));
        EXPECT_EQ(!footprintEdges(graph).empty(), c.expectPieces);
    }
}

TEST(AIMeshObstacle, AnObjectPartlyOutsideTheMapCutsItsInsideFaces)
{
    CTerrain terrain;
    terrain.createFlat();
    CAIMeshGraph graph(&terrain);
    CHierarchyNode node("walls");
    // The first wall starts at x -10, off the map, and is dropped whole. The second lies inside,
    // so every piece must be at z 60 and none at z 40.
    const CRef<CMesh> mesh = quadMesh("walls", {wall(-10, 40, 30, 40), wall(10, 60, 50, 60)});
    giveMesh(node, mesh.get());
    node.transform.setRow(3, {0, 10, 0});
    ASSERT_TRUE(graph.addObstacle(node, node.transform));
    const std::vector<uint32_t> pieces = footprintEdges(graph);
    ASSERT_FALSE(pieces.empty());
    for (uint32_t e : pieces)
    {
        EXPECT_NEAR(graph.vertices[graph.edges[e].end0].position.z, 60.0f, 0.05f);
    }
}

TEST(AIMeshObstacle, WhichObjectsAreObstacles)
{
    auto structure = CRef<CStructure>::adopt(new CStructure("hut", nullptr));
    EXPECT_TRUE(isAIMeshObstacle(*structure));
    structure->breakaway = 1;
    EXPECT_FALSE(isAIMeshObstacle(*structure));
    // Cleared again so that the next check depends on aiIgnore alone.
    structure->breakaway = 0;
    structure->aiIgnore = 1;
    EXPECT_FALSE(isAIMeshObstacle(*structure));
    // A plain hierarchy node is no structure and does not count, whatever it looks like.
    const CHierarchyNode plain("rock");
    EXPECT_FALSE(isAIMeshObstacle(plain));
}

// A walled yard on flat ground: built from inside it the mesh is the yard alone, closed off by
// the walls; built from outside (inside a ring of slopes) the yard is a hole in the mesh.
TEST(AIMeshBuild, AStructureCutsItsFootprintOutOfTheMesh)
{
    CTerrain terrain;
    terrain.createFlat();
    // Steps of 16 raise each ground point along the four sides from 10 to 200, which leaves no gap
    // in the ring. Both 800 and 1280 are multiples of 16, so the sides meet at the corners.
    for (int v = 800; v <= 1280; v += 16)
    {
        for (int edge : {800, 1280})
        {
            terrain.setHeightAt(float(v), float(edge), 200.0f);
            terrain.setHeightAt(float(edge), float(v), 200.0f);
        }
    }
    auto yard = CRef<CStructure>::adopt(new CStructure("yard", nullptr));
    const CRef<CMesh> mesh = quadMesh("yard", box(70));
    giveMesh(*yard, mesh.get());
    // 1003 and 1005 are not multiples of 16, so the walls cut across the ground squares instead of
    // following their borders.
    yard->transform.setRow(3, {1003, 10, 1005});
    const std::vector<const CHierarchyNode*> obstacles{yard.get()};
    auto inYard = [](float x, float z)
    { return x > 1003.0f && x < 1073.0f && z > 1005.0f && z < 1075.0f; };

    const AIMeshBuildResult inside = buildAIMeshFile(&terrain, {1040, 10, 1040}, obstacles, noStop);
    ASSERT_TRUE(inside.ok);
    EXPECT_FALSE(inside.leaked);
    AIMeshTables tables;
    ASSERT_TRUE(parse(inside.file, tables));
    ASSERT_FALSE(tables.nodes.empty());
    float area = 0.0f;
    for (const AIMeshNode& node : tables.nodes)
    {
        EXPECT_TRUE(inYard(node.centre.x, node.centre.z)) << node.centre.x << " " << node.centre.z;
        const CVector3& a = tables.points[node.corners[0]];
        const CVector3& b = tables.points[node.corners[1]];
        const CVector3& c = tables.points[node.corners[2]];
        // Half the cross product in x and z gives the triangle's area. The centres alone would not
        // reveal a hole, but a missing or doubled triangle moves the sum away from 70 * 70 = 4900.
        area += 0.5f * std::fabs((b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z));
    }
    EXPECT_NEAR(area, 70.0f * 70.0f, 1.0f);

    const AIMeshBuildResult outside = buildAIMeshFile(&terrain, {900, 10, 900}, obstacles, noStop);
    ASSERT_TRUE(outside.ok);
    EXPECT_FALSE(outside.leaked);
    // Reuses the tables of the first build; nodes left over from it would lie in the yard and fail
    // the loop below.
    ASSERT_TRUE(parse(outside.file, tables));
    ASSERT_FALSE(tables.nodes.empty());
    for (const AIMeshNode& node : tables.nodes)
    {
        EXPECT_FALSE(inYard(node.centre.x, node.centre.z)) << node.centre.x << " " << node.centre.z;
    }
}

TEST(AIMeshBuild, NodesCarryTheSurfaceCodeOfTheirGround)
{
    CTerrain terrain;
    terrain.createFlat();
    for (int v = 1024; v <= 1120; v += 16)
    {
        for (int edge : {1024, 1120})
        {
            terrain.setHeightAt(float(v), float(edge), 200.0f);
            terrain.setHeightAt(float(edge), float(v), 200.0f);
        }
    }
    auto* road = new CMaterial();
    road->textures[ZONE_TEXTURE_SLOT] = 0; // no display: a texture that is not loaded
    // The name decides the surface code: this one stands for 33 in any case, and the ground around
    // it has code 0.
    terrain.zones->addZone(road, "LVZ4LNRD.BMP");
    // The quadrant from (1056, 1056) to (1072, 1072) is road.
    terrain.getCluster(terrain.clusterIndexAt(1060, 1060))->setQuadrantZone(1060, 1060, road);
    const AIMeshBuildResult result = buildAIMeshFile(&terrain, {1060, 10, 1060}, {}, noStop);
    ASSERT_TRUE(result.ok);
    AIMeshTables tables;
    ASSERT_TRUE(parse(result.file, tables));
    int roads = 0;
    for (const AIMeshNode& node : tables.nodes)
    {
        const bool onRoad = node.centre.x > 1056 && node.centre.x < 1072 && node.centre.z > 1056 &&
                            node.centre.z < 1072;
        EXPECT_EQ(node.surface, onRoad ? 33 : 0);
        roads += onRoad ? 1 : 0;
        for (const AIMeshNodeEdge& edge : node.edges)
        {
            // A neighbour of -1 marks an edge with nothing beyond it and must not be used as an
            // index.
            if (edge.neighbour >= 0)
            {
                EXPECT_EQ(edge.neighbourSurface,
                          tables.nodes[static_cast<size_t>(edge.neighbour)].surface);
            }
        }
    }
    // The road square is 16 by 16 and ends up as two triangles, so exactly two nodes carry its
    // code.
    EXPECT_EQ(roads, 2);
}
