/*
 * Exports small scenes built in memory and checks the object tree, geometry, animation keys and
 * error reports that come out. Most tests fill a HostScene, wrap it in a CMemoryHost, export
 * through exportSbx and inspect the SbxFile read back. The tests about refusal call runExport on a
 * scratch folder instead, because they look at which files exist and what the log says. One test
 * drives CVertexIndex directly. In the exported files object 0 is ROOT, so the scene's own models
 * start at index 1.
 */
#include "exporter/SceneWalk.h"

#include "exporter/ExportGlobals.h"
#include "tests/exporter/ExportFixture.h"
#include "tests/exporter/SbxReader.h"

#include <gtest/gtest.h>

namespace
{

// The parent is an index into the scene's model list, with -1 for a model at the top. No mesh is
// filled in.
HostModel nullModel(const std::string& name, int parent)
{
    HostModel model;
    model.name = name;
    model.parent = parent;
    return model;
}

// Gives parent, sibling and child of each object as indexes into file.objects, where -1 means
// none. A whole tree can then be compared in one step.
std::vector<std::array<int, 3>> links(const SbxFile& file)
{
    std::vector<std::array<int, 3>> out;
    for (const SbxObject& o : file.objects)
    {
        out.push_back({o.parent, o.sibling, o.child});
    }
    return out;
}

// A quad in the z = 0 plane with corner UVs, its one material untextured.
HostScene quadScene()
{
    HostScene scene;
    scene.materials.push_back(plainMaterial("paint"));
    HostModel quad =
        meshModel("quad", -1, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
    quad.mesh.materials = {0};
    // The UVs belong to the polygon's corners, not to the vertices, and follow the order of its
    // vertex indexes.
    quad.mesh.polygons[0].uvs = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    scene.models.push_back(quad);
    return scene;
}

} // namespace

TEST(SceneWalk, NumbersObjectsDepthFirstOrBreadthFirstByName)
{
    HostScene scene;
    // D and c are children of A, model 1. The mixed case matters: sorted by name, c must come
    // before D, which a plain byte comparison would reverse.
    scene.models = {nullModel("B", -1), nullModel("A", -1), nullModel("D", 1), nullModel("c", 1)};
    const struct
    {
        const char* sort;
        std::vector<std::string> names;
        std::vector<std::array<int, 3>> links;
    } cases[] = {
        {"0",
         {"ROOT", "B", "A", "D", "c"},
         {{-1, -1, 1}, {0, 2, -1}, {0, -1, 3}, {2, 4, -1}, {2, -1, -1}}},
        {"1",
         {"ROOT", "A", "B", "c", "D"},
         {{-1, -1, 1}, {0, 2, 3}, {0, -1, -1}, {1, 4, -1}, {1, -1, -1}}},
    };
    // In the sorted case B gets number 2, ahead of A's children c and D at 3 and 4, which shows
    // the breadth-first order. Unsorted, the scene order stays and model i becomes object i + 1
    // here.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sort);
        CMemoryHost host(scene);
        SbxFile file;
        ASSERT_EQ(exportSbx(host, {{"VX9_EXPORT_OBJECT_SORT", c.sort}}, file), 0);
        EXPECT_EQ(objectNames(file), c.names);
        EXPECT_EQ(links(file), c.links);
    }
}

TEST(SceneWalk, SceneWithoutModelsHoldsOnlyRoot)
{
    CMemoryHost host;
    SbxFile file;
    ASSERT_EQ(exportSbx(host, {}, file), 0);
    // ASSERT rather than EXPECT, because the lines below index the first object.
    ASSERT_EQ(objectNames(file), std::vector<std::string>{"ROOT"});
    EXPECT_EQ(links(file)[0], (std::array<int, 3>{-1, -1, -1}));
    EXPECT_TRUE(file.objects[0].vertices.empty());
    EXPECT_TRUE(file.materials.empty());
}

TEST(SceneWalk, FansAQuadWithCornerUvs)
{
    CMemoryHost host(quadScene());
    SbxFile file;
    ASSERT_EQ(exportSbx(host, {}, file), 0);
    const SbxObject& quad = file.objects.at(1);
    // The last three numbers of each entry are vertex indexes. Corners 0 1 2 3 fan out from corner
    // 0 into 0 1 2 and 0 2 3.
    EXPECT_EQ(quad.triangles, (std::vector<std::array<int, 4>>{{0, 0, 1, 2}, {0, 0, 2, 3}}));
    // v is flipped: 1 - v.
    EXPECT_EQ(quad.uvs,
              (std::vector<std::array<float, 2>>{{0, 1}, {1, 1}, {1, 0}, {0, 1}, {1, 0}, {0, 0}}));
    // Positions stay shared at four, while UVs are stored three per triangle, six in all.
    EXPECT_EQ(quad.vertices.size(), 4u);
    EXPECT_EQ(quad.normals.size(), 4u);
    // The corners run counterclockwise in the z = 0 plane, so the normal points along +z.
    EXPECT_FLOAT_EQ(quad.normals[0][2], 1.0f);
}

TEST(SceneWalk, MergesVerticesByPositionAndNormal)
{
    HostScene scene;
    // Vertices 0 and 3 coincide, and 2 and 5 are 0.00005 apart, close enough to match. Only their
    // normals differ, +z for the first triangle and +x for the second.
    HostModel model = meshModel(
        "pair", -1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0.00005}},
        {{0, 1, 2}, {3, 4, 5}});
    model.mesh.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    scene.models.push_back(model);
    // The normalised mean of (0, 0, 1) and (1, 0, 0) is (1, 0, 1) divided by the square root of 2.
    const float half = 0.70710677f;
    const struct
    {
        const char* vertexAnims;
        const char* average;
        size_t vertices;
        std::array<float, 3> firstNormal;
    } cases[] = {
        {"0", "0", 6, {0, 0, 1}},
        {"0", "1", 6, {0, 0, 1}},
        {"1", "0", 4, {0, 0, 1}},
        {"1", "1", 4, {half, 0, half}},
    };
    // Without vertex animation differing normals keep all six vertices apart, and averaging has
    // nothing to do. With it position alone decides, so two pairs merge and four remain; the
    // merged vertex keeps the first normal unless averaging is on.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.vertexAnims) + c.average);
        CMemoryHost host(scene);
        SbxFile file;
        ASSERT_EQ(exportSbx(host,
                            {{"VX9_EXPORT_VERTEXANIMS", c.vertexAnims},
                             {"VX9_EXPORT_NORMAL_AVERAGE", c.average}},
                            file),
                  0);
        // With vertex animation everything is merged into ROOT.
        const SbxObject& mesh = file.objects.back();
        ASSERT_EQ(mesh.vertices.size(), c.vertices);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(mesh.normals[0][k], c.firstNormal[k], 1e-6f);
        }
    }
}

TEST(CVertexIndex, AVertexFiledTwiceKeepsItsFirstPlace)
{
    // Vertices 0 and 1 share a grid cell but lie beyond the matching tolerance of each other.
    ExportedObject record;
    // Vertices 0 and 1 are 0.0002 apart, so each must be found as itself. Vertex 2 lies far from
    // both.
    record.vertices = {{0, 0, 0}, {0.0002f, 0, 0}, {5, 5, 5}};
    record.normals = {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}};
    const float normal[3] = {0, 0, 1};
    const struct
    {
        const char* what;
        std::vector<std::pair<int, int>>
            adds;                 // vertex, and the vertex whose position it is filed at
        std::array<int, 3> found; // what each vertex's position finds
    } cases[] = {
        {"once each", {{0, 0}, {1, 1}, {2, 2}}, {0, 1, 2}},
        {"again at once", {{0, 0}, {0, 0}, {2, 2}}, {0, -1, 2}},
        {"again after a neighbour", {{0, 0}, {1, 1}, {0, 0}, {1, 1}}, {0, 1, -1}},
        {"again elsewhere", {{2, 2}, {2, 0}}, {-1, -1, 2}},
    };
    // A position with no matching filed vertex finds -1. In the second case vertex 1 is never
    // filed, so its position finds nothing although vertex 0 is close by. In the last case the
    // second filing of vertex 2 has no effect: position 0 finds nothing and position 2 still finds
    // it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CVertexIndex index;
        for (const auto& [vertex, at] : c.adds)
        {
            index.add(record.vertices[static_cast<size_t>(at)].data(), vertex);
        }
        for (size_t v = 0; v < 3; ++v)
        {
            EXPECT_EQ(index.find(record, record.vertices[v].data(), normal, true), c.found[v]) << v;
        }
    }
}

TEST(SceneWalk, ZeroNormalIsLoggedAndKeptZero)
{
    HostScene scene;
    HostModel model = meshModel("flat", -1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    // Just the first vertex has a zero normal, which has no direction and cannot be normalised.
    model.mesh.normals = {{0, 0, 0}, {0, 0, 1}, {0, 0, 1}};
    scene.models.push_back(model);
    CMemoryHost host(scene);
    SbxFile file;
    std::string log;
    ASSERT_EQ(exportSbx(host, {}, file, &log), 0);
    // The whole log is compared, so the error must appear exactly once and after the line naming
    // the object. The export still returns 0.
    EXPECT_EQ(log, "Converting object: flat\nERROR: Vertex found with a normal of (0,0,0)\n");
    EXPECT_EQ(file.objects[1].normals[0], (std::array<float, 3>{0, 0, 0}));
}

TEST(SceneWalk, ScaleFactorScalesPositionsAndTranslations)
{
    HostScene scene;
    HostModel model = meshModel("tri", -1, {{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}, {{0, 1, 2}});
    model.transform.translation = {0.5, -1, 2};
    scene.models.push_back(model);
    const struct
    {
        const char* scale;
        float factor;
    } cases[] = {{"1.0", 1.0f}, {"0", 0.0f}, {"2.5", 2.5f}};
    // A factor of 0 is taken literally and collapses the mesh instead of falling back to 1. With
    // 2.5, the position (1, 2, 3) becomes (2.5, 5, 7.5) and the x translation 0.5 becomes 1.25.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.scale);
        CMemoryHost host(scene);
        SbxFile file;
        ASSERT_EQ(exportSbx(host, {{"VX9_EXPORT_SCALE_FACTOR", c.scale}}, file), 0);
        const SbxObject& tri = file.objects[1];
        EXPECT_EQ(tri.vertices[0],
                  (std::array<float, 3>{1 * c.factor, 2 * c.factor, 3 * c.factor}));
        EXPECT_FLOAT_EQ(tri.matrix[12], 0.5f * c.factor);
        EXPECT_FLOAT_EQ(tri.matrix[14], 2.0f * c.factor);
        // The scale goes into positions and translation only; the matrix's own scale stays 1, or
        // it would apply twice.
        EXPECT_FLOAT_EQ(tri.matrix[0], 1.0f);
    }
}

TEST(SceneWalk, SplitsLodHoldersAndTakesTheHandleOff)
{
    HostScene scene;
    HostModel body = nullModel("body", -1);
    // This scale sits above the LOD object, so the handle's offset has to be divided by 2 before
    // it is taken off the keys.
    body.transform.scaling = {2, 2, 2};
    HostModel lod = meshModel("h_lod1", 0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    lod.transform.translation = {1, 2, 3};
    HostModel handle = meshModel("Handle", -1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    handle.transform.translation = {0.5, 1, 1.5};
    scene.models = {body, lod, nullModel("wheel", 1), handle};
    scene.startFrame = 1;
    scene.endFrame = 2;
    CMemoryHost host(scene);
    SbxFile file;
    ASSERT_EQ(exportSbx(host, {{"VX9_EXPORT_SRTANIMS", "1"}}, file), 0);
    // The mesh of h_lod1 moves into a new object, Old_Lod_Object, appended at the end so that
    // existing indexes stay valid.
    EXPECT_EQ(objectNames(file), (std::vector<std::string>{"ROOT", "body", "h_lod1", "wheel",
                                                           "Handle", "Old_Lod_Object"}));
    // Object 5, the copy, becomes the child of holder 2 and takes over its child link to the
    // wheel, object 3. The wheel's parent entry remains 2.
    EXPECT_EQ(links(file),
              (std::vector<std::array<int, 3>>{
                  {-1, -1, 1}, {0, 4, 2}, {1, -1, 5}, {2, -1, -1}, {0, -1, -1}, {2, -1, 3}}));
    const SbxObject& holder = file.objects[2];
    EXPECT_TRUE(holder.triangles.empty());
    EXPECT_EQ(holder.animations, 0);
    // The holder's translation is zero because the copy carries it; if both had it, the mesh would
    // be moved twice.
    EXPECT_FLOAT_EQ(holder.matrix[12], 0.0f);
    const SbxObject& copy = file.objects[5];
    EXPECT_EQ(copy.triangles.size(), 1u);
    // The matrix keeps the full translation (1, 2, 3). The handle is taken off the animation keys
    // alone, as the check of the first key shows.
    EXPECT_FLOAT_EQ(copy.matrix[13], 2.0f);
    ASSERT_EQ(copy.translations.size(), 1u);
    // (1, 2, 3) less the handle's (0.5, 1, 1.5) over the chain's scale of 2.
    EXPECT_EQ(copy.translations[0], (std::array<float, 4>{0.0f, 0.75f, 1.5f, 2.25f}));
    const SbxObject& kept = file.objects[4];
    // The handle loses its triangles but stays in the tree with its animation and its place.
    EXPECT_TRUE(kept.triangles.empty());
    EXPECT_EQ(kept.animations, 1);
    EXPECT_FLOAT_EQ(kept.matrix[12], 0.5f);
}

TEST(SceneWalk, RefusesMeshesBeyondTheFileCounts)
{
    const auto manyTriangles = [](const std::string& name, int count)
    {
        HostModel model = meshModel(name, -1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {});
        // The same triangle is repeated, so the vertex count stays at 3 and the triangle limit is
        // the one that is hit. Each triangle stores three UVs under a signed 16-bit count: 10922
        // give 32766, which fits in 32767, while 10923 would give 32769.
        model.mesh.polygons.assign(static_cast<size_t>(count), HostPolygon{{0, 1, 2}, 0, {}, {}});
        return model;
    };
    const struct
    {
        const char* name;
        std::vector<HostModel> models;
        const char* vertexAnims;
        const char* line;
    } cases[] = {
        {"one mesh over 10922 triangles",
         {manyTriangles("big", MAX_MESH_TRIANGLES + 1)},
         "0",
         "ERROR: Object big has 3 vertices and 10923 triangles; a mesh holds at most 32767 and "
         "10922"},
        {"merged meshes over 10922 triangles",
         {manyTriangles("a", 6000), manyTriangles("b", 6000)},
         "1",
         "ERROR: Object ROOT has 6 vertices and 12000 triangles; a mesh holds at most 32767 and "
         "10922"},
    };
    // In the second case neither mesh is too large alone. Vertex animation merges them into ROOT,
    // and only the sum of 12000 is refused.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        HostScene scene;
        scene.models = c.models;
        CMemoryHost host(scene);
        CScratchFolder folder;
        EXPECT_EQ(runExport(host, folder.path(), {{"VX9_EXPORT_VERTEXANIMS", c.vertexAnims}}),
                  EXPORT_FILE_ERROR);
        // A refused scene must not leave a mesh file behind.
        EXPECT_FALSE(std::filesystem::exists(folder.path("scene.six")));
        // Searched for rather than compared whole, because the log may hold other lines too.
        EXPECT_NE(readText(folder.path("scene.log")).find(std::string(c.line) + "\n"),
                  std::string::npos);
        EXPECT_TRUE(hasStatus(host, c.line, 2));
    }
    HostScene fits;
    // Exactly the limit must still pass, which pins the boundary from the other side.
    fits.models = {manyTriangles("edge", MAX_MESH_TRIANGLES)};
    CMemoryHost host(fits);
    CScratchFolder folder;
    EXPECT_EQ(runExport(host, folder.path()), 0);
}

// A line feed in a name would end the name's line of the text form and the file would not read
// back: the text form refuses the scene, the binary form keeps the name, and a line feed past the
// 31 characters written is cut off with the rest.
TEST(SceneWalk, NameWithALineFeedIsRefusedInTheTextForm)
{
    // The line feed is the 32nd character, the first one that is cut off.
    const std::string longName = std::string(31, 'n') + "\nx";
    const struct
    {
        std::string name;
        const char* binary;
        std::string written; // empty: refused
    } cases[] = {
        {"ha\ntch", "0", ""},
        {"\nha\n\n", "0", ""},
        {"ha\ntch", "1", "ha\ntch"},
        {longName, "0", std::string(31, 'n')},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name + " " + c.binary);
        HostScene scene;
        scene.models = {meshModel(c.name, -1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}})};
        CMemoryHost host(scene);
        CScratchFolder folder;
        const int status = runExport(host, folder.path(), {{"VX9_EXPORT_BINARY", c.binary}});
        // The setting decides the file's extension as well as its form.
        const std::string mesh = folder.path(c.binary[0] == '1' ? "scene.sbx" : "scene.six");
        if (c.written.empty())
        {
            std::string shown = c.name;
            // The message shows each line feed as a backslash and an n, so the log entry stays on
            // one line. The search resumes at the replacement, which holds no line feed, so the
            // loop ends.
            for (size_t at = shown.find('\n'); at != std::string::npos; at = shown.find('\n', at))
            {
                shown.replace(at, 1, "\\n");
            }
            const std::string line = "ERROR: Object name \"" + shown +
                                     "\" holds a line feed, which a text mesh file "
                                     "cannot hold";
            EXPECT_EQ(status, EXPORT_FILE_ERROR);
            // The log holds nothing but this line, so the name is refused before any object is
            // reported as being converted.
            EXPECT_EQ(readText(folder.path("scene.log")), line + "\n");
            EXPECT_TRUE(hasStatus(host, line, 2));
            EXPECT_FALSE(std::filesystem::exists(mesh));
            continue;
        }
        EXPECT_EQ(status, 0);
        if (c.binary[0] == '0')
        {
            // The text form puts a space between the name and the closing quote, so this match
            // also proves that the name ends after 31 characters.
            EXPECT_NE(readText(mesh).find("\tstring\t\"" + c.written + " \""), std::string::npos);
            continue;
        }
        SbxFile file;
        // The binary form ends a name with a zero byte, so a line feed inside it does no harm. The
        // reader also demands that the data end exactly after the last object.
        ASSERT_TRUE(readSbx(readBytes(mesh), false, file));
        ASSERT_EQ(file.objects.size(), 2u);
        EXPECT_EQ(file.objects[1].name, c.written);
    }
}
