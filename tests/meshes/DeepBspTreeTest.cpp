// BSP trees of any depth load and answer segment tests: a chain built here, deeper than any
// native stack of recursive walks would allow, and the tree our exporter writes for a sphere.
#include "meshes/CMesh.h"
#include "meshes/MeshFileLoader.h"
#include "platform/CProcesses.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "tests/core/ResourceFolder.h"
#include "tests/meshes/LoaderFixture.h"
#include "tests/meshes/MeshFileBuilder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

void emptyObject(CMeshFileBuilder& b, const char* name, int child)
{
    b.string(name, 32, ";name").words({-1}, ";parent").words({-1}, ";sibling");
    b.words({child}, ";child");
    b.floats({1, 0, 0, 0}).floats({0, 1, 0, 0}).floats({0, 0, 1, 0}).floats({0, 0, 0, 1});
    b.words({0}).words({0}).words({0}).words({0}).words({0}).words({0}).words({0}).sep();
}

// Version 9, no materials: ROOT and "chain", whose triangles lie one above the other at heights
// 0 .. levels - 1 (normals up), each node's front the node above it.
std::string chainFile(int levels)
{
    CMeshFileBuilder b;
    b.longs({9}).longs({0}).longs({2}).longs({0}).sep();
    emptyObject(b, "ROOT", 1);
    const int corners = 3 * levels;
    b.string("chain", 32).words({0}).words({-1}).words({-1});
    b.floats({1, 0, 0, 0}).floats({0, 1, 0, 0}).floats({0, 0, 1, 0}).floats({0, 0, 0, 1});
    b.words({corners}).words({corners}).words({corners}).words({0}).words({levels});
    b.words({levels}).words({0}).sep();
    for (int k = 0; k < levels; ++k)
    {
        const float y = float(k);
        b.floats({-1, y, -1}).floats({0, y, 1}).floats({1, y, -1});
    }
    for (int k = 0; k < corners; ++k)
    {
        b.floats({0, 1, 0});
    }
    for (int k = 0; k < corners; ++k)
    {
        b.floats({0, 0});
    }
    for (int k = 0; k < levels; ++k)
    {
        b.words({0}).words({3 * k, 3 * k + 1, 3 * k + 2});
    }
    for (int k = 0; k < levels; ++k)
    {
        b.words({k + 1 < levels ? k + 1 : -1}).words({-1}).words({1}).words({k});
    }
    return b.binary;
}

// The number of nodes on the longest path from the root.
size_t treeDepth(const CMesh& mesh)
{
    size_t deepest = 0;
    std::vector<std::pair<int32_t, size_t>> pending = {{0, 1}};
    while (!pending.empty())
    {
        const auto [index, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        for (const int32_t child :
             {mesh.bspNodes[size_t(index)].front, mesh.bspNodes[size_t(index)].back})
        {
            if (child >= 0)
            {
                pending.push_back({child, depth + 1});
            }
        }
    }
    return deepest;
}

// A sphere of radius 10 with 100 segments around and 50 from pole to pole: 9,800 triangles,
// their corners wound so that the normals point outward, as a scene description of vx9host.
std::string sphereScene()
{
    constexpr int AROUND = 100;
    constexpr int RINGS = 50;
    constexpr double PI = 3.14159265358979323846;
    std::string vertices = "[0, 10, 0]";
    for (int ring = 1; ring < RINGS; ++ring)
    {
        const double theta = PI * ring / RINGS;
        for (int k = 0; k < AROUND; ++k)
        {
            const double phi = 2.0 * PI * k / AROUND;
            char text[96];
            std::snprintf(text, sizeof text, ", [%.6f, %.6f, %.6f]",
                          10.0 * std::sin(theta) * std::cos(phi), 10.0 * std::cos(theta),
                          10.0 * std::sin(theta) * std::sin(phi));
            vertices += text;
        }
    }
    vertices += ", [0, -10, 0]";
    const int bottom = 1 + (RINGS - 1) * AROUND;
    const auto at = [](int ring, int k) { return 1 + (ring - 1) * AROUND + k % AROUND; };
    std::string polygons;
    const auto triangle = [&polygons](int a, int b, int c)
    {
        polygons += (polygons.empty() ? "" : ", ") + std::string("{\"vertices\": [") +
                    std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c) + "]}";
    };
    for (int k = 0; k < AROUND; ++k)
    {
        triangle(0, at(1, k + 1), at(1, k));
        for (int ring = 1; ring + 1 < RINGS; ++ring)
        {
            triangle(at(ring, k), at(ring, k + 1), at(ring + 1, k + 1));
            triangle(at(ring, k), at(ring + 1, k + 1), at(ring + 1, k));
        }
        triangle(bottom, at(RINGS - 1, k), at(RINGS - 1, k + 1));
    }
    return "{\"models\": [{\"name\": \"sphere\", \"mesh\": {\"vertices\": [" + vertices +
           "], \"polygons\": [" + polygons + "]}}]}";
}

} // namespace

TEST(DeepBspTree, AChainDeeperThanAnyRecursionLoadsAndIsWalkedToItsEnd)
{
    constexpr int LEVELS = 6000;
    LoaderFixture fixture;
    fixture.folder.write("chain.sbx", chainFile(LEVELS));
    fixture.folder.start();
    const std::vector<MeshFrame> frames = loadMeshFrames("chain.six");
    ASSERT_EQ(frames.size(), 2u) << (fixture.boxes().empty() ? "" : fixture.boxes()[0].text);
    const CMesh& mesh = *frames[1].mesh;
    ASSERT_EQ(mesh.bspNodes.size(), size_t(LEVELS));
    EXPECT_EQ(treeDepth(mesh), size_t(LEVELS));

    // Straight down through every level: each node hits and the deepest one writes last.
    const CVector3 from{0.0f, LEVELS + 1.0f, 0.0f};
    const CVector3 to{0.0f, -1.0f, 0.0f};
    SegmentHit faces;
    ASSERT_TRUE(mesh.bspNodes[0].intersectSegmentFaces(mesh, from, to, faces));
    EXPECT_FLOAT_EQ(faces.point.y, LEVELS - 1.0f);
    EXPECT_FLOAT_EQ(faces.t, 2.0f / (LEVELS + 2.0f));
    SegmentHit textured;
    ASSERT_TRUE(mesh.bspNodes[0].intersectSegmentTextured(mesh, from, to, textured));
    EXPECT_FLOAT_EQ(textured.point.y, LEVELS - 1.0f);
    EXPECT_EQ(textured.face, &mesh.faces[LEVELS - 1]);
}

// vx9host exports the sphere with BSP trees on, in both forms; the editor's loader reads each
// (a tree deeper than 4,096 levels was refused) and the tree answers a ray from above.
TEST(DeepBspTree, TheExportersSphereWithItsTreeLoads)
{
    LoaderFixture fixture;
    fixture.folder.write("sphere.json", sphereScene());
    for (const char* binary : {"0", "1"})
    {
        SCOPED_TRACE(binary);
        int exitCode = -1;
        ASSERT_TRUE(CSystemProcesses().runAndWait(
            {GS_HOST_PATH, "VX9_EXPORT_BSP=1", std::string("VX9_EXPORT_BINARY=") + binary,
             "VX9_EXPORT_TEXTURES=0", "VX9PATH=" + fixture.folder.path(),
             fixture.folder / "sphere.json"},
            exitCode));
        ASSERT_EQ(exitCode, 0);
    }
    fixture.folder.start();
    for (const char* name : {"sphere.sbx", "sphere.six"})
    {
        SCOPED_TRACE(name);
        // The loader takes the binary form when it exists; the text form is read once it is gone.
        const std::vector<MeshFrame> frames = loadMeshFrames("sphere.six");
        ASSERT_FALSE(frames.empty()) << (fixture.boxes().empty() ? "" : fixture.boxes()[0].text);
        const CMesh* sphere = nullptr;
        for (const MeshFrame& frame : frames)
        {
            sphere = frame.mesh->faces.size() == 9800 ? frame.mesh.get() : sphere;
        }
        ASSERT_NE(sphere, nullptr);
        // One material, drawn in parts that each fit a view's vertex pool.
        size_t triangles = 0;
        for (const std::unique_ptr<CQuickMesh>& quick : sphere->quickMeshes)
        {
            EXPECT_LE(quick->vertices.size(), QUICK_MESH_VERTEX_LIMIT);
            triangles += quick->triangles.size();
        }
        EXPECT_GT(sphere->quickMeshes.size(), 1u);
        EXPECT_EQ(triangles, 9800u);
        ASSERT_FALSE(sphere->bspNodes.empty());
        EXPECT_GT(treeDepth(*sphere), 4096u);
        SegmentHit hit;
        ASSERT_TRUE(sphere->bspNodes[0].intersectSegmentTextured(*sphere, {0.1f, 20.0f, 0.1f},
                                                                 {0.1f, 0.0f, 0.1f}, hit));
        EXPECT_NEAR(hit.point.y, 10.0f, 0.05f);
        EXPECT_GT(hit.normal.y, 0.99f);
        EXPECT_TRUE(fixture.boxes().empty());
        shutdownFileSystem();
        std::remove((fixture.folder / "sphere.sbx").c_str());
        fixture.folder.start();
    }
}
