// The 3D terrain view of the sample mission from a stated camera, drawn headless. The frame's hash
// is stored below; sample_view.png beside this file shows it. After a deliberate change of the
// drawing or of the sample data, run the test with GS_WRITE_FRAME=1 to write the new picture, look
// at it, and store the hash it prints.
#include "core/Crc32.h"
#include "platform/headless/SurfacePng.h"
#include "tests/editor/ScriptedEditorRun.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace
{

constexpr uint32_t FRAME_CRC = 0xA39046BD;

// Steps the cursor (the orbit camera's subject) from its start at (10, 10) to (2252.5, 1600) with
// 400 frames of the pointer held at (619, 81) with the left button down: 5.60625 units a frame
// across and 3.975 ahead. Then Down tilts the orbit up by 10 steps of 2.5 degrees, to 15.1
// degrees below the level, and 60 frames let the camera's ramps settle. The smooth brush acts only
// on a button's press, so the drag steers without changing the ground.
std::string statedCameraScript(const std::string& afterLoad = "")
{
    std::ostringstream script;
    script << "command 40002\nfile sample.msa\nframe\ncommand 40056\n"
           << afterLoad << "drag 619 81\n";
    for (int i = 0; i < 400; ++i)
    {
        script << "frame\n";
    }
    script << "move 320 240\nhold 0xD0\n";
    for (int i = 0; i < 10; ++i)
    {
        script << "frame\n";
    }
    script << "release 0xD0\n";
    for (int i = 0; i < 60; ++i)
    {
        script << "frame\n";
    }
    script << "screenshot frame.png\n";
    return script.str();
}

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
    runScript(statedCameraScript(), 480);
    EXPECT_TRUE(platform.userInterface().scriptProblems().empty());
    ASSERT_EQ(probes.size(), 3u);
    const Rgb sky = probes[0];
    EXPECT_GT(sky.b, 150);
    EXPECT_GT(sky.b, sky.r + 60); // blue
    const Rgb water = probes[1];
    EXPECT_LT(water.r + water.g + water.b, 3 * 110); // the lake, half over its bed
    EXPECT_GT(water.b, water.r + 10);                // tinted blue by the water texture
    const Rgb ground = probes[2];
    EXPECT_GT(ground.r, ground.b + 30); // brown dirt
    EXPECT_EQ(crc, FRAME_CRC);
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
    runScript(statedCameraScript("command 40195\n"), 480);
    ASSERT_EQ(probes.size(), 2u);
    EXPECT_GT(probes[0].b, probes[0].r + 60); // the blue light
    EXPECT_GT(probes[1].r, probes[1].b + 60); // the orange light
    EXPECT_GT(probes[1].g, 150);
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
    EXPECT_GT(probes[0].r + probes[0].g + probes[0].b, 150); // the hut's wall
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
