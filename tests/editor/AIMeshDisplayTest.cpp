// The AI mesh in the 3D terrain view: loaded with command 40203, shown with 40200, it colours the
// node under the cursor green and its neighbours blue or red.
#include "editor/EditorGlobals.h"
#include "platform/headless/SurfacePng.h"
#include "tests/ai/StripMesh.h"
#include "tests/editor/ScriptedEditorRun.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace
{

struct AIMeshDisplayTest : ScriptedEditorRun
{
    void SetUp() override
    {
        ScriptedEditorRun::SetUp();
        // The strip scaled to 32-unit squares on the new terrain's ground at 10: the cursor at
        // (10, 10) stands on the diagonal of square 0, in its lower triangle (node 0).
        StripMesh mesh(4);
        for (StripMesh::Point& p : mesh.points)
        {
            p = {p.x * 4.0f, 10.0f, p.z * 4.0f};
        }
        for (StripNode& n : mesh.nodes)
        {
            n.centreX *= 4.0f;
            n.centreZ *= 4.0f;
        }
        mesh.nodes[1].surface = 2; // the upper triangle beside node 0 shows red
        std::ofstream(folder / "data/strip.aim", std::ios::binary) << mesh.bytes();
    }

    // A pixel over node 0 and one over its neighbour across the diagonal, after the script.
    std::vector<Rgb> run(const std::string& script, const char* png)
    {
        std::vector<Rgb> probes;
        platform.userInterface().setScreenshotWriter(
            [&](const std::string&)
            {
                const CSurface& frame = *platform.graphics().shownSurface();
                probes = {pixelAt(frame, 100, 270), pixelAt(frame, 450, 230)};
                if (std::getenv("GS_WRITE_FRAME") != nullptr)
                {
                    writeSurfacePng(frame, png);
                }
                return true;
            });
        runScript(script, 0);
        return probes;
    }
};

} // namespace

TEST_F(AIMeshDisplayTest, TheNodeUnderTheCursorShowsGreenOnlyWhileTheDisplayIsOn)
{
    const std::string load = "frame\ncommand 40203\nfile strip.aim\nframe\n";
    const std::vector<Rgb> off =
        run(load + "frame\nscreenshot off\nquit\n", "/tmp/shots/aimesh_off.png");
    const std::vector<Rgb> on = run(load + "command 40200\nframe\nframe\nscreenshot on\nquit\n",
                                    "/tmp/shots/aimesh_on.png");
    ASSERT_EQ(off.size(), 2u);
    ASSERT_EQ(on.size(), 2u);
    EXPECT_GT(on[0].g, on[0].r + 100); // node 0
    EXPECT_GT(on[0].g, on[0].b + 100);
    EXPECT_GT(on[1].r, on[1].g + 100); // node 1, which has a surface
    EXPECT_GT(on[1].r, on[1].b + 100);
    for (const Rgb& p : off)
    {
        EXPECT_LT(std::abs(p.r - p.g) + std::abs(p.g - p.b), 60); // the untextured ground
    }
}

// Choosing an object in a folder of its own leaves the working folder and the record lookup as
// they were: an AI mesh named relatively after it is still found, and no message box says
// otherwise.
TEST_F(AIMeshDisplayTest, AnObjectChosenFromItsFolderLeavesRelativeNamesFound)
{
    run("frame\ncommand 40037\nfile " + (folder / "data/objects/hut.stf") +
            "\nframe\ncommand 40203\nfile strip.aim\nframe\nquit\n",
        "/tmp/shots/aimesh_after_object.png");
    EXPECT_EQ(gAIMeshFileName, "strip.aim");
    EXPECT_TRUE(platform.userInterface().messageBoxes().empty());
}
