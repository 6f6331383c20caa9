/*
 * Runs the editor's settings dialogs from their menu commands and checks what they leave in the
 * terrain view, the world, the camera and the texture list. A modal dialog takes its input from
 * answers queued before the command that opens it. A modeless one opens first and is then worked
 * through window events carrying its dialog number. Tests read results from the shared globals and
 * from the scripted interface's record of dialogs and message boxes, and some put globals back at
 * the end for the tests that follow.
 */
#include "editor/dialogs/WorldDialogs.h"

#include "display/CCameraView.h"
#include "display/CClipRect.h"
#include "display/CDisplayManager.h"
#include "display/CMaterial.h"
#include "display/CameraGlobals.h"
#include "editor/CMissionWorld.h"
#include "editor/EditorWindow.h"
#include "editor/dialogs/ModelessDialogs.h"
#include "platform/SoftwareDriver.h"
#include "terrain/CCluster.h"
#include "tests/editor/map2d/Map2DFixture.h"

#include <cstring>

namespace
{

struct WorldDialogsTest : Map2DFixture
{
    // Must be called before the command that opens the dialog. A refused OK uses up one answer and
    // the dialog takes the next, so a test of a refusal queues two. Controls left out of the maps
    // keep what the dialog itself put there.
    void
    answer(bool ok, const std::map<int, std::string>& texts, const std::map<int, bool>& checks = {})
    {
        ScriptedDialog dialog;
        dialog.ok = ok;
        dialog.texts = texts;
        dialog.checks = checks;
        ui.queueDialog(dialog);
    }

    // The sign of the step gives the arrow's direction. The event takes the arrow's control before
    // the dialog number, the reverse of this helper's parameters.
    void click(int dialog, int arrow, int step)
    {
        editorWindowProc({WindowEventKind::DIALOG_ARROW, arrow, dialog, step});
    }

    // Reads an open dialog only: `at` throws for a dialog that is closed or a control without
    // text, which fails the test.
    std::string text(int dialog, int control)
    {
        return ui.chrome().dialogs.at(dialog).texts.at(control);
    }
};

} // namespace

TEST_F(WorldDialogsTest, ModalDialogsApplyOnOkOnly)
{
    answer(false, {{1007, "lost.fsm"}});
    sendCommand(40146);
    EXPECT_STREQ(gTerrainView->scriptPath, "");
    answer(true, {{1007, "a_very_long_script_name.fsm"}});
    sendCommand(40146);
    EXPECT_STREQ(gTerrainView->scriptPath, "a_very_long_script_"); // 19 characters

    // The fraction is cut off, not rounded (350.7 gives 350), and text that is no number gives 0.
    answer(true, {{1007, "350.7"}, {1008, "x"}});
    sendCommand(40157);
    EXPECT_EQ(gTerrainView->clippingPlane, 350);
    EXPECT_EQ(gTerrainView->undergroundClippingPlane, 0);

    answer(true, {{1007, "200"}, {1008, "-50"}});
    sendCommand(40156);
    EXPECT_EQ(getUpperColourBound2D(), 200);
    EXPECT_EQ(getLowerColourBound2D(), -50);

    // Only the above-ground map is typed, so the underground one must keep its name.
    answer(true, {{1285, "water.tga"}}, {{1284, false}});
    sendCommand(40180);
    EXPECT_STREQ(gTerrainView->reflectionMap, "water.tga");
    EXPECT_STREQ(gTerrainView->undergroundReflectionMap, "envtest1.tga");
    EXPECT_EQ(gTerrainView->reflections, 0);
}

// The main camera sees as far as the distance typed; text that is no finite number is 0.
TEST_F(WorldDialogsTest, ClipPlaneSetsTheMainCameraViewport)
{
    // The main camera comes with a world built on a display manager, so the driver has to be set
    // before both are made.
    platform.graphics().setDrivers({softwareDriver()});
    auto* manager = new CDisplayManager(platform.graphics());
    CMissionWorld* world = new CMissionWorld(manager);
    ASSERT_NE(gMainCameraView, nullptr);
    // The camera takes the distance as typed, while the view stores it cut toward zero: -20.9
    // becomes -20. Values beyond 32 bits stop at the limits, so 1e30 is stored as 2147483647. The
    // lowest value is written as a subtraction because 2147483648 does not fit an int.
    const struct
    {
        const char* above;
        const char* below;
        float far;
        int32_t stored;
        int32_t storedBelow;
    } cases[] = {
        {"350.7", "-20.9", 350.7f, 350, -20},
        {"2", "inf", 2.0f, 2, 0},
        {"1e30", "-1e30", 1e30f, 2147483647, -2147483647 - 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.above);
        answer(true, {{1007, c.above}, {1008, c.below}});
        sendCommand(40157);
        EXPECT_EQ(gMainCameraView->clipRect->far, c.far);
        EXPECT_EQ(gMainCameraView->clipRect->near, 1.0f);
        EXPECT_EQ(gMainCameraView->fieldOfView, 90.0f);
        EXPECT_EQ(gTerrainView->clippingPlane, c.stored);
        EXPECT_EQ(gTerrainView->undergroundClippingPlane, c.storedBelow);
    }
    answer(true, {});
    sendCommand(40157); // reopened, the dialog shows what was stored
    EXPECT_EQ(ui.dialogs().back().fields[0].text, "2147483647");
    // The world goes before the display manager it was built on. The camera globals are then
    // cleared so that no later test finds this test's cameras.
    world->release();
    delete manager;
    gMainCameraView = nullptr;
    gCameraView = nullptr;
}

// A far plane at or before the near plane (1) has no projection: the entry is refused with the
// range message and corrected to the least distance taken, and nothing changes until OK passes.
TEST_F(WorldDialogsTest, ClipPlaneRefusesAFarPlaneNotBeyondTheNearPlane)
{
    platform.graphics().setDrivers({softwareDriver()});
    auto* manager = new CDisplayManager(platform.graphics());
    CMissionWorld* world = new CMissionWorld(manager);
    ASSERT_NE(gMainCameraView, nullptr);
    const float far = gMainCameraView->clipRect->far;
    const int32_t stored = gTerrainView->clippingPlane;
    const int32_t storedBelow = gTerrainView->undergroundClippingPlane;
    // 1.5 lies beyond the near plane but is still refused, since the least distance taken is 2.
    // Text that is not a finite number counts as 0 and fails the same way.
    for (const char* above : {"abc", "0", "1", "1.5", "-300", "nan", "inf"})
    {
        SCOPED_TRACE(above);
        // The first answer is refused and the second cancels the dialog, so the call returns 0.
        // The valid 50 for below ground must not be stored on its own.
        answer(true, {{1007, above}, {1008, "50"}});
        answer(false, {});
        EXPECT_EQ(clipPlaneDialog(), 0);
        EXPECT_EQ(gMainCameraView->clipRect->far, far);
        EXPECT_EQ(gTerrainView->clippingPlane, stored);
        EXPECT_EQ(gTerrainView->undergroundClippingPlane, storedBelow);
        ASSERT_FALSE(ui.messageBoxes().empty());
        EXPECT_EQ(ui.messageBoxes().back().text,
                  "2.000 is the minimum value for Above Ground.  Please adjust Above Ground");
    }
    // One message for each of the seven entries.
    EXPECT_EQ(ui.messageBoxes().size(), 7u);
    world->release();
    delete manager;
    gMainCameraView = nullptr;
    gCameraView = nullptr;
}

// "Grade Width" is modeless: the map runs on beside it, OK takes the width typed and Cancel keeps
// the old one; a second opening while it shows changes nothing.
TEST_F(WorldDialogsTest, GradeWidthIsModelessAndOpensOnce)
{
    // Button 1 is OK and button 2 is Cancel.
    const auto press = [](int button) {
        editorWindowProc({WindowEventKind::DIALOG_BUTTON, button, 199});
    };
    sendCommand(40177);
    ASSERT_EQ(ui.chrome().dialogs.count(199), 1u);
    EXPECT_EQ(ui.dialogField(199, 1275)->text, "0");
    // This dialog leaves the shared flag at 0 while it shows, yet it does not open when another
    // dialog has set the flag, as the last part checks.
    EXPECT_EQ(gModelessDialogOpen, 0);
    // The typed text is not yet stored, so finding it after the second command shows that the
    // dialog was not filled afresh.
    ui.setDialogText(199, 1275, "3.9");
    sendCommand(40177);
    EXPECT_EQ(ui.dialogField(199, 1275)->text, "3.9");
    press(1);
    EXPECT_EQ(gRoadGradeWidth, 3);
    EXPECT_EQ(ui.chrome().dialogs.count(199), 0u);

    sendCommand(40177);
    EXPECT_EQ(ui.dialogField(199, 1275)->text, "3");
    ui.setDialogText(199, 1275, "7");
    press(2);
    EXPECT_EQ(gRoadGradeWidth, 3);
    EXPECT_EQ(ui.chrome().dialogs.count(199), 0u);

    gModelessDialogOpen = 1; // another modeless dialog shows
    sendCommand(40177);
    EXPECT_EQ(ui.chrome().dialogs.count(199), 0u);
    gModelessDialogOpen = 0;
    gRoadGradeWidth = 0;
}

// The limits themselves are allowed: 1.2 brings the message and 1 is stored. Cancel leaves the
// textures as they were.
TEST_F(WorldDialogsTest, SkyDialogRefusesAHorizonOutsideZeroToOne)
{
    answer(true, {{1007, "sky1.bmp"}, {1298, "1.2"}}); // refused: the dialog stays open
    answer(true, {{1007, "sky1.bmp"}, {1297, "hills.bmp"}, {1298, "1"}});
    sendCommand(40204);
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes()[0].text,
              "The minumum value for Horizon Height is 0.000.  The mamimum is 1.000.  Please "
              "adjust Horizon Height");
    EXPECT_STREQ(gTerrainView->skyTexture, "sky1.bmp");
    EXPECT_STREQ(gTerrainView->horizonTexture, "hills.bmp");
    EXPECT_FLOAT_EQ(gTerrainView->horizonHeight, 1.0f);

    answer(false, {{1007, "other.bmp"}});
    sendCommand(40204);
    EXPECT_STREQ(gTerrainView->skyTexture, "sky1.bmp");
}

TEST_F(WorldDialogsTest, WeatherAndDescriptionDialogs)
{
    answer(true, {}, {{1302, false}, {1304, true}}); // from "None" to "Snow"
    sendCommand(40209);
    EXPECT_EQ(gTerrainView->world()->weather, 2);
    answer(true, {}, {{1304, false}});
    sendCommand(40209); // no button checked: the weather stays
    EXPECT_EQ(gTerrainView->world()->weather, 2);
    // Cancel drops the choice even with another button checked.
    answer(false, {}, {{1304, false}, {1009, true}});
    sendCommand(40209);
    EXPECT_EQ(gTerrainView->world()->weather, 2);

    // A description the mission file cannot keep between its quotes is refused with a word.
    answer(true, {{1007, "Say \"hi\""}});
    sendCommand(40206);
    EXPECT_STREQ(gTerrainView->world()->description, "Untitled Mission");
    EXPECT_EQ(ui.messageBoxes().back().text,
              "Please enter another Mission Description. It cannot hold a double quote (\"): the "
              "mission file keeps the description between two of them.");
    // 300 characters are cut to 255. The cancelled "gone" that follows would give a length of 4.
    answer(true, {{1007, std::string(300, 'd')}});
    sendCommand(40206);
    EXPECT_EQ(std::strlen(gTerrainView->world()->description), 255u);
    answer(false, {{1007, "gone"}});
    sendCommand(40206);
    EXPECT_EQ(std::strlen(gTerrainView->world()->description), 255u);
    const RecordedDialog& text = ui.dialogs().back();
    EXPECT_EQ(text.templateId, 210);
}

// Each arrow has its own rule at the end of its range: the red value wraps, the fog minimum stops
// at 0, the sun's ambient stops at 1 and the underground ambient goes past 1.
TEST_F(WorldDialogsTest, FogAndLightArrowsChangeOneValueEach)
{
    sendCommand(40051);
    ASSERT_EQ(gModelessDialogOpen, 1);
    EXPECT_EQ(text(119, 1189), "255"); // above-ground red
    EXPECT_EQ(text(119, 1186), "0");
    click(119, 1007, 1); // red 255 wraps to 0
    FogRecord fog;
    gTerrainView->getFog(&fog);
    EXPECT_EQ(fog.red, 0);
    EXPECT_EQ(text(119, 1189), "0");
    click(119, 1193, -1); // min at 0 stays 0
    gTerrainView->getFog(&fog);
    EXPECT_EQ(fog.minimum, 0.0f);
    click(119, 1014, 1); // underground max
    FogRecord underground;
    gTerrainView->getUndergroundFog(&underground);
    EXPECT_EQ(underground.maximum, 301.0f);

    // The value is set behind the open dialog, so the click has to step from the view's current
    // value and not from the text on show.
    gTerrainView->sun.ambient = 1.0f;
    click(119, 1232, 1); // the sun's ambient stays within 0 to 1
    EXPECT_EQ(text(119, 1228), "1.00");
    gTerrainView->undergroundAmbient = 1.0;
    click(119, 1240, 1);
    EXPECT_EQ(text(119, 1236), "1.02");

    // The view keeps the sun as a direction, so the dialog must work the angles back out of it. A
    // step is 5 degrees: 357.5 goes to 362.5, which wraps to 2.5.
    sunAnglesToDirection(&gTerrainView->sun.direction.x, &gTerrainView->sun.direction.y,
                         &gTerrainView->sun.direction.z, 30.0, 357.5);
    click(119, 1234, 1);
    EXPECT_EQ(text(119, 1230), "2.5");
    click(119, 1235, 1); // vertical 30 to 35
    EXPECT_EQ(text(119, 1231), "35.0");

    sendCommand(40052); // a second modeless dialog does not open
    EXPECT_EQ(ui.chrome().dialogs.count(130), 0u);
    editorWindowProc({WindowEventKind::DIALOG_DONE, 0, 119});
    EXPECT_EQ(gModelessDialogOpen, 0);
    EXPECT_EQ(ui.chrome().dialogs.count(119), 0u);
}

// The intensity is a fraction (the sample's 0.80): it shows two decimals and steps by 0.05.
TEST_F(WorldDialogsTest, FogIntensityShowsAndStepsAsAFraction)
{
    sendCommand(40051);
    EXPECT_EQ(text(119, 1188), "1.00");
    // Four steps of 0.05 take 1.00 to 0.80.
    for (int i = 0; i < 4; ++i)
    {
        click(119, 1006, -1);
    }
    FogRecord fog;
    gTerrainView->getFog(&fog);
    EXPECT_FLOAT_EQ(fog.intensity, 0.8f);
    EXPECT_EQ(text(119, 1188), "0.80");
    // Thirty steps add up to 1.5, more than the whole range from 1 to 0, so the exact 0 comes from
    // the stop.
    for (int i = 0; i < 30; ++i)
    {
        click(119, 1015, -1); // the underground one stops at 0
    }
    gTerrainView->getUndergroundFog(&fog);
    EXPECT_EQ(fog.intensity, 0.0f);
    EXPECT_EQ(text(119, 1199), "0.00");
    // The step goes from 0.80, so the underground clicks left the above-ground value alone.
    click(119, 1006, 1);
    EXPECT_EQ(text(119, 1188), "0.85");
    editorWindowProc({WindowEventKind::DIALOG_DONE, 0, 119});
}

// Add loads a texture with the 2D loader and lists it; Delete takes a texture out of the
// terrain's list and the list box, but not one still painted on the ground; the last deleted
// ends the dialog.
TEST_F(WorldDialogsTest, TextureListAddsAndDeletes)
{
    CZoneList& zones = *terrain().zones; // known by their names: there is no display
    const int32_t before = zones.listCount;
    // The dialog ends without OK, yet the texture stays listed: Add takes effect at the press. The
    // queued file answers the file request, and the list keeps its name without the folder.
    ScriptedDialog add;
    add.presses = {{1294, 0}};
    add.ok = false;
    ui.queueDialog(add);
    ui.queueFile("textures/grass.bmp");
    sendCommand(40118);
    ASSERT_EQ(zones.listCount, before + 1);
    EXPECT_EQ(zones.textureNameOf(gCurrentMaterial2D.get()), "grass.bmp");
    EXPECT_EQ(ui.dialogs().back().fields[0].text, "grass.bmp");

    // Painting one quadrant is enough to make Delete refuse the texture.
    terrain().getCluster(0)->setQuadrantZone(0.0f, 0.0f, gCurrentMaterial2D.get());
    ScriptedDialog painted;
    painted.texts = {{1007, "grass.bmp"}};
    painted.presses = {{3, 0}};
    painted.ok = false;
    ui.queueDialog(painted);
    sendCommand(40118);
    EXPECT_EQ(zones.listCount, before + 1);
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes()[0].text,
              "The texture grass.bmp is painted on the ground, so it stays in the list.");

    // The paint is cleared and the current material let go, after which the same scripted answer
    // deletes the texture.
    terrain().getCluster(0)->clearQuadrantZone(0.0f, 0.0f);
    gCurrentMaterial2D.reset();
    ui.queueDialog(painted);
    sendCommand(40118);
    EXPECT_EQ(zones.listCount, before);
    const RecordedDialog& deleted = ui.dialogs().back();
    EXPECT_FALSE(deleted.ok);
    EXPECT_EQ(deleted.fields[0].choices.size(), size_t(before));
}

// The ground lies at 1.0 and the water starts at 0.5, below it. Raising the level changes no
// cluster while the dialog is open; the marks are set when it is done.
TEST_F(WorldDialogsTest, WaterDialogMarksTheWaterWhenDone)
{
    terrain().setHeightAt(512.0f, 512.0f, 0.0f);
    for (int x = 0; x < 4096; x += 16)
    {
        for (int z = 0; z < 4096; z += 16)
        {
            terrain().setHeightAt(float(x), float(z), 1.0f);
        }
    }
    // Row 16, column 16 with 128 clusters to a row. Over 4096 units a cluster is 32 wide, so this
    // one starts at (512, 512).
    const int cluster = 16 * 128 + 16;
    sendCommand(40052);
    ASSERT_EQ(text(130, 1191), "0.5");
    for (int i = 0; i < 5; ++i)
    {
        click(130, 1009, 1);
    }
    click(130, 1010, 1);
    EXPECT_EQ(text(130, 1192), "129");
    EXPECT_EQ(terrain().getCluster(cluster)->flags & CLUSTER_UNDER_WATER, 0u);
    editorWindowProc({WindowEventKind::DIALOG_DONE, 0, 130});
    EXPECT_NE(terrain().getCluster(cluster)->flags & CLUSTER_UNDER_WATER, 0u);
    EXPECT_EQ(gModelessDialogOpen, 0);
    // Level and alpha are static and outlive this test's terrain, so the starting values are put
    // back.
    CTerrain::setWaterActivationLevel(0.5f);
    CTerrain::setWaterAlpha(128);
}
