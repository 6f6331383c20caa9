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
    }
};
