#include "editor/tools/CSmoothRoadTool.h"

#include "editor/EditorWindow.h"
#include "editor/tools/CEditPath.h"
#include "editor/tools/CurveLists.h"
#include "tests/editor/map2d/Map2DFixture.h"

namespace
{

struct CSmoothRoadToolTest : Map2DFixture
{
    void SetUp() override
    {
        Map2DFixture::SetUp();
        auto road = std::make_unique<CEditPath>(0xAAAAAA);
        road->init();
        road->appendPoint(CVector3{800.0f, 0.0f, 800.0f});
        road->appendPoint(CVector3{1600.0f, 0.0f, 800.0f});
        getRoadList().push_back(std::move(road));
    }
    void TearDown() override
    {
        getRoadList().clear();
        Map2DFixture::TearDown();
    }

    // A release of the left button at the map point (frames with the button down, then up).
    void clickAt(int x, int y)
    {
        gMouseX = x;
        gMouseY = y;
        gMouseButtons = MOUSE_BUTTON_LEFT;
        frame2DView();
        gMouseButtons = 0;
        frame2DView();
    }
};

} // namespace

TEST_F(CSmoothRoadToolTest, RefusesAFactorAboveItsRange)
{
    sendCommand(40165);
    EXPECT_EQ(getCurrentTool2DType(), 32);
    ScriptedDialog tooMuch;
    tooMuch.texts = {{1007, "1500"}};
    ui.queueDialog(tooMuch);
    clickAt(100, 100); // the road's first point is at map (100, 100)
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes()[0].text,
              "The minumum value for Road Smoothing Factor is 0.000.  The mamimum is 1000.000.  "
              "Please adjust Road Smoothing Factor");
    ASSERT_FALSE(ui.dialogs().empty());
    EXPECT_EQ(ui.dialogs().back().fields[0].text, "1000.000");
    EXPECT_FALSE(ui.dialogs().back().ok);
    EXPECT_EQ(static_cast<CSmoothRoadTool*>(getCurrentTool2D())->factor, 10.0);
}

TEST_F(CSmoothRoadToolTest, RelaxesTheGroundAlongTheRoadButNotNearItsEnds)
{
    terrain().setHeightAt(1200.0f, 800.0f, 40.0f); // a spike in the middle of the road
    terrain().setHeightAt(816.0f, 800.0f, 40.0f);  // and one next to its first end
    sendCommand(40165);
    ScriptedDialog settings;
    settings.texts = {{1007, "1.0"}, {1289, "26"}, {1290, "26"}, {1292, "0"}};
    ui.queueDialog(settings);
    clickAt(150, 100); // 50 map units from either point of the road: nothing is picked
    EXPECT_TRUE(ui.dialogs().empty());
    clickAt(198, 101);
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes()[0].text, "terrain adjusted");
    EXPECT_LT(terrain().heightAt(1200.0f, 800.0f), 20.0f);
    EXPECT_GT(terrain().heightAt(1184.0f, 800.0f), 0.0f);
    EXPECT_FLOAT_EQ(terrain().heightAt(816.0f, 800.0f), 40.0f);
    EXPECT_FLOAT_EQ(terrain().heightAt(1200.0f, 1000.0f), 0.0f); // outside the width
}
