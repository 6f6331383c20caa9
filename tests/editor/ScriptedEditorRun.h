#pragma once

// The editor run headless on a copy of the sample data, driven by a script with a fixed clock
// step, so that every ramp of the camera moves the same way each run; and the colour of one pixel
// of a shown 16-bit frame.
#include "ai/CAIMesh.h"
#include "core/CGameClock.h"
#include "editor/EditorGlobals.h"
#include "editor/EditorMain.h"
#include "platform/CSurface.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "tests/support/CTempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

struct Rgb
{
    int r, g, b;
};

inline Rgb pixelAt(const CSurface& surface, int x, int y)
{
    const uint8_t* p = surface.bits() + y * surface.pitch() + x * 2;
    const int v = p[0] | p[1] << 8;
    return {(v >> 11) << 3, ((v >> 5) & 63) << 2, (v & 31) << 3};
}

struct ScriptedEditorRun : testing::Test
{
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};
    CTempFolder folder;
    std::string start = std::filesystem::current_path().string();

    void SetUp() override
    {
        std::filesystem::copy(GS_DATA_DIR, folder / "data",
                              std::filesystem::copy_options::recursive);
    }

    // Runs the editor for the script; frames 0 runs until the script quits.
    void runScript(const std::string& script, int frames)
    {
        std::string error;
        ASSERT_TRUE(loadHeadlessScript(script, platform.userInterface(), error)) << error;
        gGameClock.fixedStep = HEADLESS_FRAME_SECONDS;
        EXPECT_EQ(runEditor({folder / "groundsmith", frames}), 1);
        gGameClock.fixedStep = 0.0;
        std::filesystem::current_path(start);
        // The display switches outlive the editor's run; the next run starts with them off.
        gShowLightSources = 0;
        gShowAIMeshNode = 0;
        gShowAIMesh = false;
        gShowObjectOrigins = 0;
        gShowSpawnPoints = 1;
        gShowCursorObject = 1;
    }
};

// Glides the brush (the orbit camera's subject) from its start at (10, 10) to about (2253.6,
// 1601.2): 510 frames of the pointer resting at the window's top-right corner, 4.147 units a frame
// across and 3.12 ahead, then 31 frames of it at the right edge's middle. Then Down tilts the
// orbit up by 10 steps of 2.5 degrees, to 15.1 degrees below the level, and 60 frames let the
// camera's ramps settle. No button is held, so the ground stays as it was.
inline std::string statedCameraScript(const std::string& afterLoad = "")
{
    std::ostringstream script;
    script << "command 40002\nfile sample.msa\nframe\ncommand 40056\n"
           << afterLoad << "move 639 0\n";
    for (int i = 0; i < 510; ++i)
    {
        script << "frame\n";
    }
    script << "move 639 240\n";
    for (int i = 0; i < 31; ++i)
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
