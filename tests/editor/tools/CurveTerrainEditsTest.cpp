#include "editor/EditorWindow.h"
#include "editor/dialogs/WorldDialogs.h"
#include "editor/tools/CEditPath.h"
#include "editor/tools/CEditRoad.h"
#include "editor/tools/CTerrainUndo.h"
#include "editor/tools/CurveLists.h"
#include "tests/editor/map2d/Map2DFixture.h"
#include "tests/editor/tools/CurveBuilders.h"

#include <vector>

namespace
{

struct CurveTerrainEditsTest : Map2DFixture
{
    void SetUp() override
    {
        Map2DFixture::SetUp();
        gTerrainUndo = CTerrainUndo();
        gTerrainUndo.beginGroup();
        terrain().setHeightAt(400.0f, 400.0f, 20.0f); // the high end of every grade here
    }
    void TearDown() override
    {
        gRoadGradeWidth = 0;
        getGuideList().clear();
        gTerrainUndo = CTerrainUndo();
        Map2DFixture::TearDown();
    }
    size_t recorded() const { return gTerrainUndo.groups.back().records.size(); }
};

} // namespace

TEST_F(CurveTerrainEditsTest, AStraightGradeRunsFromTheHighEndAndCanBeUndone)
{
    gRoadGradeWidth = 2;
    // Drawn from the low end, 1600 long: the 99 samples fall on the posts 16 apart, each square
    // of 2 x 2 posts overlapping the next sample's, which wins.
    pathThrough({{2000.0f, 0.0f, 400.0f}, {400.0f, 0.0f, 400.0f}})->applyGrade(terrain(), 16);
    // Every stored copy of the 2 x 100 posts written: those on the seam at z = 416 are kept by
    // the clusters on both sides, those on a column seam (every other post) by each cluster on
    // its sides too: 50 + 50 x 2 on z = 400, 50 x 2 + 50 x 4 on z = 416.
    EXPECT_EQ(recorded(), 450u);
    const float grade51 = 0.9f + 20.0f * 0.51f;
    EXPECT_FLOAT_EQ(terrain().heightAt(1200.0f, 400.0f), grade51);
    EXPECT_FLOAT_EQ(terrain().heightAt(1200.0f, 416.0f), grade51);
    EXPECT_FLOAT_EQ(terrain().heightAt(2000.0f, 400.0f), 0.9f + 20.0f * 0.01f); // i = 1's square
    EXPECT_FLOAT_EQ(terrain().heightAt(400.0f, 400.0f), 20.0f); // the high end is not written
    EXPECT_FLOAT_EQ(terrain().heightAt(1200.0f, 432.0f), 0.0f);
    gTerrainUndo.endGroup();
    gTerrainUndo.undo(&terrain());
    EXPECT_FLOAT_EQ(terrain().heightAt(1200.0f, 400.0f), 0.0f);
    EXPECT_FLOAT_EQ(terrain().heightAt(2000.0f, 400.0f), 0.0f);
}

// On uneven ground the undo of a click of the grade tool puts back every sample exactly as it
// was stored, also those the refresh after the grade stitched.
TEST_F(CurveTerrainEditsTest, AGradeUndoneOnUnevenGroundLeavesEveryStoredValue)
{
    roughen(2400);
    terrain().refreshRect(-2147483647, -2147483647, 2147483647, 2147483647);
    const std::vector<int> before = gridHeights(terrain());
    gRoadGradeWidth = 3;
    getGuideList().push_back(pathThrough({{800.0f, 0.0f, 800.0f}, {2300.0f, 0.0f, 1700.0f}}));
    sendCommand(40153);
    gMouseX = 100; // the guide's first point
    gMouseY = 100;
    gMouseButtons = MOUSE_BUTTON_LEFT;
    frame2DView();
    gMouseButtons = 0;
    frame2DView();
    ASSERT_TRUE(getGuideList().empty());
    ASSERT_NE(gridHeights(terrain()), before);
    sendKey('Z');
    EXPECT_EQ(gridHeights(terrain()), before);
}

TEST_F(CurveTerrainEditsTest, ARoadGradeFollowsTheBezierPoint)
{
    gRoadGradeWidth = 1;
    auto road = roadThrough({{400.0f, 0.0f, 400.0f}, {2000.0f, 0.0f, 400.0f}});
    const std::vector<int> before = gridHeights(terrain());
    road->applyGrade(terrain(), 16);
    const std::vector<int> after = gridHeights(terrain());
    size_t changed = 0;
    for (size_t i = 0; i < after.size(); ++i)
    {
        changed += after[i] != before[i] ? 1 : 0;
    }
    EXPECT_GE(changed, 99u);
    EXPECT_EQ(recorded(), changed); // one record for each stored sample changed
    // t = 0.5 lies at x = 1200 on a straight segment with its handles on its knots.
    // (The terrain's own sampling of the neighbouring writes moves it by about 0.01.)
    EXPECT_NEAR(terrain().heightAt(1200.0f, 400.0f), 20.9f + (0.9f - 20.9f) * 0.5f, 0.05f);
}

TEST_F(CurveTerrainEditsTest, NoWidthOrLevelEndsChangeNothing)
{
    struct Case
    {
        int width;
        CVector3 from, to;
    };
    const Case cases[] = {
        {0, {400.0f, 0.0f, 400.0f}, {800.0f, 0.0f, 400.0f}},
        {3, {800.0f, 0.0f, 400.0f}, {800.0f, 0.0f, 800.0f}}, // both ends at 0
    };
    for (const Case& c : cases)
    {
        gRoadGradeWidth = c.width;
        pathThrough({c.from, c.to})->applyGrade(terrain(), 16);
        roadThrough({c.from, c.to})->applyGrade(terrain(), 16);
        EXPECT_EQ(recorded(), 0u) << c.width;
        EXPECT_FLOAT_EQ(terrain().heightAt(608.0f, 400.0f), 0.0f);
    }
}

TEST_F(CurveTerrainEditsTest, TheGradeToolUsesUpTheGuideCurveItGrades)
{
    gRoadGradeWidth = 1;
    terrain().setHeightAt(800.0f, 800.0f, 20.0f);
    getGuideList().push_back(pathThrough({{800.0f, 0.0f, 800.0f}, {2400.0f, 0.0f, 800.0f}}));
    sendCommand(40153);
    EXPECT_EQ(getCurrentTool2DType(), 20);
    gMouseX = 100; // the guide's first point
    gMouseY = 100;
    gMouseButtons = MOUSE_BUTTON_LEFT;
    frame2DView();
    gMouseButtons = 0;
    frame2DView();
    EXPECT_TRUE(getGuideList().empty());
    EXPECT_GT(terrain().heightAt(1600.0f, 800.0f), 5.0f);
    // Into the click's undo group, every stored copy of the 99 posts written on z = 800, a seam
    // between cluster rows: 50 kept by two clusters, the 49 on column seams by four.
    EXPECT_EQ(recorded(), 296u);
}

TEST_F(CurveTerrainEditsTest, StraightSamplesAreMeasuredFromTheSegmentsLine)
{
    RoadSmoothTable table;
    pathThrough({{100.0f, 0.0f, 100.0f}, {300.0f, 0.0f, 100.0f}})
        ->collectSmoothingSamples(terrain(), table, 26.0, false);
    ASSERT_EQ(table.size(), 3u * 19); // z = 80, 96, 112; x = 48 to 336
    for (const auto& [key, cell] : table)
    {
        EXPECT_EQ(key, smoothCellKey(cell.x, cell.z));
        EXPECT_GE(cell.x, 48.0);
        EXPECT_LE(cell.x, 336.0);
        EXPECT_NEAR(cell.weight, 1.0 - (cell.z - 100.0) * (cell.z - 100.0) / 676.0, 1e-5);
    }
    RoadSmoothTable shortOne; // under 8 units: only its start is visited
    pathThrough({{100.0f, 0.0f, 100.0f}, {105.0f, 0.0f, 100.0f}})
        ->collectSmoothingSamples(terrain(), shortOne, 26.0, false);
    EXPECT_FALSE(shortOne.empty());
}

TEST_F(CurveTerrainEditsTest, RoadSamplesKeepTheLargerWeightAndStopAtTheWidth)
{
    RoadSmoothTable atWidth;
    roadThrough({{100.0f, 0.0f, 104.0f}, {300.0f, 0.0f, 104.0f}})
        ->collectSmoothingSamples(terrain(), atWidth, 8.0, false);
    EXPECT_TRUE(atWidth.empty()); // every grid point lies 8 or more from the road

    RoadSmoothTable table;
    auto road =
        roadThrough({{100.0f, 0.0f, 104.0f}, {300.0f, 0.0f, 104.0f}, {100.0f, 0.0f, 98.0f}});
    road->collectSmoothingSamples(terrain(), table, 9.0, false);
    const auto found = table.find(smoothCellKey(160.0, 96.0));
    ASSERT_NE(found, table.end());
    // The way back passes 3.8 units from (160, 96): its weight wins over the first leg's 0.21.
    EXPECT_NEAR(found->second.weight, 1.0 - 3.8 * 3.8 / 81.0, 0.01);
}

TEST_F(CurveTerrainEditsTest, SmoothOptionsShowAndStoreARoadsSmoothingSettings)
{
    getRoadList().push_back(pathThrough({{800.0f, 0.0f, 800.0f}, {2400.0f, 0.0f, 800.0f}}));
    CEditCurve& road = *getRoadList().back();
    sendCommand(40162);
    EXPECT_EQ(getCurrentTool2DType(), 28);
    auto clickFirstPoint = [&]
    {
        gMouseX = 100;
        gMouseY = 100;
        gMouseButtons = MOUSE_BUTTON_LEFT;
        frame2DView();
        gMouseButtons = 0;
        frame2DView();
    };
    ScriptedDialog cancel;
    cancel.ok = false;
    cancel.texts = {{1265, "9"}};
    ui.queueDialog(cancel);
    clickFirstPoint();
    ASSERT_EQ(ui.dialogs().size(), 1u);
    EXPECT_EQ(ui.dialogs()[0].templateId, 182);
    EXPECT_EQ(ui.dialogs()[0].fields[1].text, "26"); // a new curve's width, left untouched
    EXPECT_EQ(road.smoothIterations, 4);
    ScriptedDialog entered;
    entered.texts = {{1265, "65543"}, {1266, "wide"}};
    ui.queueDialog(entered);
    clickFirstPoint(); // after Cancel the next click opens the dialog again
    ASSERT_EQ(ui.dialogs().size(), 2u);
    EXPECT_EQ(road.smoothIterations, 7); // the low 16 bits
    EXPECT_EQ(road.smoothWidth, 0);      // no digits
    getRoadList().clear();
}
