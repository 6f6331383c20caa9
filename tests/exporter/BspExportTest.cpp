/*
 * Checks exportBsp by comparing the tree it stores in a record with an expected list of nodes.
 * Small meshes have their trees written out by hand; large ones are compared with the result of
 * referenceNode, a simple recursive builder that follows the same rules. Both lists are in
 * preorder, and children are named by their index in the list, so a different splitter, a
 * different face order or a different numbering makes the comparison fail.
 */
#include "exporter/BspExport.h"

#include "exporter/ExportGlobals.h"
#include "exporter/host/CMemoryHost.h"

#include <cmath>
#include <gtest/gtest.h>
#include <set>

namespace
{

ExportedObject mesh(std::vector<std::array<float, 3>> vertices,
                    std::vector<std::array<int, 3>> triangles)
{
    // The vertices get the same normal whatever way the triangles face. The corners and their
    // winding decide the planes, as the tree expected for box() shows.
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

// front and back are indices into the node list, -1 for no child. The defaulted comparison looks
// at faces in order, so two nodes with the same faces in another order are unequal.
struct Node
{
    int front, back;
    std::vector<int> faces;
    bool operator==(const Node&) const = default;
};

// Takes the record by value because exportBsp writes its nodes into it; the records in the const
// test tables stay unchanged.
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
    // The loops number the corners as 4x + 2y + z, taking 0 for -1 and 1 for +1: corner 5 is (1,
    // -1, 1). The quads below rely on this numbering.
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
        // Both halves keep the quad's winding and so lie in one plane. Side i becomes triangles 2i
        // and 2i + 1, the pairs seen in the expected nodes.
        t.push_back({q[0], q[1], q[2]});
        t.push_back({q[0], q[2], q[3]});
    }
    return mesh(v, t);
}

} // namespace

TEST(BspExport, BuildsTheTreesOfKnownMeshes)
{
    // In the box no triangle has another in front, so candidates tie at a score of 0.5 and the
    // first wins, giving a chain of back children. A triangle that spans the splitter's plane is
    // listed under both children, as face 1 is in the third case. The tolerance of 0.005 itself
    // still counts as in the plane, so both faces share a node. In the last case triangle 2 has
    // one triangle on either side and scores 0, while triangle 1 has both in front and scores 0.5.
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

namespace
{

// The builder as plainly as it can be written: every polygon of a node is tried as its
// splitter against every other, then the node's list is sorted, children in preorder.
void referenceNode(const ExportedObject& record,
                   const std::vector<Plane>& planeOf,
                   const std::vector<int>& list,
                   std::vector<Node>& nodes)
{
    std::vector<Plane> planes;
    for (const int t : list)
    {
        planes.push_back(planeOf[static_cast<size_t>(t)]);
    }
    // Returns bit 1 if a corner lies in front and bit 2 if one lies behind: 0 means in the plane
    // and 3 spanning it. Corners are entries 1 to 3 of a triangle, hence the loop from 1.
    const auto side = [&](const Plane& p, int t)
    {
        int bits = 0;
        for (int c = 1; c < 4; ++c)
        {
            const auto& v = record.vertices[static_cast<size_t>(record.triangles[t][c])];
            const float d = p.distance({v[0], v[1], v[2]});
            bits |= (d > BSP_SIDE_TOLERANCE ? 1 : 0) | (d < -BSP_SIDE_TOLERANCE ? 2 : 0);
        }
        return bits;
    };
    // Must exceed the 9999 given to a candidate that separates nothing, so that a lone polygon is
    // still chosen.
    double best = 10000.0;
    size_t chosen = 0;
    for (size_t j = 0; j < list.size(); ++j)
    {
        int front = 0;
        int back = 0;
        int spanning = 0;
        for (size_t k = 0; k < list.size(); ++k)
        {
            const int s = k == j ? 0 : side(planes[j], list[k]);
            front += s & 1;
            back += s >> 1;
            spanning += s == 3 ? 1 : 0;
        }
        // The balance term is at most 0.5 and each spanning polygon adds 1, so fewer spanning
        // polygons beat better balance. Three in front and one behind give |0.5 - 0.75| = 0.25.
        // The test for a zero sum also avoids a division by zero.
        const double score =
            front + back > 0
                ? std::fabs(0.5 - static_cast<double>(front) / (front + back)) + spanning
                : 9999.0;
        // The strict comparison lets the earliest candidate win a tie, which makes the order of
        // list part of the result.
        if (score < best)
        {
            best = score;
            chosen = j;
        }
    }
    // The node is remembered by index, since the recursive calls append to nodes and may move its
    // storage.
    const size_t at = nodes.size();
    nodes.push_back({-1, -1, {list[chosen]}});
    std::vector<int> front;
    std::vector<int> back;
    for (size_t k = 0; k < list.size(); ++k)
    {
        // Leaving the splitter out makes both child lists shorter than this one, so the recursion
        // ends.
        if (k == chosen)
        {
            continue;
        }
        const int s = side(planes[chosen], list[k]);
        if (s == 0)
        {
            nodes[at].faces.push_back(list[k]);
        }
        if ((s & 1) != 0)
        {
            front.push_back(list[k]);
        }
        if ((s & 2) != 0)
        {
            back.push_back(list[k]);
        }
    }
    if (!front.empty())
    {
        // The child will be appended next, so the current size is its index; the whole front
        // subtree is stored before the back child.
        nodes[at].front = static_cast<int>(nodes.size());
        referenceNode(record, planeOf, front, nodes);
    }
    if (!back.empty())
    {
        nodes[at].back = static_cast<int>(nodes.size());
        referenceNode(record, planeOf, back, nodes);
    }
}

// A wavy sheet of n x n quads; its tree is deep and splits unevenly, so both ways of counting
// a child's candidates (afresh, and from its parent's counts) are taken.
ExportedObject wavySheet(int n)
{
    std::vector<std::array<float, 3>> v;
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
            // A row holds n + 1 vertices, so a + n + 1 is the vertex in the next row and a + n + 2
            // the one diagonally across.
            const int a = y * (n + 1) + x;
            t.push_back({a, a + 1, a + n + 2});
            t.push_back({a, a + n + 2, a + n + 1});
        }
    }
    return mesh(v, t);
}

// A closed, convex fan around the z axis: each splitter takes only its own plane's triangles
// away, so children are counted from their parents'.
ExportedObject cone(int sides)
{
    // Vertex 0 is the tip and vertex 1 the centre of the base; the rim starts at 2.
    std::vector<std::array<float, 3>> v = {{0, 0, 2}, {0, 0, 0}};
    for (int i = 0; i < sides; ++i)
    {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(sides);
        v.push_back({4 * std::cos(a), 4 * std::sin(a), 0});
    }
    std::vector<std::array<int, 3>> t;
    for (int i = 0; i < sides; ++i)
    {
        const int a = 2 + i;
        const int b = 2 + (i + 1) % sides;
        // The base triangle runs from b to a, the opposite way to the side triangle, so that it
        // faces down and out of the cone.
        t.push_back({0, a, b});
        t.push_back({1, b, a});
    }
    return mesh(v, t);
}

} // namespace

TEST(BspExport, LargeMeshesGiveThePlainBuildersTree)
{
    const struct
    {
        const char* name;
        ExportedObject record;
    } cases[] = {
        {"wavy sheet of 800 triangles", wavySheet(20)},
        {"cone of 300 triangles", cone(150)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.record.triangles.size(), 128u); // more than a node once tried as splitters
        std::vector<int> all(c.record.triangles.size());
        for (size_t i = 0; i < all.size(); ++i)
        {
            all[i] = static_cast<int>(i);
        }
        // The planes come from the exporter's own geometry class, so rounding in their calculation
        // cannot make the two trees differ. referenceNode looks them up by triangle index, which
        // needs one polygon per triangle in the same order.
        const SingleMeshGeometry geometry(c.record);
        std::vector<Plane> planes;
        for (const GeometryPolygon& polygon : geometry.polygons)
        {
            planes.push_back(polygon.plane);
        }
        std::vector<Node> expected;
        referenceNode(c.record, planes, all, expected);
        const std::vector<Node> nodes = build(c.record);
        EXPECT_EQ(nodes, expected);
        // A spanning triangle may sit in several nodes, so the faces are gathered in a set; its
        // size shows that no triangle was lost.
        std::set<int> seen;
        for (const Node& node : nodes)
        {
            seen.insert(node.faces.begin(), node.faces.end());
        }
        EXPECT_EQ(seen.size(), c.record.triangles.size());
    }
}
