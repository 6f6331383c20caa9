// The 3D terrain view of the sample mission from a stated camera, drawn headless. The frame's hash
// is stored below; sample_view.png beside this file shows it. After a deliberate change of the
// drawing or of the sample data, run the test with GS_WRITE_FRAME=1 to write the new picture, look
// at it, and store the hash it prints.
#include "core/CGameClock.h"
#include "core/Crc32.h"
#include "editor/EditorMain.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "platform/headless/SurfacePng.h"
#include "tests/support/CTempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace
{

constexpr uint32_t FRAME_CRC = 0x813577D4;

// Steps the cursor (the orbit camera's subject) from its start at (10, 10) to (2252.5, 1600) with
// 400 frames of the pointer held at (619, 81) with the left button down: 5.60625 units a frame
// across and 3.975 ahead. Then Down tilts the orbit up by 10 steps of 2.5 degrees, to 15.1
// degrees below the level, and 60 frames let the camera's ramps settle. The smooth brush acts only
// on a button's press, so the drag steers without changing the ground.
std::string statedCameraScript()
{
    std::ostringstream script;
    script << "command 40002\nfile sample.msa\nframe\ncommand 40056\ndrag 619 81\n";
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

struct Rgb
{
    int r, g, b;
};

Rgb pixelAt(const CSurface& surface, int x, int y)
{
    const uint8_t* p = surface.bits() + y * surface.pitch() + x * 2;
    const int v = p[0] | p[1] << 8;
    return {(v >> 11) << 3, ((v >> 5) & 63) << 2, (v & 31) << 3};
}

} // namespace

TEST(TerrainViewFrame, TheSampleMissionShowsSkyWaterAndTerrain)
{
    CHeadlessPlatform platform;
    CPlatformScope scope(platform);
    CTempFolder folder;
    std::filesystem::copy(GS_DATA_DIR, folder / "data", std::filesystem::copy_options::recursive);
    const std::string start = std::filesystem::current_path().string();
    gGameClock.fixedStep = 0.05; // every ramp of the camera moves the same way each run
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
    std::string error;
    ASSERT_TRUE(loadHeadlessScript(statedCameraScript(), platform.userInterface(), error)) << error;
    EXPECT_EQ(runEditor({folder / "groundsmith", 480}), 1);
    gGameClock.fixedStep = 0.0;
    std::filesystem::current_path(start);
    EXPECT_TRUE(platform.userInterface().scriptProblems().empty());
    ASSERT_EQ(probes.size(), 3u);
    const Rgb sky = probes[0];
    EXPECT_GT(sky.b, 150);
    EXPECT_GT(sky.b, sky.r + 60); // blue
    const Rgb water = probes[1];
    EXPECT_LT(water.r + water.g + water.b, 3 * 110); // the dark lake
    const Rgb ground = probes[2];
    EXPECT_GT(ground.r, ground.b + 30); // brown dirt
    EXPECT_EQ(crc, FRAME_CRC);
}
