/*
 * These tests feed JSON scene text to readScene and files to readSceneFile, then check the
 * HostScene or the error that comes back. The first test builds one scene from textures, materials
 * and models that refer to each other by name and checks the indices and values read. The second
 * pins the exact error text of malformed scenes, each message giving the source name and then the
 * path of the bad value, and checks that the caller's scene is untouched. The last tries paths
 * that are not regular files.
 */
#include "exporter/host/CSceneReader.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The text stops inside the mesh object, so a case has to add a further mesh member and then close
// mesh, model, list and root with "}}]}". The mesh has three vertices: corner indices run from 0
// to 2, and a normals or shape list needs three entries.
const std::string MESH_HEAD =
    R"({"models": [{"name": "a", "mesh": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], )";

} // namespace

TEST(CSceneReader, ReadsEveryPartOfAScene)
{
    // The child is listed before its parent on purpose, so the parent's name is not yet known when
    // the child is reached.
    const std::string text = R"({
        "framesPerSecond": 24, "startFrame": 2, "endFrame": 9,
        "textures": [{"name": "t", "picture": "pics/wall", "mapping": 3, "uScale": 2,
                      "repeats": [2, 3], "uvWrapping": [true, false], "cropMin": [1, 2],
                      "cropMax": [30, 31],
                      "curves": {"vScale": {"interpolation": 0, "keys": [[0, 1], [1, 2]]}}}],
        "materials": [{"name": "m", "shadingModel": 4, "specular": [0.5, 0.25, 1],
                       "transparency": 0.5, "textures": ["t"]}],
        "models": [
            {"name": "child", "parent": "top", "translation": [1, 2, 3],
             "keys": [{"frame": 2, "rotation": [0, 90, 0]}, {"frame": 5}],
             "mesh": {"materials": ["m"], "vertices": [[0,0,0],[1,0,0],[0,1,0],[1,1,0]],
                      "normals": [[0,0,1],[0,0,1],[0,0,1],[0,0,1]],
                      "polygons": [{"vertices": [0, 1, 3, 2], "material": 0,
                                    "uvs": [[0,0],[1,0],[1,1],[0,1]],
                                    "colors": [[1,2,3,4],[5,6,7,8],[9,10,11,12],[13,14,15,16]]}],
                      "shapes": [{"frame": 3, "vertices": [[0,0,1],[1,0,1],[0,1,1],[1,1,1]]}]}},
            {"name": "top", "type": 7}
        ]})";
    HostScene scene;
    std::string error;
    ASSERT_TRUE(readScene("s.json", text, "/data", scene, error)) << error;
    EXPECT_EQ(scene.framesPerSecond, 24.0f);
    EXPECT_EQ(scene.startFrame, 2);
    EXPECT_EQ(scene.endFrame, 9);
    const HostTexture& t = scene.textures.at(0);
    // The relative picture path is joined to the folder passed as the third argument: "/data" and
    // "pics/wall" give "/data/pics/wall".
    EXPECT_EQ(t.picture, "/data/pics/wall");
    EXPECT_EQ(t.mapping, 3);
    EXPECT_EQ(t.uScale, 2.0f);
    // Pairs are read in the order u, v: repeats [2, 3] puts 3 in vRepeat, and uvWrapping [true,
    // false] turns on uWrap.
    EXPECT_EQ(t.vRepeat, 3);
    EXPECT_TRUE(t.uWrap);
    EXPECT_EQ(t.cropMax, (std::array<int, 2>{30, 31}));
    EXPECT_EQ(t.curves[CURVE_V_SCALE].interpolation, 0);
    EXPECT_EQ(t.curves[CURVE_V_SCALE].keys.size(), 2u);
    // Only vScale has keys in the text. A curve that is not mentioned must stay empty.
    EXPECT_TRUE(t.curves[CURVE_U_OFFSET].keys.empty());
    const HostMaterial& m = scene.materials.at(0);
    EXPECT_EQ(m.shadingModel, 4);
    EXPECT_EQ(m.specular, (std::array<float, 3>{0.5f, 0.25f, 1.0f}));
    // Names turn into indices: "t" is the first texture, so the material holds 0.
    EXPECT_EQ(m.textures, std::vector<int>{0});
    const HostModel& child = scene.models.at(0);
    // "top" is the second model, so the child's parent is index 1 even though it comes later in
    // the text.
    EXPECT_EQ(child.parent, 1);
    // The child states no type and is expected to read as 4, while "top" keeps its stated 7.
    EXPECT_EQ(child.type, 4);
    EXPECT_EQ(scene.models.at(1).type, 7);
    ASSERT_EQ(child.keys.size(), 2u);
    EXPECT_EQ(child.keys[0].transform.rotation, (HostVec3{0, 90, 0}));
    // A key without a value keeps the model's own.
    EXPECT_EQ(child.keys[1].transform.translation, (HostVec3{1, 2, 3}));
    // The corners keep the order of the text, 0, 1, 3, 2, which runs around the quad. Sorting them
    // would make its edges cross.
    EXPECT_EQ(child.mesh.polygons.at(0).vertices, (std::vector<int>{0, 1, 3, 2}));
    EXPECT_EQ(child.mesh.polygons[0].colors[3], (std::array<uint8_t, 4>{13, 14, 15, 16}));
    EXPECT_EQ(child.mesh.shapes.at(0).positions[3], (HostVec3{1, 1, 1}));
}

TEST(CSceneReader, ReportsBadInput)
{
    // Messages are compared whole, so a change of wording in the reader has to be made here too.
    // List positions in them count from 0: the second key of the first model is models[0].keys[1].
    const struct
    {
        std::string text;
        std::string message;
    } cases[] = {
        {R"({"scene": 1})", "s.json: scene: unknown field \"scene\""},
        {R"({"startFrame": 1.5})", "s.json: startFrame: expected an integer"},
        {R"({"framesPerSecond": 0})", "s.json: framesPerSecond: must be above 0"},
        {R"({"framesPerSecond": 1e300})", "s.json: framesPerSecond: number out of range"},
        {R"({"models": [{"name": "a", "parent": "b"}]})",
         "s.json: models[0].parent: no such model \"b\""},
        {R"({"models": [{"name": "a", "parent": "b"}, {"name": "b", "parent": "a"}]})",
         "s.json: models[0].parent: the parent chain loops"},
        {R"({"models": [{"parent": "b"}]})", "s.json: models[0]: missing \"name\""},
        {R"({"materials": [{"name": "m", "textures": ["x"]}]})",
         "s.json: materials[0].textures[0]: no such name \"x\""},
        {R"({"models": [{"name": "a", "mesh": {"vertices": [[0,0]]}}]})",
         "s.json: models[0].mesh.vertices[0]: expected an array of 3 values"},
        {MESH_HEAD + R"("polygons": [{"vertices": [0, 1, 5]}]}}]})",
         "s.json: models[0].mesh.polygons[0].vertices[2]: expected an integer from 0 to 2"},
        {MESH_HEAD + R"("polygons": [{"vertices": [0, 1]}]}}]})",
         "s.json: models[0].mesh.polygons[0].vertices: expected 3 to 4096 corners"},
        {MESH_HEAD + R"("polygons": [{"vertices": [0, 1, 2], "material": 0}]}}]})",
         "s.json: models[0].mesh.polygons[0].material: the mesh has no materials"},
        {MESH_HEAD + R"("polygons": [{"vertices": [0, 1, 2], "uvs": [[0, 0]]}]}}]})",
         "s.json: models[0].mesh.polygons[0].uvs: expected an array of 3 values"},
        {MESH_HEAD +
             R"("polygons": [{"vertices": [0,1,2], "colors": [[256,0,0,0],[0,0,0,0],[0,0,0,0]]}]}}]})",
         "s.json: models[0].mesh.polygons[0].colors[0][0]: expected an integer from 0 to 255"},
        {MESH_HEAD + R"("shapes": [{"frame": 1, "vertices": [[0,0,0]]}]}}]})",
         "s.json: models[0].mesh.shapes[0].vertices: expected as many vertices as the mesh has"},
        {MESH_HEAD + R"("normals": [[0,0,1]]}}]})",
         "s.json: models[0].mesh.normals: expected one normal per vertex"},
        {R"({"models": [{"name": "a", "keys": [{"frame": 3}, {"frame": 3}]}]})",
         "s.json: models[0].keys[1]: key frames must rise"},
        {R"({"textures": [{"name": "t", "curves": {"uOffset": {"keys": [[1, 0], [0, 1]]}}}]})",
         "s.json: textures[0].curves.uOffset.keys[1]: key times must rise"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        HostScene scene;
        // 77 appears in none of the texts, so finding it afterwards shows that a failed read did
        // not write to the caller's scene, not even a default.
        scene.endFrame = 77;
        std::string error;
        EXPECT_FALSE(readScene("s.json", c.text, "", scene, error));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(scene.endFrame, 77); // left as it was
    }
    HostScene scene;
    std::string error;
    EXPECT_FALSE(readScene("s.json", "{\"models\": [", "", scene, error));
    // The rest of this message is worded by the JSON library, so only its beginning is compared;
    // rfind with position 0 matches only at the start.
    EXPECT_EQ(error.rfind("s.json: [json.exception.parse_error", 0), 0u) << error;
    EXPECT_FALSE(readSceneFile("/nonexistent/scene.json", scene, error));
    EXPECT_EQ(error, "/nonexistent/scene.json: cannot open the file: No such file or directory");
}

// A device never ends and a FIFO blocks its reader: only regular files are read, through links
// too.
TEST(CSceneReader, ReadsOnlyRegularFiles)
{
    // The process number keeps test processes that run at the same time out of each other's
    // folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("scene_reader_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string fifo = (folder / "fifo.json").string();
    // Without the FIFO the loop below would meet a missing path and a different error, so the test
    // stops here if it cannot be made.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = (folder / "zero.json").string();
    std::filesystem::create_symlink("/dev/zero", link);
    // The link's name ends in .json but its target is a device, so judging by name or by the link
    // itself would let it through. The folder covers a path that can be opened but is no file.
    for (const std::string& path : {std::string("/dev/zero"), fifo, link, folder.string()})
    {
        SCOPED_TRACE(path);
        HostScene scene;
        std::string error;
        EXPECT_FALSE(readSceneFile(path, scene, error));
        EXPECT_EQ(error, path + ": not a regular file");
    }
    // remove_all deletes a symbolic link without following it, so only the link to /dev/zero goes.
    std::filesystem::remove_all(folder);
}
