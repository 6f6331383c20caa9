// The 3D terrain view of the sample mission from a stated camera, drawn headless. The frame's hash
// is stored below; sample_view.png beside this file shows it. After a deliberate change of the
// drawing or of the sample data, run the test with GS_WRITE_FRAME=1 to write the new picture, look
// at it, and store the hash it prints.
#include "ai/CAIMesh.h"
#include "core/Crc32.h"
#include "editor/EditorGlobals.h"
#include "editor/map2d/FilterBitmap.h"
#include "editor/map2d/MapView2D.h"
#include "editor/tools/CurveLists.h"
#include "platform/headless/SurfacePng.h"
#include "tests/editor/ScriptedEditorRun.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <vector>

namespace
{

constexpr uint32_t FRAME_CRC = 0xF24EFD58;
constexpr uint32_t AI_MESH_FRAME_CRC = 0x58163AEA;

uint32_t frameCrc(const CSurface& surface)
{
    uint32_t crc = 0;
    for (int y = 0; y < surface.height(); ++y)
    {
        crc ^= crc32(surface.bits() + y * surface.pitch(), surface.width() * 2) + uint32_t(y);
        crc = (crc << 5) | (crc >> 27);
    }
    return crc;
}

using ScriptedRun = ScriptedEditorRun;

} // namespace

TEST_F(ScriptedRun, TheSampleMissionShowsSkyWaterAndTerrain)
{
    uint32_t crc = 0;
    std::vector<Rgb> probes;
    platform.userInterface().setScreenshotWriter(
        [&](const std::string&)
        {
            const CSurface& frame = *platform.graphics().shownSurface();
            crc = frameCrc(frame);
            probes = {pixelAt(frame, 320, 20), pixelAt(frame, 350, 200), pixelAt(frame, 320, 420)};
            if (std::getenv("GS_WRITE_FRAME") != nullptr)
            {
                EXPECT_TRUE(writeSurfacePng(frame, GS_TEST_SOURCE_DIR "/editor/sample_view.png"));
                std::printf("frame crc 0x%08X\n", crc);
            }
            return true;
        });
    runScript(statedCameraScript(), 620);
    EXPECT_TRUE(platform.userInterface().scriptProblems().empty());
    ASSERT_EQ(probes.size(), 3u);
    const Rgb sky = probes[0];
    EXPECT_GT(sky.b, 150);
    EXPECT_GT(sky.b, sky.r + 60); // blue
    const Rgb water = probes[1];
    const Rgb ground = probes[2];
    // The lake, under the mission's pale fog, stays bluer than the ground before it.
    EXPECT_GT(water.b, water.r + 10);
    EXPECT_GT(water.b, ground.b + 20);
    EXPECT_GT(ground.r, ground.b + 30); // brown dirt
    EXPECT_EQ(crc, FRAME_CRC);
}

// The mission's fog colours the far ground: the same view under a red fog turns the ground by
// the horizon red, while the ground at the bottom of the window, inside the fog's start, keeps its
// colour.
TEST_F(ScriptedRun, TheMissionsFogColoursTheFarGround)
{
    std::vector<Rgb> probes;
    platform.userInterface().setScreenshotWriter(
        [&](const std::string&)
        {
            const CSurface& frame = *platform.graphics().shownSurface();
            probes.push_back(pixelAt(frame, 590, 160));
            probes.push_back(pixelAt(frame, 320, 470));
            return true;
        });
    runScript(statedCameraScript(), 620);
    const std::filesystem::path mission = std::filesystem::path(folder / "data") / "sample.msa";
    std::ifstream in(mission);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    for (const auto& [field, value] : {std::pair{"Fog_Red:\t200", "Fog_Red:\t255"},
                                       {"Fog_Green:\t210", "Fog_Green:\t0"},
                                       {"Fog_Blue:\t230", "Fog_Blue:\t0"}})
    {
        const size_t at = text.find(field);
        ASSERT_NE(at, std::string::npos) << field;
        text.replace(at, std::strlen(field), value);
    }
    std::ofstream(mission) << text;
    runScript(statedCameraScript(), 620);
    ASSERT_EQ(probes.size(), 4u);
    const Rgb paleFar = probes[0], paleNear = probes[1], redFar = probes[2], redNear = probes[3];
    EXPECT_GT(paleFar.b, paleFar.r);    // the pale blue fog
    EXPECT_GT(redFar.r, redFar.g + 80); // the red fog
    EXPECT_GT(redFar.r, redFar.b + 80);
    EXPECT_NEAR(redNear.r, paleNear.r, 40); // the near ground barely fogged either way
    EXPECT_NEAR(redNear.g, paleNear.g, 40);
}

// Show Light Sources draws the sample's two placed lights near the lake as spheres of their
// colours: the blue one left of the orange one.
TEST_F(ScriptedRun, ShowLightSourcesDrawsThePlacedLights)
{
    std::vector<Rgb> probes;
    platform.userInterface().setScreenshotWriter(
        [&](const std::string&)
        {
            const CSurface& frame = *platform.graphics().shownSurface();
            probes = {pixelAt(frame, 220, 190), pixelAt(frame, 365, 200)};
            return true;
        });
    runScript(statedCameraScript("command 40195\n"), 620);
    ASSERT_EQ(probes.size(), 2u);
    EXPECT_GT(probes[0].b, probes[0].r + 60); // the blue light
    EXPECT_GT(probes[1].r, probes[1].b + 60); // the orange light
    EXPECT_GT(probes[1].g, 150);
}

// Build and Save AI Mesh on the sample mission: the berm closes the playing area off, so the mesh
// is built without a leak, the hut stands in a hole of it, and Show Node draws the node under the
// cursor with its neighbours. sample_ai_mesh.png beside this file shows the frame.
TEST_F(ScriptedRun, TheSampleMissionBuildsAndShowsItsAIMesh)
{
    uint32_t crc = 0;
    Rgb node{};
    size_t nodes = 0;
    int32_t underHut = 0, underPlayer = -1;
    size_t paths = 0;
    platform.userInterface().setScreenshotWriter(
        [&](const std::string&)
        {
            const CSurface& frame = *platform.graphics().shownSurface();
            crc = frameCrc(frame);
            node = pixelAt(frame, 370, 234);
            if (gAIMesh != nullptr)
            {
                nodes = gAIMesh->nodes.size();
                underHut = gAIMesh->findNodeByCell(2224.0f, 1632.0f);
                underPlayer = gAIMesh->findNodeByCell(2240.0f, 1616.0f);
            }
            paths = getPathList().size();
            if (std::getenv("GS_WRITE_FRAME") != nullptr)
            {
                EXPECT_TRUE(
                    writeSurfacePng(frame, GS_TEST_SOURCE_DIR "/editor/sample_ai_mesh.png"));
                std::printf("frame crc 0x%08X\n", crc);
            }
            return true;
        });
    runScript(statedCameraScript("command 40202\nfile sample.aim\ncommand 40200\n"), 620);
    EXPECT_TRUE(platform.userInterface().scriptProblems().empty());
    EXPECT_TRUE(platform.userInterface().messageBoxes().empty());
    EXPECT_EQ(paths, 2u); // the sample's trail and map wall: no leak path was added
    EXPECT_GT(nodes, 0u);
    EXPECT_GE(underPlayer, 0);
    EXPECT_EQ(underHut, -1);
    EXPECT_GT(node.g, node.r + node.b); // the green node under the cursor, before the player
    EXPECT_EQ(crc, AI_MESH_FRAME_CRC);
}

// F7's object view shows the one object loaded by its path, under the orbit camera, on black.
TEST_F(ScriptedRun, TheObjectViewShowsTheLoadedObject)
{
    std::vector<Rgb> probes;
    platform.userInterface().setScreenshotWriter(
        [&](const std::string&)
        {
            const CSurface& frame = *platform.graphics().shownSurface();
            probes = {pixelAt(frame, 320, 220), pixelAt(frame, 10, 10), pixelAt(frame, 630, 470)};
            return true;
        });
    std::string script = "key F7\nframe\ncommand 40037\nfile objects/hut.stf\n";
    for (int i = 0; i < 40; ++i)
    {
        script += "frame\n";
    }
    script += "screenshot frame.png\n";
    runScript(script, 45);
    EXPECT_TRUE(platform.userInterface().messageBoxes().empty());
    ASSERT_EQ(probes.size(), 3u);
    // The hut in its warm wall and roof textures.
    EXPECT_GT(probes[0].r + probes[0].g + probes[0].b, 100);
    EXPECT_GT(probes[0].r, probes[0].b + 20);
    for (const Rgb& corner : {probes[1], probes[2]})
    {
        EXPECT_EQ(corner.r + corner.g + corner.b, 0);
    }
}

// A car loaded into the object view is framed whole from its first frames, not seen from inside
// while the zoom runs out, and drawn in its materials' textures: the red body with its blue
// windows above, on black. dart_object_view.png beside this file shows the frame.
TEST_F(ScriptedRun, TheObjectViewFramesACarWholeInItsPaint)
{
    std::vector<Rgb> probes;
    platform.userInterface().setScreenshotWriter(
        [&](const std::string&)
        {
            const CSurface& frame = *platform.graphics().shownSurface();
            probes = {pixelAt(frame, 320, 220), pixelAt(frame, 320, 204), pixelAt(frame, 320, 120),
                      pixelAt(frame, 200, 220)};
            if (std::getenv("GS_WRITE_FRAME") != nullptr)
            {
                EXPECT_TRUE(
                    writeSurfacePng(frame, GS_TEST_SOURCE_DIR "/editor/dart_object_view.png"));
            }
            return true;
        });
    runScript(
        "key F7\nframe\ncommand 40037\nfile objects/dart.vdf\nframe\nframe\nframe\nscreenshot "
        "frame.png\n",
        6);
    ASSERT_EQ(probes.size(), 4u);
    EXPECT_GT(probes[0].r, probes[0].g + 40); // the body's paint
    EXPECT_GT(probes[1].b, probes[1].r);      // a window
    for (const Rgb& outside : {probes[2], probes[3]})
    {
        EXPECT_EQ(outside.r + outside.g + outside.b, 0);
    }
}

// Each pass of the main loop presents its frame once, in 3D terrain mode and in object mode.
TEST_F(ScriptedRun, EachPassPresentsOnce)
{
    runScript("frame\nframe\nkey F7\nframe\nframe\n", 6);
    EXPECT_EQ(platform.graphics().framesShown(), 1 + 6); // the display shows its cleared screen
                                                         // once when it opens
}

// A long drag with the pointer at the window's lower-left corner steers the cursor back past the
// map's origin; it stops on the map's edge instead of leaving it.
TEST_F(ScriptedRun, TheDraggedCursorStaysOnTheMap)
{
    std::string script = "command 40002\nfile sample.msa\nframe\ncommand 40056\ndrag 0 479\n";
    for (int i = 0; i < 40; ++i)
    {
        script += "frame\n";
    }
    runScript(script, 43);
    ASSERT_FALSE(platform.userInterface().statusTexts().empty());
    const std::string& status = platform.userInterface().statusTexts().back();
    EXPECT_NE(status.find("X: 0.000000  Z: 0.000000"), std::string::npos) << status;
}

// In 2D mode the arrow keys move the map: Up scrolls it 3 map pixels a pass, as far as the map's
// bottom edge at zoom 8 (32 pixels below the screen's).
TEST_F(ScriptedRun, TheArrowKeysScrollTheMapIn2DMode)
{
    std::ostringstream script;
    script << "key Esc\nframe\nhold 0xC8\n";
    for (int i = 0; i < 5; ++i)
    {
        script << "frame\n";
    }
    script << "release 0xC8\nframe\nframe\nquit\n";
    runScript(script.str(), 0);
    EXPECT_GE(gScrollY2D, 12);
    EXPECT_LE(gScrollY2D, 18);
}

// An object file chosen in a folder of its own loads with the mesh beside it, which no data
// folder holds; loaded in 2D mode it puts the 2D tool away, and the place-object tool then puts
// its copies down from that folder too.
TEST_F(ScriptedRun, AnObjectChosenInAnotherFolderLoadsWithItsMeshAndIsPlacedIn2D)
{
    std::filesystem::create_directories(folder / "elsewhere");
    std::ifstream hut(folder / "data/objects/hut.stf");
    std::string text{std::istreambuf_iterator<char>(hut), {}};
    text.replace(text.find("hut.six"), 7, "shed.six");
    std::ofstream(folder / "elsewhere/shed.stf") << text;
    std::filesystem::copy_file(folder / "data/meshes/hut.six", folder / "elsewhere/shed.six");
    const std::string saved = folder / "placed.msa";
    runScript("key Esc\nframe\ncommand 40037\nfile " + (folder / "elsewhere/shed.stf") +
                  "\nframe\ncommand 40120\nframe\nmove 200 200\nframe\nldown 200 200\nframe\n"
                  "lup 200 200\nframe\nframe\ncommand 57603\nfile " +
                  saved + "\nframe\nquit\n",
              0);
    EXPECT_TRUE(platform.userInterface().messageBoxes().empty());
    const std::vector<std::string> shown = platform.userInterface().statusTexts();
    // Between the load and the place-object tool no 2D tool is current: the line names none.
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                            [](const std::string& line) { return line.rfind("X: ", 0) == 0; }));
    std::ifstream mission(saved);
    const std::string written{std::istreambuf_iterator<char>(mission), {}};
    EXPECT_NE(written.find("File: shed.stf"), std::string::npos);
}

// A texture chosen in a folder of its own is read from there: the 2D texture tool paints it and
// the texture layer shows it.
TEST_F(ScriptedRun, ATextureChosenInAnotherFolderIsPaintedFromThere)
{
    std::filesystem::create_directories(folder / "elsewhere");
    std::vector<uint8_t> red;
    for (int i = 0; i < 64 * 64; ++i)
    {
        red.insert(red.end(), {0, 0, 255});
    }
    const std::vector<uint8_t> bytes = bitmapFileBytes(64, 64, red);
    std::ofstream(folder / "elsewhere/redstone.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    Rgb painted{};
    platform.userInterface().setScreenshotWriter(
        [&](const std::string&)
        {
            painted = pixelAt(*platform.graphics().shownSurface(), 201, 201);
            return true;
        });
    runScript("key Esc\nframe\ncommand 144\nframe\ncommand 40116\ncommand 40117\nfile " +
                  (folder / "elsewhere/redstone.bmp") +
                  "\nmove 201 201\nframe\nldown 201 201\nframe\nlup 201 201\nframe\nframe\n"
                  "screenshot shot.png\nframe\nquit\n",
              0);
    EXPECT_TRUE(platform.userInterface().messageBoxes().empty());
    EXPECT_GT(painted.r, 200);
    EXPECT_LT(painted.g + painted.b, 40);
}

// A chosen file that cannot be opened is named as such, not looked for by its bare name in the
// data folders (which answered "I can't find ..." for a file that was never opened).
TEST_F(ScriptedRun, AChosenFileThatCannotBeOpenedIsNamed)
{
    const std::string gone = folder / "elsewhere/gone";
    const struct
    {
        std::string script;
        std::string message;
    } cases[] = {
        {"key F7\nframe\ncommand 40037\nfile " + gone + ".stf\nframe\nquit\n",
         "Can't open the object file " + gone + ".stf"},
        {"key Esc\nframe\ncommand 40119\nfile " + gone + ".vdf\nframe\nquit\n",
         "Can't open the object file " + gone + ".vdf"},
    };
    for (const auto& c : cases)
    {
        platform.userInterface().clearMessageBoxes();
        runScript(c.script, 0);
        std::vector<std::string> texts;
        for (const RecordedMessageBox& box : platform.userInterface().messageBoxes())
        {
            texts.push_back(box.text);
        }
        EXPECT_EQ(texts, std::vector<std::string>{c.message});
    }
}
