/*
 * These tests run whole exports and check the files, logs, status messages and return codes. Most
 * call runExport in this process on a CMemoryHost; the vx9host tests start the real program
 * through runHost and see only its exit status and files. Text output of the sample scene is held
 * against a stored .six file, and binary output against sixToBinary applied to the text of the
 * same scene, so the text form is the reference for both. Output goes to a CScratchFolder, which
 * is deleted when the test or case ends.
 */
#include "exporter/ExportGlobals.h"
#include "exporter/TextureImages.h"
#include "exporter/host/CSceneReader.h"
#include "tests/exporter/ExportFixture.h"
#include "tests/exporter/SamplePictures.h"
#include "tests/exporter/SbxReader.h"
#include "tests/exporter/SixReader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{

const std::string SOURCE_DIR = GS_SOURCE_DIR;
// The entry "name" is no host option: runExport passes it on as VX9FILENAME, which gives the
// output files their base name. The other four match the command line in HostProgramRunsThePlugIn,
// as both runs are compared with the same stored file.
const ExportOptions SAMPLE_OPTIONS = {{"VX9_EXPORT_SRTANIMS", "1"},
                                      {"VX9_EXPORT_UVANIMS", "1"},
                                      {"VX9_EXPORT_LOOPING", "1"},
                                      {"VX9_EXPORT_BSP", "1"},
                                      {"name", "sample_scene"}};

HostScene sampleScene()
{
    HostScene scene;
    std::string error;
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns a scene. After a failed load the caller still gets a scene, with the failure
    // recorded.
    EXPECT_TRUE(readSceneFile(SOURCE_DIR + "/data/sample_scene.json", scene, error)) << error;
    return scene;
}

// The list is taken by value, so shared lists such as SAMPLE_OPTIONS stay as they are. The added
// option comes last and runExport applies it last.
ExportOptions with(ExportOptions options, const std::string& name, const std::string& value)
{
    options.emplace_back(name, value);
    return options;
}

// Runs vx9host with an argument vector; its standard output goes to the file out.
int runHost(const std::vector<std::string>& args, const std::string& out)
{
    // argv points into the strings of "all", so that vector must be complete before the first
    // pointer is taken; adding to it later could move the strings and leave the pointers dangling.
    std::vector<char*> argv;
    std::vector<std::string> all = {GS_HOST_PATH};
    all.insert(all.end(), args.begin(), args.end());
    for (std::string& arg : all)
    {
        argv.push_back(arg.data());
    }
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Error output is dropped, so failing runs do not clutter the test log.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number, not -1. Without a child there is nothing to wait for.
    if (spawned != 0)
    {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // An exit status lies between 0 and 255, so -1 cannot be mistaken for one. It stands for a
    // child that did not start or was ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives the smallest scene with a surface: one triangle in one model, with parent -1 for none.
HostScene namedScene(const std::string& model)
{
    HostScene scene;
    scene.models.push_back(meshModel(model, -1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}));
    return scene;
}

// Writes the same one-triangle scene as JSON. The model name is pasted in without escaping, so it
// must not hold quotes or backslashes.
void writeScene(const std::string& path, const std::string& model)
{
    const std::string text = "{\"models\": [{\"name\": \"" + model +
                             "\", \"mesh\": {\"vertices\": [[0,0,0],[1,0,0],[0,1,0]], "
                             "\"polygons\": [{\"vertices\": [0,1,2]}]}}]}";
    writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Returns the messages that begin with the prefix in the order they were sent, so callers can
// check the order of work as well as the count.
std::vector<std::string> statusTexts(const CMemoryHost& host, const std::string& prefix)
{
    std::vector<std::string> texts;
    for (const HostStatusMessage& m : host.statusMessages())
    {
        if (m.text.rfind(prefix, 0) == 0)
        {
            texts.push_back(m.text);
        }
    }
    return texts;
}

} // namespace

TEST(ExportEntry, SampleSceneExportsToTheStoredTextAndItsBinaryForm)
{
    CScratchFolder folder;
    CMemoryHost textHost(sampleScene());
    ASSERT_EQ(runExport(textHost, folder.path(), SAMPLE_OPTIONS), 0);
    const std::string text = readText(folder.path("sample_scene.six"));
    EXPECT_EQ(text, readText(SOURCE_DIR + "/tests/fixtures/exporter/sample_scene.six"));
    EXPECT_EQ(readText(folder.path("sample_scene.log")),
              "Converting object: tank\nWriting texture crate.bmp\nConverting object: turret\n"
              "Converting object: gun\nConverting object: hatch\nWriting texture glass.tga\n");
    // The expected pictures are encoded from the generated pixels, so the check covers the whole
    // way from the .pic file through the exporter to the .bmp and .tga.
    EXPECT_EQ(readBytes(folder.path("crate.bmp")), encodeBmp(16, 16, crateRgba()));
    EXPECT_EQ(readBytes(folder.path("glass.tga")), encodeTga(16, 16, glassRgba()));

    // The second run can share the folder because its mesh file ends in .sbx, and the text of the
    // first was read before.
    CMemoryHost binaryHost(sampleScene());
    ASSERT_EQ(runExport(binaryHost, folder.path(), with(SAMPLE_OPTIONS, "VX9_EXPORT_BINARY", "1")),
              0);
    EXPECT_EQ(readBytes(folder.path("sample_scene.sbx")), sixToBinary(text));
    EXPECT_TRUE(std::filesystem::exists(folder.path("sample_scene.log")));
}

TEST(ExportEntry, SamplePicturesAreTheGeneratorsOutput)
{
    // Ties the stored pictures to the code that generates them: changing one without the other
    // fails here, not as a puzzling difference in an exported texture.
    EXPECT_EQ(readBytes(SOURCE_DIR + "/data/crate.pic"), cratePic());
    EXPECT_EQ(readBytes(SOURCE_DIR + "/data/glass.pic"), glassPic());
}

TEST(ExportEntry, TextAndBinaryFormsCarryTheSameValues)
{
    HostScene colourful = sampleScene();
    // Only the copy for the vertex colour case is changed. The index needs a sample scene with at
    // least three materials.
    colourful.materials[2].shadingModel = 7;
    const struct
    {
        const char* name;
        HostScene scene;
        ExportOptions options;
    } cases[] = {
        {"vertex animation, sorted, averaged",
         sampleScene(),
         {{"VX9_EXPORT_VERTEXANIMS", "1"},
          {"VX9_EXPORT_NORMAL_AVERAGE", "1"},
          {"VX9_EXPORT_OBJECT_SORT", "1"}}},
        {"vertex colours and BSP, scaled",
         colourful,
         {{"VX9_EXPORT_BSP", "1"}, {"VX9_EXPORT_SCALE_FACTOR", "2.5"}}},
        {"SRT and UV animation", sampleScene(), SAMPLE_OPTIONS},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CScratchFolder folder;
        CMemoryHost textHost(c.scene);
        ASSERT_EQ(runExport(textHost, folder.path(), c.options), 0);
        CMemoryHost binaryHost(c.scene);
        ASSERT_EQ(runExport(binaryHost, folder.path(), with(c.options, "VX9_EXPORT_BINARY", "1")),
                  0);
        // Without a "name" option the files are called "scene", the default that runExport sets.
        // SAMPLE_OPTIONS changes this to "sample_scene".
        std::string base = "scene";
        for (const auto& [name, value] : c.options)
        {
            base = name == "name" ? value : base;
        }
        const std::string six = readText(folder.path(base + ".six"));
        const std::string sbx = base + ".sbx";
        EXPECT_EQ(readBytes(folder.path(sbx)), sixToBinary(six));
    }
}

TEST(ExportEntry, DatabaseModeExportsEveryScene)
{
    CScratchFolder folder;
    std::filesystem::create_directories(folder.path("db/scenes"));
    std::filesystem::create_directories(folder.path("out"));
    writeScene(folder.path("db/scenes/a.dsc"), "alpha");
    writeScene(folder.path("db/scenes/b.c.dsc"), "beta");
    writeScene(folder.path("db/scenes/c.dsc"), "gamma");
    // The content is a valid scene in spite of the ending. If files other than .dsc were picked
    // up, a fourth "Converting object" message would show it.
    writeScene(folder.path("db/scenes/notes.txt"), "not a scene");
    for (const char* binary : {"0", "1"})
    {
        SCOPED_TRACE(binary);
        const std::string ending = binary[0] == '1' ? ".sbx" : ".six";
        // Each pass needs a new host, as the messages of the first pass would otherwise be counted
        // again in the second.
        CMemoryHost host;
        EXPECT_EQ(runExport(host, folder.path("out"),
                            {{"VX9_EXPORT_DB_CHECK", "1"},
                             {"VX9_EXPORT_DB_PATH", folder.path("db")},
                             {"VX9_EXPORT_BINARY", binary}}),
                  0);
        // Scenes are exported in reverse order of their names: c, b.c, a.
        EXPECT_EQ(statusTexts(host, "Converting object: "),
                  (std::vector<std::string>{"Converting object: gamma", "Converting object: beta",
                                            "Converting object: alpha"}));
        // The messages count down from 3 to 1, and together there must be three of them.
        EXPECT_EQ(statusTexts(host, "3 scenes").size() + statusTexts(host, "2 scenes").size() +
                      statusTexts(host, "1 scenes").size(),
                  3u);
        // A dot inside the scene name becomes an underscore in the output name: b.c.dsc gives
        // b_c.six or b_c.sbx.
        const std::pair<const char*, const char*> outputs[] = {
            {"c", "gamma"}, {"b_c", "beta"}, {"a", "alpha"}};
        for (const auto& [base, model] : outputs)
        {
            const std::string mesh = readText(folder.path("out/" + std::string(base) + ending));
            // Model names are stored as plain characters in the binary form too, so one search
            // serves both endings.
            EXPECT_NE(mesh.find(model), std::string::npos) << base;
            // Each scene has its own log, which must hold nothing from the scenes exported before
            // it.
            EXPECT_EQ(readText(folder.path("out/" + std::string(base) + ".log")),
                      "Converting object: " + std::string(model) + "\n");
        }
    }
}

TEST(ExportEntry, DatabaseProblems)
{
    CScratchFolder folder;
    std::filesystem::create_directories(folder.path("empty/scenes"));
    CMemoryHost empty;
    // A database without scenes is no error for the plug-in: it returns 0 and says so in a status
    // message of level 1.
    EXPECT_EQ(
        runExport(empty, folder.path(),
                  {{"VX9_EXPORT_DB_CHECK", "1"}, {"VX9_EXPORT_DB_PATH", folder.path("empty")}}),
        0);
    EXPECT_TRUE(hasStatus(empty, "No scenes found in the database", 1));

    // A scene that does not load is abandoned; the others are still exported.
    std::filesystem::create_directories(folder.path("db/scenes"));
    writeScene(folder.path("db/scenes/good.dsc"), "fine");
    // The text ends inside a string, so it cannot be parsed.
    writeBytes(folder.path("db/scenes/bad.dsc"), {'{', '"'});
    CMemoryHost host;
    // One bad scene makes the whole run return non-zero, even though the good one is written.
    EXPECT_NE(runExport(host, folder.path(),
                        {{"VX9_EXPORT_DB_CHECK", "1"}, {"VX9_EXPORT_DB_PATH", folder.path("db")}}),
              0);
    EXPECT_TRUE(std::filesystem::exists(folder.path("good.six")));
    EXPECT_FALSE(std::filesystem::exists(folder.path("bad.six")));
    // The log of the bad scene is still created, since it is where the reason can be read.
    EXPECT_EQ(readText(folder.path("bad.log")).rfind("ERROR: Internal error: ", 0), 0u);
}

TEST(ExportEntry, FailedHostInitialisationIsReturnedAtOnce)
{
    CScratchFolder folder;
    CMemoryHost host(namedScene("thing"));
    host.setInitStatus(17);
    EXPECT_EQ(runExport(host, folder.path()), 17);
    // Not even a log may appear: the run has to end before any file is opened.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(ExportEntry, HostProgramRunsThePlugIn)
{
    CScratchFolder folder;
    const std::string sample = SOURCE_DIR + "/data/sample_scene.json";
    EXPECT_EQ(runHost({"--help"}, folder.path("help.txt")), 0);
    const std::string help = readText(folder.path("help.txt"));
    for (const char* name :
         {"VX9_EXPORT_OBJECT_SORT", "VX9_EXPORT_DB_CHECK", "VX9_EXPORT_TEXTURES",
          "VX9_EXPORT_LOOPING", "VX9_EXPORT_SRTANIMS", "VX9_EXPORT_UVANIMS",
          "VX9_EXPORT_VERTEXANIMS", "VX9_EXPORT_NORMAL_AVERAGE", "VX9_EXPORT_SCALE_FACTOR",
          "VX9_EXPORT_BSP", "VX9_EXPORT_BINARY", "VX9FILENAME", "VX9PATH", "VX9_EXPORT_DB_PATH"})
    {
        EXPECT_NE(help.find(name), std::string::npos) << name;
    }
    // No file name is given here, so the base name comes from the scene file: sample_scene.json
    // gives sample_scene.six.
    EXPECT_EQ(runHost({"VX9PATH=" + folder.path(), "VX9_EXPORT_SRTANIMS=1", "VX9_EXPORT_UVANIMS=1",
                       "VX9_EXPORT_LOOPING=1", "VX9_EXPORT_BSP=1", sample},
                      folder.path("out.txt")),
              0);
    EXPECT_EQ(readText(folder.path("sample_scene.six")),
              readText(SOURCE_DIR + "/tests/fixtures/exporter/sample_scene.six"));
    // SRT and vertex animation are each accepted without the other in the tests above; together
    // they are refused. The plug-in's error code has to come through as the exit status of the
    // program.
    EXPECT_EQ(runHost({"VX9PATH=" + folder.path(), "VX9_EXPORT_SRTANIMS=1",
                       "VX9_EXPORT_VERTEXANIMS=1", sample},
                      folder.path("out.txt")),
              EXPORT_FILE_ERROR);
    // A value the option does not accept and a scene file that does not exist both end the program
    // with 1.
    EXPECT_EQ(runHost({"VX9_EXPORT_BSP=maybe", sample}, folder.path("out.txt")), 1);
    EXPECT_EQ(runHost({folder.path("missing.json")}, folder.path("out.txt")), 1);
}

// The plug-in answers 0 for a database without scenes; vx9host, run for the scenes, fails.
TEST(ExportEntry, HostProgramFailsWhenTheDatabaseHoldsNoScenes)
{
    // A folder given in place of a scene file is treated as a database. "plain" has no scenes
    // folder at all, "empty" has one with nothing in it, and only "db" holds a scene.
    CScratchFolder folder;
    std::filesystem::create_directories(folder.path("plain"));
    std::filesystem::create_directories(folder.path("empty/scenes"));
    std::filesystem::create_directories(folder.path("db/scenes"));
    writeScene(folder.path("db/scenes/one.dsc"), "one");
    const struct
    {
        const char* database;
        int status;
    } cases[] = {{"plain", 1}, {"empty", 1}, {"db", 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.database);
        EXPECT_EQ(
            runHost({"VX9PATH=" + folder.path(), folder.path(c.database)}, folder.path("out.txt")),
            c.status);
    }
    EXPECT_TRUE(std::filesystem::exists(folder.path("one.six")));
}

TEST(ExportEntry, HostTakesSceneNamesHoldingAnEqualsSign)
{
    // An argument with an equals sign can be an option or a file name. The cases show that an
    // existing file wins, that arguments after -- are scene names, and that anything else is tried
    // as an option.
    CScratchFolder folder;
    writeScene(folder.path("a=b.json"), "thing");
    // The name has no ending to strip, so the mesh file is the whole name with .six added.
    writeScene(folder.path("VX9PATH=x"), "other");
    const struct
    {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* mesh; // the mesh file written, or none
    } cases[] = {
        {"an existing file", {folder.path("a=b.json")}, 0, "a=b.six"},
        {"after --", {"--", folder.path("a=b.json")}, 0, "a=b.six"},
        {"a path ending in a custom value's name", {folder.path("VX9PATH=x")}, 0, "VX9PATH=x.six"},
        {"a custom value that names no file",
         {"VX9FILENAME=named", folder.path("a=b.json")},
         0,
         "named.six"},
        {"no such file", {folder.path("c=d.json")}, 1, nullptr},
        {"two scenes after --", {"--", folder.path("a=b.json"), "x"}, 1, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A folder for each case is needed because the first two write the same a=b.six; the
        // second would otherwise pass on the file of the first.
        CScratchFolder out;
        // The output folder goes in front, since after a -- it would be taken for a scene.
        std::vector<std::string> args = {"VX9PATH=" + out.path()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(runHost(args, folder.path("out.txt")), c.status);
        // Cases that must fail write no mesh, so the made-up name "none" is looked up and must be
        // absent.
        EXPECT_EQ(std::filesystem::exists(out.path(c.mesh ? c.mesh : "none")), c.mesh != nullptr);
    }
}

// The object limit is checked before any model is converted: a scene of 32,767 models (with
// the root, one object too many) is refused at once.
TEST(ExportEntry, SceneWithTooManyModelsIsRefusedBeforeConversion)
{
    // With the root, 32766 models make 32767 objects, which just fits, and 32767 make 32768, which
    // is one too many.
    for (const int models : {32766, 32767})
    {
        SCOPED_TRACE(models);
        HostScene scene;
        scene.models.resize(static_cast<size_t>(models));
        for (int i = 0; i < models; ++i)
        {
            char name[16];
            std::snprintf(name, sizeof name, "m%d", i);
            scene.models[static_cast<size_t>(i)].name = name;
            // Even models after m0 hang under the one before them: m2 under m1, m4 under m3. The
            // others have no parent, so the tree stays shallow while both kinds are present.
            scene.models[static_cast<size_t>(i)].parent = i > 0 && i % 2 == 0 ? i - 1 : -1;
        }
        CMemoryHost host(std::move(scene));
        CScratchFolder folder;
        const bool fits = models < 32767;
        EXPECT_EQ(runExport(host, folder.path()), fits ? 0 : EXPORT_FILE_ERROR);
        // No conversion message at all in the refused case shows that the count was checked first.
        EXPECT_EQ(statusTexts(host, "Converting object").size(), fits ? size_t(models) : 0u);
        if (!fits)
        {
            EXPECT_EQ(statusTexts(host, "ERROR"),
                      std::vector<std::string>{
                          "ERROR: The scene has 32768 objects; a mesh file holds at most 32767"});
        }
    }
}

TEST(ExportEntry, DatabaseScenesShareTexturesAlreadyWritten)
{
    CScratchFolder folder;
    std::filesystem::create_directories(folder.path("db/scenes"));
    writeBytes(folder.path("db/crate.pic"), cratePic());
    // The picture path starts from the folder of the scene file, so "../crate" leads from
    // db/scenes to db/crate.pic. cropMax is inclusive: 15 gives the 16 pixels a side expected
    // below.
    const std::string scene =
        R"({"textures": [{"name": "t", "picture": "../crate", "cropMax": [15, 15]}],
        "materials": [{"name": "m", "textures": ["t"]}],
        "models": [{"name": "box", "mesh": {"materials": ["m"], "vertices": [[0,0,0],[1,0,0],[0,1,0]],
                    "polygons": [{"vertices": [0, 1, 2]}]}}]})";
    for (const char* name : {"one.dsc", "two.dsc"})
    {
        // The slash at the end of "db/scenes/" is kept by path(), so the file name can simply be
        // appended.
        writeBytes(folder.path("db/scenes/") + name,
                   std::vector<uint8_t>(scene.begin(), scene.end()));
    }
    CMemoryHost host;
    // Both scenes must go through one call, because runExport clears the material table at its
    // start.
    EXPECT_EQ(runExport(host, folder.path(),
                        {{"VX9_EXPORT_DB_CHECK", "1"}, {"VX9_EXPORT_DB_PATH", folder.path("db")}}),
              0);
    // "two" goes first and writes the texture; "one" takes it over from the material table.
    EXPECT_EQ(readText(folder.path("two.log")),
              "Converting object: box\nWriting texture crate.bmp\n");
    EXPECT_EQ(readText(folder.path("one.log")), "Converting object: box\n");
    // The texture name is padded with spaces to 16 characters: 9 for crate.bmp and 7 spaces.
    EXPECT_NE(readText(folder.path("one.six")).find("\"crate.bmp       \""), std::string::npos);
    EXPECT_EQ(readBytes(folder.path("crate.bmp")), encodeBmp(16, 16, crateRgba()));
}
