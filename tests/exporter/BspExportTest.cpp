#include "exporter/BspExport.h"

#include "exporter/ExportGlobals.h"
#include "exporter/host/CMemoryHost.h"

#include <gtest/gtest.h>
#include <set>

namespace
{

ExportedObject mesh(std::vector<std::array<float, 3>> vertices,
                    std::vector<std::array<int, 3>> triangles)
{
    ExportedObject record;
    record.name = "mesh";
    record.vertices = std::move(vertices);
    for (const auto& t : triangles)
    {
        record.triangles.push_back({0, t[0], t[1], t[2]});
        record.normals.resize(record.vertices.size(), {0, 0, 1, 1});
    }
    return record;
}

struct Node
{
    int front, back;
    std::vector<int> faces;
    bool operator==(const Node&) const = default;
};

std::vector<Node> build(ExportedObject record)
{
    CMemoryHost host;
    gHost = &host;
    EXPECT_TRUE(exportBsp(record));
    std::vector<Node> nodes;
    for (const ExportedBspNode& n : record.bspNodes)
    {
        nodes.push_back({n.front, n.back, n.faces});
    }
    return nodes;
}

// The closed box -1..1 with outward faces, two triangles per side.
ExportedObject box()
{
    std::vector<std::array<float, 3>> v;
    for (float x : {-1.0f, 1.0f})
    {
        for (float y : {-1.0f, 1.0f})
        {
            for (float z : {-1.0f, 1.0f})
            {
                v.push_back({x, y, z});
            }
        }
    }
    const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                             {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    std::vector<std::array<int, 3>> t;
    for (const auto& q : quads)
    {
        t.push_back({q[0], q[1], q[2]});
        t.push_back({q[0], q[2], q[3]});
    }
    return mesh(v, t);
}

} // namespace

TEST(BspExport, BuildsTheTreesOfKnownMeshes)
{
    const struct
    {
        const char* name;
        ExportedObject record;
        std::vector<Node> nodes;
    } cases[] = {
        {"one triangle", mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}), {{-1, -1, {0}}}},
        {"closed box: every other face lies behind",
         box(),
         {{-1, 1, {0, 1}},
          {-1, 2, {2, 3}},
          {-1, 3, {4, 5}},
          {-1, 4, {6, 7}},
          {-1, 5, {8, 9}},
          {-1, -1, {10, 11}}}},
        {"two triangles spanning each other's planes",
         mesh({{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {0, 0, 2}},
              {{0, 1, 2}, {3, 4, 5}}),
         {{1, 2, {0}}, {-1, -1, {1}}, {-1, -1, {1}}}},
        {"corner at 0.005 lies in the plane",
         mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0.005f}}, {{0, 1, 2}, {3, 1, 2}}),
         {{-1, -1, {0, 1}}}},
        {"corner at 0.0051 lies in front",
         mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0.0051f}}, {{0, 1, 2}, {3, 1, 2}}),
         {{1, -1, {0}}, {-1, -1, {1}}}},
        {"a degenerate triangle scores worst as a splitter",
         mesh({{5, 5, 5}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}},
              {{0, 0, 0}, {1, 2, 3}, {4, 5, 6}}),
         {{1, 2, {2}}, {-1, -1, {0}}, {-1, -1, {1}}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(build(c.record), c.nodes);
    }
}

TEST(BspExport, LargeMeshesKeepEveryTriangleInTheTree)
{
    // A wavy sheet: more polygons than one node tries as splitters.
    std::vector<std::array<float, 3>> v;
    const int n = 20;
    for (int y = 0; y <= n; ++y)
    {
        for (int x = 0; x <= n; ++x)
        {
            v.push_back({static_cast<float>(x), static_cast<float>(y),
                         static_cast<float>((x * 7 + y * 3) % 5) * 0.3f});
        }
    }
    std::vector<std::array<int, 3>> t;
    for (int y = 0; y < n; ++y)
    {
        for (int x = 0; x < n; ++x)
        {
            const int a = y * (n + 1) + x;
            t.push_back({a, a + 1, a + n + 2});
            t.push_back({a, a + n + 2, a + n + 1});
        }
    }
    ASSERT_GT(t.size(), BSP_MAX_CANDIDATES);
    const std::vector<Node> nodes = build(mesh(v, t));
    std::set<int> seen;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        seen.insert(nodes[i].faces.begin(), nodes[i].faces.end());
        for (const int child : {nodes[i].front, nodes[i].back})
        {
            EXPECT_TRUE(child == -1 ||
                        (child > static_cast<int>(i) && child < static_cast<int>(nodes.size())));
        }
    }
    EXPECT_EQ(seen.size(), t.size());
}
