// Brush strokes as a user makes them: the script presses and lets go of the mouse buttons and
// keys, the editor's own frames run the brushes.
#include "core/CObjectHeader.h"
#include "editor/CEditorView.h"
#include "editor/EditorGlobals.h"
#include "editor/EditorMain.h"
#include "editor/tools/CBrushSet.h"
#include "editor/tools/CHeightBrushes.h"
#include "editor/tools/CTextureBrush.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"
#include "tests/support/CTempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace
{

struct BrushStrokeTest : testing::Test
{
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};
    CHeadlessUserInterface& ui = platform.userInterface();
    CTempFolder folder;
    std::string startDirectory = std::filesystem::current_path().string();
    std::vector<float> heights; // the height under the cursor at each screenshot
    std::vector<std::string> statuses;

    void SetUp() override
    {
        platform.processes().setRunsPrograms(false);
        std::filesystem::create_directories(folder / "data");
        for (const char* name :
             {"vx9.cfg", "dlevel.cfg", "vx9perf.ini", "where", "simtext.txt", "ldm_sq.def",
              "terr_sq.def", "bindings.def", "roadtype.txt", "Surfaces.tsq"})
        {
            std::filesystem::copy_file(std::string(GS_DATA_DIR) + "/" + name,
                                       folder / (std::string("data/") + name));
        }
        ui.setScreenshotWriter(
            [this](const std::string&)
            {
                heights.push_back(gTerrainView->terrain()->heightAt(10.0f, 10.0f));
                statuses.push_back(ui.statusTexts().empty() ? "" : ui.statusTexts().back());
                return true;
            });
    }
    void TearDown() override { std::filesystem::current_path(startDirectory); }
    // Each screenshot records the name of the texture the 3D texture brush holds ("" for none).
    void recordBrushTextures(std::vector<std::string>& names)
    {
        ui.setScreenshotWriter(
            [&names](const std::string&)
            {
                auto* brush = static_cast<CTextureBrush*>(
                    gTerrainView->brushSet()->findByType(BRUSH_TEXTURE));
                names.push_back(
                    brush != nullptr && brush->material() != nullptr
                        ? gTerrainView->terrain()->zones->textureNameOf(brush->material())
                        : "");
                return true;
            });
    }

    void run(const std::string& script)
    {
        std::string error;
        ASSERT_TRUE(loadHeadlessScript(script, ui, error)) << error;
        runEditor({folder / "groundsmith", 0});
        EXPECT_TRUE(ui.scriptProblems().empty());
    }
};

std::string frames(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
    {
        text += "frame\n";
    }
    return text;
}

} // namespace

// The cursor starts at (10, 10), on the grid point (0, 0) of the new flat terrain at 10.
TEST_F(BrushStrokeTest, AHeldButtonRaisesTheGroundAndOneUndoTakesTheStrokeBack)
{
    run("frame\nkey F1\nframe\nldown 320 240\n" + frames(8) + "lup 320 240\nframe\n" +
        "screenshot raised\nrdown 320 240\n" + frames(2) + "rup 320 240\nframe\n" +
        "screenshot lowered\nkey Z\nframe\nscreenshot undone-lower\nkey Z\nframe\n" +
        "screenshot undone\nquit\n");
    EXPECT_EQ(heights, (std::vector<float>{14.0f, 13.0f, 14.0f, 10.0f}));
}

TEST_F(BrushStrokeTest, BrushParametersSetTheSpeedAndTheStatusLineShowsIt)
{
    run("frame\nkey F5\ndialog ok 1007=2.5\nframe\nldown 320 240\nframe\nframe\nlup 320 "
        "240\nframe\nscreenshot faster\ncommand 40072\nframe\nscreenshot fixed\nkey F5\n"
        "dialog ok 1291=600\nframe\nscreenshot refused\nquit\n");
    EXPECT_EQ(heights, (std::vector<float>{15.0f, 15.0f, 15.0f}));
    ASSERT_EQ(statuses.size(), 3u);
    EXPECT_EQ(statuses[0].rfind("Elevation - Speed: 2.500000       X: 10.000000", 0), 0u)
        << statuses[0];
    EXPECT_EQ(statuses[1].rfind("Fixed Height - Elevation: 10.000000, Width: 0", 0), 0u)
        << statuses[1];
    // 600 is above the highest fixed height: refused, and the elevation kept.
    EXPECT_EQ(statuses[2].rfind("Fixed Height - Elevation: 10.000000", 0), 0u) << statuses[2];
}

TEST_F(BrushStrokeTest, F8StandsTheObjectShownInObjectModeOnTheGroundUnderTheCursor)
{
    std::filesystem::copy(GS_DATA_DIR, folder / "data",
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    CObjectHeader* placed = nullptr;
    float ground = -1.0f;
    ui.setScreenshotWriter(
        [&](const std::string&)
        {
            CPtrList<CObjectHeader>& objects = gTerrainView->world()->objectList;
            for (CObjectHeader* object = objects.first(); object != nullptr;
                 object = objects.next())
            {
                if (object == gObjectView->currentObject())
                {
                    placed = object;
                }
            }
            if (placed != nullptr)
            {
                const CVector3 at = placed->transform.row(3);
                const CVector3 cursor = gTerrainView->cursor()->transform.row(3);
                ground =
                    gTerrainView->terrain()->groundAt(at.x, 1.0e16f, at.z, nullptr, nullptr, true);
                EXPECT_EQ(at.x, cursor.x);
                EXPECT_EQ(at.z, cursor.z);
                EXPECT_EQ(at.y, ground);
            }
            return true;
        });
    // The first F8 has no object to place; the ground under the cursor is raised before the
    // second.
    run("command 40002\nfile sample.msa\nframe\nkey F8\nframe\nldown 320 240\n" + frames(4) +
        "lup 320 240\nframe\n" + "key F7\nframe\ncommand 40037\nfile " +
        folder / "data/objects/hut.stf" +
        "\nframe\nkey F8\nframe\nkey F7\nframe\nkey F8\nframe\nscreenshot placed\nquit\n");
    EXPECT_NE(placed, nullptr);
    EXPECT_TRUE(ui.messageBoxes().empty());
    EXPECT_GT(ground, 0.0f);
}

TEST_F(BrushStrokeTest, TheTextureBrushPaintsTheQuadrantUnderTheCursorWithTheLoadedTexture)
{
    std::filesystem::copy_file(std::string(GS_DATA_DIR) + "/gdirt1.bmp",
                               folder / "data/gdirt1.bmp");
    std::string zone;
    ui.setScreenshotWriter(
        [&](const std::string&)
        {
            CTerrain* terrain = gTerrainView->terrain();
            const CCluster* cluster = terrain->getCluster(terrain->clusterIndexAt(10.0f, 10.0f));
            zone = terrain->zones->textureNameOf(cluster->getQuadrantZone(10.0f, 10.0f));
            statuses.push_back(ui.statusTexts().back());
            return true;
        });
    run("frame\ncommand 40047\nfile gdirt1.bmp\nframe\nldown 320 240\nframe\nlup 320 "
        "240\nframe\nscreenshot painted\nquit\n");
    EXPECT_EQ(zone, "gdirt1.bmp");
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].rfind("Texture - gdirt1.bmp, Single Cell, Auto-Flipping       X:", 0), 0u)
        << statuses[0];
}

TEST_F(BrushStrokeTest, TheSmoothFactorIsKeptWithinATenthAndOne)
{
    std::vector<float> factors;
    ui.setScreenshotWriter(
        [&](const std::string&)
        {
            factors.push_back(gTerrainView->brushSet()->findByType(BRUSH_SMOOTH)->strength);
            return true;
        });
    run("frame\ncommand 40056\nkey F5\ndialog ok 1007=5\nframe\nscreenshot high\nkey F5\n"
        "dialog ok 1007=0\nframe\nscreenshot low\nkey F5\ndialog ok 1007=0.5\nframe\n"
        "screenshot half\nquit\n");
    EXPECT_EQ(factors, (std::vector<float>{1.0f, 0.1f, 0.5f}));
}

// The smooth dialog's spin arrows step the factor by a tenth, stored at once (Cancel keeps it),
// and cannot leave 0.1 .. 1.
TEST_F(BrushStrokeTest, TheSmoothSpinStepsByATenthWithinItsBounds)
{
    std::vector<float> factors;
    ui.setScreenshotWriter(
        [&](const std::string&)
        {
            factors.push_back(gTerrainView->brushSet()->findByType(BRUSH_SMOOTH)->strength);
            return true;
        });
    run("frame\ncommand 40056\nkey F5\ndialog cancel 1193:up 1193:up 1193:up\nframe\n"
        "screenshot up\nkey F5\ndialog ok 1193:down 1193:down 1193:down 1193:down\nframe\n"
        "screenshot floor\nkey F5\ndialog ok 1193:up 1193:up 1193:up 1193:up 1193:up 1193:up "
        "1193:up 1193:up 1193:up 1193:up 1193:up\nframe\nscreenshot top\nquit\n");
    EXPECT_EQ(factors, (std::vector<float>{0.4f, 0.1f, 1.0f}));
    ASSERT_EQ(ui.dialogs().size(), 3u);
    EXPECT_EQ(ui.dialogs()[2].fields[0].text, "1.0");
}

// The pointer away from the window's centre glides the Elevation brush over the ground without
// changing it; only a held button raises it, where the brush then stands.
TEST_F(BrushStrokeTest, TheBrushGlidesWithThePointerAndOnlyAHeldButtonEdits)
{
    std::vector<CVector3> at;
    std::vector<float> under;
    ui.setScreenshotWriter(
        [&](const std::string&)
        {
            at.push_back(gTerrainView->currentBrush()->position());
            under.push_back(gTerrainView->terrain()->heightAt(at.back().x, at.back().z));
            heights.push_back(gTerrainView->terrain()->heightAt(10.0f, 10.0f));
            return true;
        });
    run("frame\nmove 620 240\n" + frames(20) + "move 320 240\nframe\nscreenshot glided\n" +
        "ldown 320 240\n" + frames(2) + "lup 320 240\nframe\nscreenshot raised\nquit\n");
    ASSERT_EQ(at.size(), 2u);
    // 300 pixels right of the centre: 300 x 20 x 0.00065 = 3.9 units a frame across.
    EXPECT_NEAR(at[0].x, 10.0f + 20 * 3.9f, 0.01f);
    EXPECT_NEAR(at[0].z, 10.0f, 0.01f);
    EXPECT_EQ(heights, (std::vector<float>{10.0f, 10.0f})); // the start was never edited
    EXPECT_EQ(under[0], 10.0f);
    EXPECT_EQ(under[1], 11.0f); // two frames at 0.5 where the brush stands
}

// Twenty one-frame strokes of the elevator at speed 2.0 at one spot of a loaded mission, a save,
// then Z as often as the stack holds strokes: seventeen undos leave strokes 1 to 3 (+6.0), an
// eighteenth changes nothing. A load that emptied the stack but kept its count made the strokes'
// pruning take one group too many (16 held, +8.0 left).
TEST_F(BrushStrokeTest, AfterTwentyStrokesAndASaveSeventeenUndosLeaveTheFirstThree)
{
    std::filesystem::copy(GS_DATA_DIR, folder / "data",
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    std::string script = "frame\nldown 320 240\nframe\nlup 320 240\nframe\ncommand 40002\n"
                         "file sample.msa\nframe\nscreenshot loaded\nkey F5\ndialog ok 1007=2\n"
                         "frame\n";
    for (int i = 0; i < 20; ++i)
    {
        script += "ldown 320 240\nframe\nlup 320 240\nframe\n";
    }
    script += "screenshot stroked\ncommand 57603\nfile " + folder / "data/undo.msa" + "\nframe\n";
    for (int i = 0; i < 17; ++i)
    {
        script += "key Z\nframe\n";
    }
    script += "screenshot undone\nkey Z\nframe\nscreenshot again\nquit\n";
    run(script);
    ASSERT_EQ(heights.size(), 4u);
    const float ground = heights[0];
    EXPECT_EQ(heights, (std::vector<float>{ground, ground + 40.0f, ground + 6.0f, ground + 6.0f}));
    EXPECT_TRUE(std::filesystem::exists(folder / "data/undo.msa"));
}

// A path still being placed with the path-point brush (points left, not yet finished with the
// right button) is saved with the others and keeps its points.
TEST_F(BrushStrokeTest, ASaveKeepsThePathStillBeingPlaced)
{
    run("frame\ncommand 40166\nframe\nldown 320 240\nframe\nlup 320 240\nframe\nhold 0x4D\n" +
        frames(5) + "release 0x4D\nldown 320 240\nframe\nlup 320 240\nframe\ncommand 57603\nfile " +
        folder / "data/path.msa" + "\nframe\nquit\n");
    std::ifstream in(folder / "data/path.msa");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Path {"), std::string::npos) << text;
}

// In 3D mode Load From List gives the texture brush the chosen texture, also the one the 2D
// texture tool already holds.
TEST_F(BrushStrokeTest, LoadFromListIn3DGivesTheTextureBrushTheChosenTexture)
{
    std::filesystem::copy_file(std::string(GS_DATA_DIR) + "/gdirt1.bmp",
                               folder / "data/gdirt1.bmp");
    std::vector<std::string> brushTextures;
    recordBrushTextures(brushTextures);
    run("frame\nkey Esc\nframe\ncommand 40118\ndialog ok 1007=gdirt1.bmp\nframe\nkey Esc\nframe\n"
        "command 40076\ndialog ok 1007=gdirt1.bmp\nframe\nscreenshot chosen\nquit\n");
    EXPECT_EQ(brushTextures, (std::vector<std::string>{"gdirt1.bmp"}));
}

// Cancel changes nothing: a texture added in the dialog is listed, but the brush keeps its own.
TEST_F(BrushStrokeTest, LoadFromListIn3DCancelledAfterAddLeavesTheTextureBrushAsItWas)
{
    for (const char* name : {"gdirt1.bmp", "tgrass2.bmp"})
    {
        std::filesystem::copy_file(std::string(GS_DATA_DIR) + "/" + name,
                                   folder / (std::string("data/") + name));
    }
    std::vector<std::string> brushTextures;
    recordBrushTextures(brushTextures);
    run("frame\ncommand 40047\nfile gdirt1.bmp\nframe\nscreenshot loaded\n"
        "command 40076\ndialog cancel 1294:press\nfile tgrass2.bmp\nframe\nscreenshot cancelled\n"
        "quit\n");
    EXPECT_EQ(brushTextures, (std::vector<std::string>{"gdirt1.bmp", "gdirt1.bmp"}));
}
