/*
 * Runs the path and light point brushes on simulated mouse and keyboard input and checks the path
 * list, the light list and the status text. The brushes take their buttons and keys from global
 * state, which frame() sets just before it calls the brush. The fixture empties those globals and
 * both lists before and after each test, so nothing leaks from one to the next. Dialogs are
 * answered from the queue of the headless platform.
 */
#include "editor/tools/CPointBrushes.h"

#include "editor/CLightObject.h"
#include "editor/EditorGlobals.h"
#include "editor/tools/BrushKeys.h"
#include "editor/tools/CEditPath.h"
#include "editor/tools/CTerrainUndo.h"
#include "editor/tools/CurveLists.h"
#include "editor/tools/Curves3D.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "terrain/CTerrain.h"

#include <array>
#include <gtest/gtest.h>

namespace
{

struct CPointBrushesTest : testing::Test
{
    CHeadlessPlatform platform;
    // Declared after platform, so it is destroyed first and never outlives the platform it refers
    // to.
    CPlatformScope scope{platform};
    CTerrain* terrain = new CTerrain();
    std::array<uint8_t, 256> keys{};

    void SetUp() override
    {
        terrain->reset();
        getPathList().clear();
        gLightObjects.clear();
        // The global points into this fixture, so TearDown must set it back to null before the
        // array goes away.
        gKeyState = keys.data();
        gMouseButtons = gMouseButtonsLatched = gMouseButtonsLastFrame = 0;
    }
    void TearDown() override
    {
        gKeyState = nullptr;
        gMouseButtons = gMouseButtonsLatched = gMouseButtonsLastFrame = 0;
        getPathList().clear();
        gLightObjects.clear();
        terrain->release();
    }

    // One brush frame at the position with these buttons and keys held.
    void frame(CTerrainBrush& brush,
               const CVector3& at,
               uint32_t held,
               std::initializer_list<uint8_t> down = {})
    {
        // Keys do not stay down between frames; a test names them again for each frame that needs
        // them.
        keys.fill(0);
        for (const uint8_t key : down)
        {
            keys[key] = 0x80;
        }
        // Latches only buttons that were up in the previous frame: left after nothing sets its
        // bit, left held for a second frame adds none. This must come before gMouseButtons is
        // overwritten, or no press would be seen.
        gMouseButtonsLatched |= held & ~gMouseButtons;
        gMouseButtons = held;
        brush.frame(at);
    }
    void click(CTerrainBrush& brush, const CVector3& at)
    {
        frame(brush, at, MOUSE_BUTTON_LEFT);
        // The release frame makes the next click a new press for the latch in frame().
        frame(brush, at, 0);
    }
    std::string status(const CTerrainBrush& brush) const
    {
        // Starts empty, so a brush that writes no text yields "".
        char text[256] = "";
        brush.getStatusText(text, sizeof text);
        return text;
    }
};

} // namespace

TEST_F(CPointBrushesTest, ClicksBuildAPathThatAHeldRightButtonPutsIntoThePathList)
{
    CPathPointBrush brush(terrain);
    for (const float x : {100.0f, 140.0f, 180.0f, 180.0f}) // the last click did not move
    {
        click(brush, {x, 10.0f, 60.0f});
    }
    ASSERT_NE(brush.building(), nullptr);
    EXPECT_EQ(gBrushCurve, brush.building());
    EXPECT_EQ(status(brush), "Append, Label: Untitled");
    frame(brush, {200.0f, 10.0f, 60.0f}, MOUSE_BUTTON_RIGHT);
    frame(brush, {200.0f, 10.0f, 60.0f}, 0);
    // The finished path now belongs to the list, and neither the brush nor gBrushCurve may still
    // point to it.
    EXPECT_EQ(brush.building(), nullptr);
    EXPECT_EQ(gBrushCurve, nullptr);
    ASSERT_EQ(getPathList().size(), 1u);
    EXPECT_EQ(*getPathList()[0]->points,
              (std::vector<CVector3>{
                  {100.0f, 10.0f, 60.0f}, {140.0f, 10.0f, 60.0f}, {180.0f, 10.0f, 60.0f}}));
    // The curve keeps the x of the right click as its cursor point, though that position is not
    // added to the points.
    EXPECT_EQ(getPathList()[0]->cursorPoint[0], 200);
    EXPECT_EQ(status(brush), "");
}

TEST_F(CPointBrushesTest, DeleteTakesBackTheLastPointsAndCtrlDeleteDropsThePath)
{
    const struct
    {
        int clicks;
        bool control;
        std::vector<size_t> sizesAfterEachDelete; // 0: the path is dropped
    } cases[] = {
        {3, false, {2, 1, 0}},
        {1, false, {0}},
        {3, true, {0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.clicks);
        CPathPointBrush brush(terrain);
        for (int i = 0; i < c.clicks; ++i)
        {
            click(brush, {100.0f + 10.0f * float(i), 10.0f, 60.0f});
        }
        // Three clicks and three plain Deletes give 2, 1 and then no path at all, since removing
        // the last point drops the path. With Ctrl one Delete drops all three points.
        for (const size_t size : c.sizesAfterEachDelete)
        {
            if (c.control)
            {
                frame(brush, {0.0f, 0.0f, 0.0f}, 0, {KEY_DELETE, KEY_LEFT_CONTROL});
            }
            else
            {
                frame(brush, {0.0f, 0.0f, 0.0f}, 0, {KEY_DELETE});
            }
            // Without this frame the Deletes would run together as one long press instead of
            // separate ones.
            frame(brush, {0.0f, 0.0f, 0.0f}, 0); // Delete up again
            if (size == 0)
            {
                EXPECT_EQ(brush.building(), nullptr);
            }
            else
            {
                ASSERT_NE(brush.building(), nullptr);
                EXPECT_EQ(brush.building()->points->size(), size);
            }
        }
        // A dropped path must not reach the list the way a finished one does.
        EXPECT_TRUE(getPathList().empty());
    }
}

TEST_F(CPointBrushesTest, ALeftClickAddsALightWithTheEnteredColourAtTheBrush)
{
    CLightPointBrush brush(terrain);
    ScriptedDialog answer;
    answer.ok = true;
    answer.texts = {{1279, "0.3"}};
    platform.userInterface().queueDialog(answer); // refused: below the minimum radius
    answer.texts = {{1279, "12"}, {1280, "10"}, {1281, "20"}, {1282, "30"}};
    platform.userInterface().queueDialog(answer);
    // One click uses up both answers: 0.3 is refused against the minimum of 0.4, then 12 is
    // accepted, and only one light results.
    click(brush, {300.0f, 10.0f, 200.0f});
    ASSERT_EQ(gLightObjects.size(), 1u);
    const CLightObject& light = *gLightObjects[0];
    EXPECT_EQ(light.transform.row(3), (CVector3{300.0f, 10.0f, 200.0f}));
    EXPECT_EQ(light.radius, 12.0);
    EXPECT_EQ(light.red, 10);
    EXPECT_EQ(light.green, 20);
    EXPECT_EQ(light.blue, 30);
    ASSERT_FALSE(platform.userInterface().messageBoxes().empty());
    EXPECT_EQ(platform.userInterface().messageBoxes()[0].text,
              "0.400 is the minimum value for Radius.  Please adjust Radius");
    // A right click away from every light opens nothing; on the light it offers Delete.
    frame(brush, {900.0f, 10.0f, 900.0f}, MOUSE_BUTTON_RIGHT);
    frame(brush, {900.0f, 10.0f, 900.0f}, 0);
    // The one dialog is that of the left click; the refused answer is not recorded as a dialog of
    // its own.
    EXPECT_EQ(platform.userInterface().dialogs().size(), 1u);
    // ok is still true from above, so this answer only ticks the box and confirms.
    answer.texts.clear();
    answer.checks = {{1283, true}};
    platform.userInterface().queueDialog(answer);
    // 2 and 1 units off the light's centre still hits it, and the light is gone in the press
    // frame, before any release.
    frame(brush, {302.0f, 10.0f, 201.0f}, MOUSE_BUTTON_RIGHT);
    EXPECT_TRUE(gLightObjects.empty());
}
