#include "editor/EditorWindow.h"

#include "core/CObjectHeader.h"
#include "display/CCameraView.h"
#include "display/CDisplayManager.h"
#include "display/CameraGlobals.h"
#include "editor/CEditorView.h"
#include "editor/CLightObject.h"
#include "editor/EditorGlobals.h"
#include "editor/WindowChrome.h"
#include "editor/map2d/MapView2D.h"
#include "editor/tools/CObjectBrush.h"
#include "editor/tools/CTerrainUndo.h"
#include "editor/tools/CurveLists.h"
#include "meshes/CFogController.h"
#include "platform/SoftwareDriver.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace
{

struct EditorWindowTest : testing::Test
{
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};

    void SetUp() override
    {
        gTerrainView = new CTerrainEditorView();
        ASSERT_TRUE(gTerrainView->init());
        gCurrentView = gTerrainView;
    }
    void TearDown() override
    {
        gClusterClipboard.reset();
        gCurrentView = nullptr;
        gTerrainView->shutdown();
        gTerrainView->release();
        gTerrainView = nullptr;
    }
};

} // namespace

TEST_F(EditorWindowTest, CutAndCopyReplaceTheClipboard)
{
    CTerrain& terrain = *gTerrainView->terrain();
    terrain.setClusterSelected(5, 1);
    sendCommand(57634); // copy
    ASSERT_NE(gClusterClipboard, nullptr);
    EXPECT_EQ(gClusterClipboard->clipEntries.size(), 1u);
    EXPECT_EQ(terrain.isClusterSelected(5), 1);

    terrain.setClusterSelected(6, 1);
    sendCommand(40089); // cut
    ASSERT_NE(gClusterClipboard, nullptr);
    EXPECT_EQ(gClusterClipboard->clipEntries.size(), 2u);
    EXPECT_EQ(terrain.isClusterSelected(5), 0);

    sendCommand(40090); // copy of nothing: whatever the terrain gives for no selection
    EXPECT_EQ(gClusterClipboard, nullptr);
}

TEST_F(EditorWindowTest, MouseEventsSetThePolledGlobals)
{
    const struct
    {
        WindowEvent event;
        uint32_t buttons;
        uint32_t latched;
    } steps[] = {
        {{WindowEventKind::LBUTTON_DOWN}, 1, 1},
        {{WindowEventKind::MOUSE_MOVE, 0, 330, 200, MOUSE_LEFT_FLAG}, 1 | 16, 1 | 16},
        // Both buttons held: neither counts as the one button held.
        {{WindowEventKind::MOUSE_MOVE, 0, 330, 200, MOUSE_LEFT_FLAG | MOUSE_RIGHT_FLAG},
         16,
         1 | 16},
        {{WindowEventKind::KEY_DOWN, VK_ADD}, 16 | 4, 1 | 16 | 4},
        {{WindowEventKind::RBUTTON_DOWN}, 2 | 4, 1 | 2 | 4},
        {{WindowEventKind::KEY_UP, VK_ADD}, 2, 1 | 2},
        {{WindowEventKind::LBUTTON_UP}, 2, 2},
    };
    gMouseButtons = 0;
    gMouseButtonsLatched = 0;
    for (const auto& step : steps)
    {
        editorWindowProc(step.event);
        EXPECT_EQ(gMouseButtons, step.buttons) << static_cast<int>(step.event.kind);
        EXPECT_EQ(gMouseButtonsLatched, step.latched) << static_cast<int>(step.event.kind);
    }
    editorWindowProc({WindowEventKind::MOUSE_MOVE, 0, 300, 250, 0});
    EXPECT_EQ(gMouseX, 300);
    EXPECT_EQ(gMouseY, 250);
    EXPECT_EQ(gMouseOffsetX, -20);
    EXPECT_EQ(gMouseOffsetY, -10);
    editorWindowProc({WindowEventKind::KEY_UP, 'Q'});
    EXPECT_EQ(gMouseOffsetX, 0);
    EXPECT_EQ(gMouseOffsetY, 0);
}

TEST_F(EditorWindowTest, MovesAboveOrLeftOfTheClientAreaStayNegative)
{
    const struct
    {
        int x, y;
        int32_t mouseX, mouseY;
    } cases[] = {
        {-5, -24, -5, -24},      // over the menu bar, past the left edge
        {0xFFE8, 0x10, -24, 16}, // a packed 16-bit half reads as signed
        {639, 479, 639, 479},
    };
    for (const auto& c : cases)
    {
        editorWindowProc({WindowEventKind::MOUSE_MOVE, 0, c.x, c.y, 0});
        EXPECT_EQ(gMouseX, c.mouseX) << c.x;
        EXPECT_EQ(gMouseY, c.mouseY) << c.y;
        EXPECT_EQ(gMouseOffsetX, c.mouseX - 320) << c.x;
        EXPECT_EQ(gMouseOffsetY, 240 - c.mouseY) << c.y;
    }
}

TEST_F(EditorWindowTest, UndoTakesBackTheLastStroke)
{
    CTerrain& terrain = *gTerrainView->terrain();
    const float before = terrain.heightAt(96.0f, 96.0f);
    for (const float height : {4.0f, 8.0f})
    {
        gTerrainUndo.beginGroup();
        gTerrainUndo.record(96.0f, 96.0f, terrain.heightAt(96.0f, 96.0f));
        terrain.setHeightAt(96.0f, 96.0f, height);
        gTerrainUndo.endGroup();
    }
    sendKey('Z');
    EXPECT_EQ(terrain.heightAt(96.0f, 96.0f), 4.0f);
    sendCommand(57643); // the 3D menu's Undo
    EXPECT_EQ(terrain.heightAt(96.0f, 96.0f), before);
}

// Z undoes in both modes but draws the map only in 2D mode: in 3D mode the map drawn into the
// shared back surface would stand in the next frame.
TEST_F(EditorWindowTest, UndoKeyDrawsTheMapOnlyIn2DMode)
{
    init2DView(gTerrainView, MAP_SCALE_FACTOR);
    CTerrain& terrain = *gTerrainView->terrain();
    const uint16_t MARK = 0x1234;
    for (const bool in3D : {true, false})
    {
        gTerrainViewMode = in3D ? TERRAIN_MODE_3D : 0;
        const float before = terrain.heightAt(96.0f, 96.0f);
        gTerrainUndo.beginGroup();
        gTerrainUndo.record(96.0f, 96.0f, before);
        terrain.setHeightAt(96.0f, 96.0f, before + 4.0f);
        gTerrainUndo.endGroup();
        std::fill(std::begin(gMapBuffer2D), std::end(gMapBuffer2D), MARK);
        sendKey('Z');
        EXPECT_EQ(terrain.heightAt(96.0f, 96.0f), before) << in3D;
        EXPECT_EQ(gMapBuffer2D[0] == MARK, in3D) << in3D;
    }
    gTerrainViewMode = TERRAIN_MODE_3D;
    shutdown2DView();
}

// The strokes and the carried object of the mission before a load do not reach into the one
// loaded: an undo after the load would write the old mission's heights into the new terrain.
TEST_F(EditorWindowTest, ALoadedMissionDropsTheStrokesAndTheCarriedObjectBeforeIt)
{
    gTerrainUndo.beginGroup();
    gTerrainUndo.record(96.0f, 96.0f, 1.0f);
    gTerrainUndo.endGroup();
    gSelectedObject = new CObjectHeader("crate.stf"); // the brush's reference
    platform.userInterface().queueFile(std::string(GS_DATA_DIR) + "/sample.msa");
    sendCommand(40002);
    // The stack starts again as at start-up: one empty group, the count at 0.
    ASSERT_EQ(gTerrainUndo.groupCount(), 1u);
    EXPECT_TRUE(gTerrainUndo.groups.back().records.empty());
    EXPECT_EQ(gTerrainUndo.counter, 0);
    EXPECT_EQ(gSelectedObject, nullptr);
    gLightObjects.clear();
    getPathList().clear();
    getRoadList().clear();
}

// Mission > Underground shows the underground fog at once and takes it away at once.
TEST(EditorWindowUnderground, TheFogFollowsTheFlagAtOnce)
{
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};
    platform.graphics().setDrivers({softwareDriver()});
    auto* manager = new CDisplayManager(platform.graphics());
    gTerrainView = new CTerrainEditorView();
    ASSERT_TRUE(gTerrainView->init());
    gCurrentView = gTerrainView;
    defineEditorMenus();
    gTerrainView->activate();
    CCameraView* view = gTerrainView->world()->mainCameraView;
    ASSERT_NE(view, nullptr);
    const auto undergroundKeys = [view]
    {
        return std::count_if(view->fogController->keys.begin(), view->fogController->keys.end(),
                             [](const CRef<CFogKey>& key) { return key->level == 2; });
    };
    EXPECT_EQ(undergroundKeys(), 0);
    sendCommand(40207);
    EXPECT_EQ(gTerrainView->world()->underground, 1);
    EXPECT_EQ(undergroundKeys(), 1);
    EXPECT_TRUE(platform.userInterface().chrome().menuChecks.at(40207));
    sendCommand(40207);
    EXPECT_EQ(undergroundKeys(), 0);
    gCurrentView = nullptr;
    gTerrainView->shutdown();
    gTerrainView->release();
    gTerrainView = nullptr;
    delete manager;
    gMainCameraView = nullptr;
    gCameraView = nullptr;
}

// The tool bar's buttons carry their names and what they do; a layer's shows pressed while on.
TEST_F(EditorWindowTest, ToolBarButtonsShowNamesAndTooltips)
{
    createToolBar();
    setLayerChecks2D(0x1000 | 0x100);
    const auto& faces = platform.userInterface().chrome().toolButtonFaces;
    ASSERT_EQ(faces.size(), 9u);
    EXPECT_EQ(faces.at(1236).label, "Load");
    EXPECT_EQ(faces.at(1236).tooltip, "Load a mission");
    EXPECT_EQ(faces.at(1235).label, ""); // does nothing
    EXPECT_TRUE(faces.at(1238).checked);
    EXPECT_EQ(faces.at(1238).tooltip, "Show or hide the elevation layer");
    EXPECT_TRUE(faces.at(1242).checked);
    EXPECT_FALSE(faces.at(1243).checked);
    destroyToolBar();
    EXPECT_TRUE(platform.userInterface().chrome().toolButtonFaces.empty());
}

// Create New asks for mesh files and says that it makes nothing of the one chosen.
TEST_F(EditorWindowTest, CreateNewSaysItLoadsNothing)
{
    platform.userInterface().clearMessageBoxes(); // the views' start-up messages
    platform.userInterface().queueFile("meshes/box.six");
    sendCommand(40050);
    const auto& boxes = platform.userInterface().messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "Create New makes no object: meshes/box.six was not loaded. File > Load opens an "
              "object file.");
    sendCommand(40050); // cancelled: nothing said
    EXPECT_EQ(boxes.size(), 1u);
}
