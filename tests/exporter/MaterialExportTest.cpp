/*
 * Runs whole exports over small in-memory scenes and checks the materials, texture files, map
 * coordinates, log lines and host statuses that come out. The helpers build one triangle per
 * material use, so the entries read back from the mesh file can be matched with the scene's
 * materials by position. Most tests go through exportSbx or runExport, while the compaction test
 * fills the exporter's global tables itself. The later tests put obstacles in the output folder
 * and check that each failure is reported with its cause and leaves other files alone.
 */
#include "exporter/MaterialExport.h"

#include "exporter/ExportGlobals.h"
#include "exporter/TextureImages.h"
#include "platform/TemporaryNames.h"
#include "tests/exporter/ExportFixture.h"
#include "tests/exporter/PicEncoder.h"
#include "tests/exporter/SamplePictures.h"
#include "tests/exporter/SbxReader.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// One triangle per polygon, each polygon with its own material index into the scene's list.
HostScene trianglesWith(const std::vector<HostMaterial>& materials, std::vector<int> uses)
{
    HostScene scene;
    scene.materials = materials;
    std::vector<HostVec3> positions;
    std::vector<std::vector<int>> polygons;
    for (size_t i = 0; i < uses.size(); ++i)
    {
        // Triangle i starts at x = 2i and owns vertices 3i to 3i + 2; triangle 2 lies at x = 4
        // with vertices 6, 7 and 8. No vertex is shared, so one polygon's material cannot affect
        // another.
        const double x = static_cast<double>(i) * 2.0;
        positions.insert(positions.end(), {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}});
        const int first = static_cast<int>(i) * 3;
        polygons.push_back({first, first + 1, first + 2});
    }
    HostModel model = meshModel("mesh", -1, positions, polygons);
    // The mesh's list maps each slot to the same scene index, so a polygon's material number means
    // the same in both lists.
    for (size_t m = 0; m < materials.size(); ++m)
    {
        model.mesh.materials.push_back(static_cast<int>(m));
    }
    for (size_t i = 0; i < uses.size(); ++i)
    {
        model.mesh.polygons[i].material = uses[i];
        // The fourth value of each colour is there to be dropped: the exported colours have three
        // parts.
        model.mesh.polygons[i].colors = {{{10, 20, 30, 40}, {50, 60, 70, 80}, {90, 100, 110, 120}}};
        model.mesh.polygons[i].uvs = {{{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}}};
    }
    scene.models = {model};
    return scene;
}

HostMaterial coloured(int shadingModel)
{
    // Nine different values, so that a swapped channel or a mixed-up ambient, diffuse or specular
    // colour shows up.
    HostMaterial m = plainMaterial("m", shadingModel);
    m.ambient = {0.1f, 0.2f, 0.3f};
    m.diffuse = {0.4f, 0.5f, 0.6f};
    m.specular = {0.7f, 0.8f, 0.9f};
    return m;
}

// A scene of one textured triangle whose texture reads the picture at path (without ".pic").
HostScene texturedScene(const std::vector<std::string>& pictures, HostTexture base = HostTexture())
{
    HostScene scene;
    std::vector<HostMaterial> materials;
    std::vector<int> uses;
    // Picture i gets texture i, material i and triangle i. The textures are gathered in a scene of
    // their own and moved over at the end, because trianglesWith builds a new scene without them.
    for (size_t i = 0; i < pictures.size(); ++i)
    {
        HostTexture texture = base;
        texture.name = std::to_string(i);
        texture.picture = pictures[i];
        scene.textures.push_back(texture);
        HostMaterial material = plainMaterial(std::to_string(i));
        material.textures = {static_cast<int>(i)};
        materials.push_back(material);
        uses.push_back(static_cast<int>(i));
    }
    HostScene built = trianglesWith(materials, uses);
    built.textures = scene.textures;
    return built;
}

void writePic(const std::string& path, int width, int height, bool alpha, uint8_t alphaValue = 255)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(width * height) * 4, 200);
    // Starting at 3 and stepping by 4 touches only the alpha bytes; the colours stay at 200.
    for (size_t i = 3; i < rgba.size(); i += 4)
    {
        rgba[i] = alphaValue;
    }
    std::vector<PicPacketSpec> packets = {{0xE0, true}};
    if (alpha)
    {
        packets.push_back({0x10, false});
    }
    writeBytes(path, encodePic(width, height, rgba, packets));
}

std::vector<std::string> textureNames(const SbxFile& file)
{
    std::vector<std::string> names;
    for (const SbxMaterial& m : file.materials)
    {
        names.push_back(m.texture);
    }
    return names;
}

} // namespace

TEST(MaterialExport, ColoursAndFlagsFollowTheShadingModel)
{
    const float a[3] = {0.1f, 0.2f, 0.3f}, d[3] = {0.4f, 0.5f, 0.6f}, s[3] = {0.7f, 0.8f, 0.9f};
    const float one[3] = {1, 1, 1};
    // Models 1 and 5 use the diffuse colour three times, 3 keeps its own ambient as well, and 4
    // keeps all three. Model 7 writes white and takes its colours from the vertices, one for each
    // of the triangle's three corners. Model 9 is unknown and falls back to the result of model 1,
    // with a status.
    const struct
    {
        int model;
        const float* ambient;
        const float* diffuse;
        const float* specular;
        uint32_t flags;
        size_t colours;
    } cases[] = {
        {1, d, d, d, 0, 0},
        {3, a, d, d, 0, 0},
        {4, a, d, s, 0x40, 0},
        {5, d, d, d, 0x100, 0},
        {7, one, one, one, 0x80000, 3},
        {9, d, d, d, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.model);
        CMemoryHost host(trianglesWith({coloured(c.model)}, {0}));
        SbxFile file;
        ASSERT_EQ(exportSbx(host, {}, file), 0);
        ASSERT_EQ(file.materials.size(), 1u);
        const SbxMaterial& m = file.materials[0];
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(m.colours[k], c.ambient[k]);
            EXPECT_EQ(m.colours[3 + k], c.diffuse[k]);
            EXPECT_EQ(m.colours[6 + k], c.specular[k]);
        }
        EXPECT_EQ(m.renderFlags, c.flags);
        // The mesh is the second object in the file, at index 1.
        EXPECT_EQ(file.objects[1].colours.size(), c.colours);
        // Comparing with the condition checks both ways: model 9 must raise the status and the
        // others must not.
        EXPECT_EQ(hasStatus(host, "Unsupported Shading Mode Found - defaulting to Constant\n", 2),
                  c.model == 9);
    }
    CMemoryHost host(trianglesWith({coloured(7)}, {0}));
    SbxFile file;
    ASSERT_EQ(exportSbx(host, {}, file), 0);
    EXPECT_EQ(file.objects[1].colours,
              (std::vector<std::array<uint8_t, 3>>{{10, 20, 30}, {50, 60, 70}, {90, 100, 110}}));
}

TEST(MaterialExport, EqualMaterialsShareOneEntry)
{
    HostMaterial glassy = coloured(1);
    glassy.transparency = 0.25f;
    HostMaterial shiny = coloured(1);
    shiny.reflection = 0.5f;
    shiny.refractiveIndex = 1.5f;
    // Slot 1 equals slot 0 and folds into it, so the later ones move down: glassy goes from 2 to 1
    // and shiny from 3 to 2. The triangles must be renumbered along with the table.
    CMemoryHost host(trianglesWith({coloured(1), coloured(1), glassy, shiny}, {0, 1, 2, 3, 0}));
    SbxFile file;
    ASSERT_EQ(exportSbx(host, {}, file), 0);
    ASSERT_EQ(file.materials.size(), 3u);
    // Alpha is the opposite of transparency: 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(file.materials[1].alpha, 0.75f);
    // Model 1 sets no flags of its own, so these two bits come from the reflection and the
    // refractive index.
    EXPECT_EQ(file.materials[2].renderFlags, 0x800u | 0x40000u);
    std::vector<int> used;
    for (const auto& t : file.objects[1].triangles)
    {
        used.push_back(t[0]);
    }
    EXPECT_EQ(used, (std::vector<int>{0, 0, 1, 2, 0}));
}

TEST(MaterialExport, CompactionKeepsUsedEntriesInOrderOfFirstUse)
{
    // Each entry's alpha is set to its old index, which makes it possible to tell after the call
    // where an entry came from.
    gMaterials.assign(8, ExportedMaterial());
    for (size_t i = 0; i < gMaterials.size(); ++i)
    {
        gMaterials[i].alpha = static_cast<float>(i);
    }
    gExportedObjectData.assign(2, ExportedObject());
    // The first number of a triangle is its material. Old entries 4, 2 and 7 are met in that order
    // and become 0, 1 and 2, and the second use of 4 gets 0 again. Object 0 has no triangles and
    // adds nothing.
    gExportedObjectData[1].triangles = {{4, 0, 0, 0}, {2, 0, 0, 0}, {4, 0, 0, 0}, {7, 0, 0, 0}};
    compactMaterials();
    ASSERT_EQ(gMaterials.size(), 3u);
    EXPECT_EQ(gMaterials[0].alpha, 4.0f);
    EXPECT_EQ(gMaterials[1].alpha, 2.0f);
    EXPECT_EQ(gMaterials[2].alpha, 7.0f);
    std::vector<int> used;
    for (const auto& t : gExportedObjectData[1].triangles)
    {
        used.push_back(t[0]);
    }
    EXPECT_EQ(used, (std::vector<int>{0, 1, 0, 2}));
    // Both tables are globals that outlive the test, so they are emptied for whatever runs next.
    gExportedObjectData.clear();
    gMaterials.clear();
}

TEST(MaterialExport, TexturesTakeTheShortLowerCaseNameAndConvert)
{
    CScratchFolder folder;
    std::filesystem::create_directories(folder.path("Pics"));
    std::filesystem::create_directories(folder.path("out"));
    writeBytes(folder.path("Pics/Desert_Rock_Large.pic"), cratePic());
    writeBytes(folder.path("Pics/glass.pic"), glassPic());
    writeBytes(folder.path("Pics/road.pic"), cratePic());
    writePic(folder.path("Pics/roadside.pic"), 16, 16, true, 128);
    // The scene asks for GLASS while the file is glass.pic, so the picture must be found whatever
    // the case of its name. The name roadside begins with road, and the two must still stay
    // separate textures.
    CMemoryHost host(
        texturedScene({folder.path("Pics/Desert_Rock_Large"), folder.path("Pics/GLASS"),
                       folder.path("Pics/roadside"), folder.path("Pics/road")}));
    EXPECT_EQ(runExport(host, folder.path("out"), {{"VX9_EXPORT_BINARY", "1"}}), 0);
    SbxFile file;
    ASSERT_TRUE(readSbx(readBytes(folder.path("out/scene.sbx")), false, file));
    // Pictures with alpha become .tga and the others .bmp, in the order in which the triangles use
    // them.
    EXPECT_EQ(textureNames(file), (std::vector<std::string>{"desert_rock.bmp", "glass.tga",
                                                            "roadside.tga", "road.bmp"}));
    // Both materials are alike and both textures are .tga, so the difference in flags comes from
    // the pictures: roadside has an alpha of 128 throughout.
    EXPECT_EQ(file.materials[1].renderFlags, 0x600u);
    EXPECT_EQ(file.materials[2].renderFlags, 0x4u);
    EXPECT_EQ(readBytes(folder.path("out/desert_rock.bmp")),
              encodeBmp(SAMPLE_PICTURE_SIZE, SAMPLE_PICTURE_SIZE, crateRgba()));
    EXPECT_EQ(readBytes(folder.path("out/glass.tga")),
              encodeTga(SAMPLE_PICTURE_SIZE, SAMPLE_PICTURE_SIZE, glassRgba()));
    EXPECT_TRUE(std::filesystem::exists(folder.path("out/road.bmp")));
    EXPECT_NE(readText(folder.path("out/scene.log")).find("Writing texture desert_rock.bmp\n"),
              std::string::npos);
}

TEST(MaterialExport, NamesThatCollideAfterTheCutShareTheFirstTextureWithAWarning)
{
    CScratchFolder folder;
    writeBytes(folder.path("Desert_Rock_Large.pic"), cratePic());
    writeBytes(folder.path("desert_rock_small.pic"), glassPic());
    // Both names are cut to desert_rock, although the pictures differ and only one of the two has
    // alpha.
    CMemoryHost host(
        texturedScene({folder.path("Desert_Rock_Large"), folder.path("desert_rock_small")}));
    SbxFile file;
    std::string log;
    ASSERT_EQ(exportSbx(host, {}, file, &log), 0);
    // The two materials are now equal: one entry.
    EXPECT_EQ(textureNames(file), std::vector<std::string>{"desert_rock.bmp"});
    const std::string warning =
        "WARNING: Textures desert_rock_large and desert_rock_small both become desert_rock.bmp";
    EXPECT_NE(log.find(warning + "\n"), std::string::npos);
    EXPECT_TRUE(hasStatus(host, warning, 2));
}

TEST(MaterialExport, PicturesThatCannotBeUsedAreLoggedAndNamedBmp)
{
    CScratchFolder folder;
    // Each of these three breaks one rule only: 64 x 32 is not square, 512 x 512 is over the
    // limit, and 24 x 24 is not a power of 2. The expected message therefore does not depend on
    // the order of the checks.
    writePic(folder.path("wide.pic"), 64, 32, false);
    writePic(folder.path("large.pic"), 512, 512, false);
    writePic(folder.path("odd.pic"), 24, 24, false);
    std::vector<uint8_t> broken = cratePic();
    // Cutting off the last five bytes leaves a file that opens but ends too early.
    broken.resize(broken.size() - 5);
    writeBytes(folder.path("broken.pic"), broken);
    // A folder with the picture's name exists but cannot be read as a file.
    std::filesystem::create_directories(folder.path("folder.pic"));
    const struct
    {
        const char* picture;
        const char* message;
        bool sized;
    } cases[] = {
        {"missing", "ERROR: Unable to read texture missing", false},
        {"broken", "ERROR: Unable to read texture broken", false},
        {"folder", "ERROR: Unable to read texture folder", false},
        {"wide", "ERROR: Texture wide is not square", true},
        {"odd", "ERROR: Size of texture odd is not a power of 2", true},
        {"large", "ERROR: Texture large is larger than 256 x 256", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.picture);
        CMemoryHost host(texturedScene({folder.path(c.picture)}));
        // A new output folder for each case keeps files of an earlier case from satisfying the
        // checks.
        CScratchFolder out;
        // The mesh file is written, but the export answers a failure.
        EXPECT_EQ(runExport(host, out.path(), {{"VX9_EXPORT_BINARY", "1"}}), EXPORT_FILE_ERROR);
        SbxFile file;
        ASSERT_TRUE(readSbx(readBytes(out.path("scene.sbx")), false, file));
        EXPECT_EQ(file.materials[0].texture, std::string(c.picture) + ".bmp");
        // The whole log is compared, so a second message about the same picture would fail the
        // test.
        EXPECT_EQ(readText(out.path("scene.log")),
                  std::string("Converting object: mesh\n") + c.message + "\n");
        EXPECT_TRUE(hasStatus(host, c.message, 2));
        EXPECT_FALSE(std::filesystem::exists(out.path(std::string(c.picture) + ".bmp")));
        if (!c.sized)
        {
            // Without a picture size there is nothing to crop against.
            EXPECT_EQ(file.objects[1].uvs[1], (std::array<float, 2>{1, 1}));
        }
    }
}

TEST(MaterialExport, CropsMapCoordinatesIntoThePartOfThePictureInUse)
{
    CScratchFolder folder;
    writeBytes(folder.path("crate.pic"), cratePic());
    // The crop limits are inclusive, so 8 to 15 covers 8 of the 16 pixels. In the second case u =
    // 1 becomes (0 + 1 * 8) / 16 = 0.5, and v = 0 becomes 1 - (8 + 0 * 8) / 16 = 0.5. With a
    // repeat of 2 the crop is dropped: the coordinates equal those of the whole picture and a
    // warning is given.
    const struct
    {
        const char* name;
        std::array<int, 2> cropMin, cropMax;
        int uRepeat;
        std::vector<std::array<float, 2>> uvs;
        bool warned;
    } cases[] = {
        {"whole picture", {0, 0}, {15, 15}, 1, {{0, 1}, {1, 1}, {0, 0}}, false},
        {"left half, top half", {0, 8}, {7, 15}, 1, {{0, 0.5f}, {0.5f, 0.5f}, {0, 0}}, false},
        {"right half", {8, 0}, {15, 15}, 1, {{0.5f, 1}, {1, 1}, {0.5f, 0}}, false},
        {"tiled crop", {0, 0}, {7, 15}, 2, {{0, 1}, {1, 1}, {0, 0}}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        HostTexture base;
        base.cropMin = c.cropMin;
        base.cropMax = c.cropMax;
        base.uRepeat = c.uRepeat;
        CMemoryHost host(texturedScene({folder.path("crate")}, base));
        SbxFile file;
        std::string log;
        // Switching off the texture output must not switch off the cropping.
        ASSERT_EQ(exportSbx(host, {{"VX9_EXPORT_TEXTURES", "0"}}, file, &log), 0);
        EXPECT_EQ(file.objects[1].uvs, c.uvs);
        EXPECT_EQ(hasStatus(host, "Trying to tile a cropped texture", 2), c.warned);
        // The logged maximum is one past the inclusive limit: 7 is printed as 8 and 15 as 16.
        EXPECT_EQ(
            log.find("WARNING: Trying to tile a cropped texture:\n\tuCropMin = 0.000000\n"
                     "\tuCropMax = 8.000000\n\tvCropMin = 0.000000\n\tvCropMax = 16.000000\n") !=
                std::string::npos,
            c.warned);
    }
}

TEST(MaterialExport, TexturesAndMeshesThatCannotBeWrittenFailTheCall)
{
    CScratchFolder folder;
    writeBytes(folder.path("crate.pic"), cratePic());
    // With no options set, the export writes its textures and uses the text form, so these are the
    // three files of a default run.
    const struct
    {
        const char* blocked;
        const char* message;
    } cases[] = {
        {"crate.bmp", "ERROR: Unable to write texture "},
        {"scene.six", "ERROR: Unable to write mesh file "},
        {"scene.log", "ERROR: Unable to write log "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.blocked);
        CScratchFolder out;
        // A folder in the way: the file cannot be put there.
        std::filesystem::create_directories(out.path(c.blocked));
        CMemoryHost host(texturedScene({folder.path("crate")}));
        EXPECT_EQ(runExport(host, out.path()), EXPORT_FILE_ERROR);
        const std::string message = c.message + out.path(c.blocked) + " (Is a directory)";
        EXPECT_TRUE(hasStatus(host, message, 2)) << message;
        // When the log itself is blocked, its error can reach only the host's status.
        if (std::string(c.blocked) != "scene.log")
        {
            EXPECT_NE(readText(out.path("scene.log")).find(message + "\n"), std::string::npos);
        }
        // The folder in the way must survive: the export may neither remove nor replace it.
        EXPECT_TRUE(std::filesystem::is_directory(out.path(c.blocked)));
    }
}

// Every output of an export into a folder that is not there fails with the system's reason.
TEST(MaterialExport, OutputsIntoAMissingFolderNameTheirCause)
{
    CScratchFolder folder;
    writeBytes(folder.path("crate.pic"), cratePic());
    const std::string missing = folder.path("missing");
    CMemoryHost host(texturedScene({folder.path("crate")}));
    EXPECT_EQ(runExport(host, missing), EXPORT_FILE_ERROR);
    // The three messages come from a single run, so a log that cannot be created does not stop the
    // texture and the mesh file from being tried.
    for (const std::string& message :
         {"ERROR: Unable to create log " + missing + "/scene.log (No such file or directory)",
          "ERROR: Unable to write texture " + missing + "/crate.bmp (No such file or directory)",
          "ERROR: Unable to write mesh file " + missing + "/scene.six (No such file or directory)"})
    {
        EXPECT_TRUE(hasStatus(host, message, 2)) << message;
    }
    // The export does not create the output folder by itself.
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(MaterialExport, OutputsNeverGoThroughALinkAtTheirTemporarysName)
{
    CScratchFolder folder;
    writeBytes(folder.path("crate.pic"), cratePic());
    const std::string victim = folder.path("victim.txt");
    const struct
    {
        const char* blocked;
        const char* message;
    } cases[] = {
        {"crate.bmp", "ERROR: Unable to write texture "},
        {"scene.six", "ERROR: Unable to write mesh file "},
        {"scene.log", "ERROR: Unable to write log "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.blocked);
        // The target is written again for each case, so damage from one case cannot hide in the
        // next.
        writeBytes(victim, {'o', 'l', 'd'});
        CScratchFolder out;
        // The export runs in this same process, so temporaryName without a process id gives the
        // name the export will use. Creating the temporary must fail because the name is taken,
        // instead of opening the link and overwriting its target.
        std::filesystem::create_symlink(victim, temporaryName(out.path(c.blocked)));
        CMemoryHost host(texturedScene({folder.path("crate")}));
        EXPECT_EQ(runExport(host, out.path()), EXPORT_FILE_ERROR);
        const std::string message = c.message + out.path(c.blocked) + " (File exists)";
        EXPECT_TRUE(hasStatus(host, message, 2)) << message;
        EXPECT_EQ(readText(victim), "old");
        EXPECT_FALSE(std::filesystem::exists(out.path(c.blocked)));
    }
}

// What killed exports left under the outputs' temporary names (the older "<output>.tmp", an
// ended run's own) blocks no later export; the ended run's are cleared away.
TEST(MaterialExport, TemporariesLeftByKilledExportsBlockNothing)
{
    CScratchFolder folder;
    writeBytes(folder.path("crate.pic"), cratePic());
    CScratchFolder out;
    const pid_t ended = fork();
    if (ended == 0)
    {
        // _exit ends the child at once, without running the exit handlers or flushing the output
        // buffers it copied from the test process.
        _exit(0);
    }
    // Until it is waited for, an ended child still holds its process id and would look like a
    // running export.
    waitpid(ended, nullptr, 0);
    for (const char* output : {"crate.bmp", "scene.six", "scene.log"})
    {
        writeBytes(out.path(output) + ".tmp", {'x'});
        writeBytes(temporaryName(out.path(output), ended), {'x'});
    }
    CMemoryHost host(texturedScene({folder.path("crate")}));
    EXPECT_EQ(runExport(host, out.path()), EXPORT_OK);
    for (const char* output : {"crate.bmp", "scene.six", "scene.log"})
    {
        EXPECT_TRUE(std::filesystem::exists(out.path(output))) << output;
        // Files ending in plain .tmp name no process, so the export leaves them where they are.
        EXPECT_TRUE(std::filesystem::exists(out.path(output) + ".tmp")) << output;
        EXPECT_FALSE(std::filesystem::exists(temporaryName(out.path(output), ended))) << output;
    }
}

TEST(MaterialExport, PolygonWithTwoTexturesUsesTheLastWithItsOwnProjection)
{
    CScratchFolder folder;
    writeBytes(folder.path("first.pic"), cratePic());
    writeBytes(folder.path("second.pic"), cratePic());
    HostTexture projected;
    projected.mapping = 3;
    projected.uScale = 0.5f;
    projected.vOffset = 0.25f;
    projected.cropMax = {15, 15};
    HostScene scene = texturedScene({folder.path("first"), folder.path("second")}, projected);
    // The first texture gets another mapping, so using its projection instead of the last one's
    // would change the coordinates.
    scene.textures[0].mapping = 4;
    scene.materials[0].textures = {0, 1};
    // Only the first polygon stays. The second material is then unused and must not appear in the
    // file.
    scene.models[0].mesh.polygons.resize(1);
    CMemoryHost host(scene);
    SbxFile file;
    ASSERT_EQ(exportSbx(host, {{"VX9_EXPORT_TEXTURES", "0"}}, file), 0);
    EXPECT_TRUE(hasStatus(host, "Polygon has more than one texture", 1));
    EXPECT_TRUE(hasStatus(host, "Multiple textures per poly not yet supported\n", 2));
    EXPECT_EQ(textureNames(file), std::vector<std::string>{"second.bmp"});
    // Projected along z: u = x * 0.5, v = y + 0.25, then v flipped.
    EXPECT_EQ(file.objects[1].uvs,
              (std::vector<std::array<float, 2>>{{0, 0.75f}, {0.5f, 0.75f}, {0, -0.25f}}));
}
