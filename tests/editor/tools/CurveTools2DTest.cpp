#include "editor/EditorWindow.h"
#include "editor/tools/CCurveTools2D.h"
#include "editor/tools/CEditPath.h"
#include "editor/tools/CEditRoad.h"
#include "tests/editor/tools/CurveToolFixture.h"

#include <cstring>

struct CurveTools2DTest : CurveToolFixture
{
    // Chooses a curve tool by its command, checks the tool and the layer it shows, and places a
    // curve of two knots from map (20, 10) to (100, 10), the first over ground 7.75 high.
    void placeTwoKnotCurve(int command, int toolType, uint32_t layer)
    {
        terrain().setHeightAt(160.0f, 80.0f, 7.75f);
        sendCommand(command);
        EXPECT_EQ(getCurrentTool2DType(), toolType);
        EXPECT_NE(gLayers2D & layer, 0u);
        click(20, 10);
        click(100, 10);
        frameAt(100, 10, MOUSE_BUTTON_RIGHT);
    }
};

TEST_F(CurveTools2DTest, PlacesAPathPointByPointUntilTheRightClick)
{
    terrain().setHeightAt(160.0f, 80.0f, 7.75f);
    getPathList().clear();
    sendCommand(40104);
    EXPECT_EQ(getCurrentTool2DType(), 9);
    EXPECT_NE(gLayers2D & LAYER_PATHING, 0u);
    click(20, 10);
    click(20, 10); // the same point again is not added
    click(60, 10);
    click(60, 50);
    EXPECT_TRUE(getPathList().empty()); // not in the list while it is being built
    // The rubber band from the last point to the cursor goes to the screen only.
    frameAt(30, 50, 0);
    EXPECT_NE(pixel(45, 50), gMapBuffer2D[50 * 640 + 45]);
    frameAt(30, 50, MOUSE_BUTTON_RIGHT);
    ASSERT_EQ(getPathList().size(), 1u);
    const std::vector<CVector3>& points = *getPathList()[0]->getPointList();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].x, 160.0f);
    EXPECT_EQ(points[0].z, 80.0f);
    EXPECT_EQ(points[0].y, 7.0f); // the ground height, truncated
    EXPECT_EQ(points[2].x, 480.0f);
    EXPECT_EQ(points[2].z, 400.0f);
    // The finished path is drawn into the map: its first segment runs along row 10.
    EXPECT_NE(gMapBuffer2D[10 * 640 + 40], elevationRampPixelInRange(0.0, 500, 0));
}

TEST_F(CurveTools2DTest, PlacesRoadsAtHeightZero)
{
    placeTwoKnotCurve(40109, 23, LAYER_ROAD);
    ASSERT_EQ(getRoadList().size(), 1u);
    const auto* road = static_cast<const CEditRoad*>(getRoadList()[0].get());
    ASSERT_EQ(road->getKnots()->size(), 2u);
    EXPECT_EQ((*road->getKnots())[0].pos.y, 0.0f);
    EXPECT_EQ(road->kind, CEditCurve::KIND_ROAD);

    sendCommand(40108);
    EXPECT_EQ(getCurrentTool2DType(), 22);
    click(20, 30);
    frameAt(20, 30, MOUSE_BUTTON_RIGHT); // a curve finished after one click has one point
    ASSERT_EQ(getRoadList().size(), 2u);
    EXPECT_EQ(getRoadList()[1]->getPointList()->size(), 1u);
    // Switching layers off takes the roads off the map.
    const uint16_t onRoad = gMapBuffer2D[10 * 640 + 62];
    sendCommand(146);
    EXPECT_NE(gMapBuffer2D[10 * 640 + 62], onRoad);
}

// The path list's Bezier tool: knots at the ground height, white with grey handles.
TEST_F(CurveTools2DTest, PlacesBezierPathsOnTheGround)
{
    placeTwoKnotCurve(40105, 10, LAYER_PATHING);
    ASSERT_EQ(getPathList().size(), 1u);
    const auto& path = static_cast<const CEditRoad&>(*getPathList()[0]);
    ASSERT_EQ(path.kind, CEditCurve::KIND_ROAD);
    EXPECT_EQ((*path.getKnots())[0].pos, (CVector3{160, 7, 80}));
    EXPECT_EQ(path.xorColour, 0xFFFFFFu);
    EXPECT_EQ(path.handleColour, 0xAAAAAAu);
}

TEST_F(CurveTools2DTest, DeletesTheCurveAClickPicks)
{
    auto path = std::make_unique<CEditPath>(0xFFFFFF);
    path->init();
    path->appendPoint(CVector3{160.0f, 0.0f, 80.0f}); // map (20, 10)
    path->appendPoint(CVector3{800.0f, 0.0f, 80.0f}); // map (100, 10)
    getPathList().push_back(std::move(path));
    // The first point less than 10 map units away is picked; exactly 10 is too far.
    EXPECT_NE(findCurvePoint2D(*getPathList()[0], 29.9f, 10.0f), nullptr);
    EXPECT_EQ(findCurvePoint2D(*getPathList()[0], 30.0f, 10.0f), nullptr);
    sendCommand(40113);
    EXPECT_EQ(getCurrentTool2DType(), 14);
    click(60, 40); // near no point
    EXPECT_EQ(getPathList().size(), 1u);
    click(95, 12);
    EXPECT_TRUE(getPathList().empty());
}

TEST_F(CurveTools2DTest, MovesAndDeletesPoints)
{
    auto road = std::make_unique<CEditRoad>(0xAAAAAA, 0xFFFFFF);
    road->init();
    road->appendPoint(CVector3{160.0f, 0.0f, 80.0f}); // map (20, 10)
    road->appendPoint(CVector3{800.0f, 0.0f, 80.0f}); // map (100, 10)
    (*road->knots)[1].handleIn = CVector3{700.0f, 0.0f, 80.0f};
    getRoadList().push_back(std::move(road));
    const auto& knots = *static_cast<CEditRoad&>(*getRoadList()[0]).knots;
    sendCommand(40111);
    EXPECT_EQ(getCurrentTool2DType(), 24);
    frameAt(98, 11, MOUSE_BUTTON_LEFT); // picks the second knot
    frameAt(110, 30, MOUSE_BUTTON_LEFT);
    frameAt(110, 30, 0);
    EXPECT_EQ(knots[1].pos.x, 880.0f);
    EXPECT_EQ(knots[1].pos.z, 240.0f);
    EXPECT_EQ(knots[1].handleIn.x, 780.0f); // the handle moves along
    EXPECT_EQ(knots[0].pos.x, 160.0f);

    sendCommand(40114);
    EXPECT_EQ(getCurrentTool2DType(), 26);
    click(110, 30);
    ASSERT_EQ(knots.size(), 1u);
    click(20, 10); // the last point: the road goes from the list
    EXPECT_TRUE(getRoadList().empty());
}
