#include "editor/tools/CSlopeTools2D.h"

#include "editor/map2d/Raster2D.h"
#include "tests/editor/tools/CurveBuilders.h"
#include "tests/editor/tools/CurveToolFixture.h"

#include <cstring>
#include <vector>

namespace
{

struct CSlopeTools2DTest : CurveToolFixture
{
    // At zoom 8 the knots lie on map points (20, 10), (60, 10) and (100, 10).
    CEditRoad& addRoad(CurveList& list)
    {
        list.push_back(roadThrough({{160, 0, 80}, {480, 0, 80}, {800, 0, 80}}));
        return static_cast<CEditRoad&>(*list.back());
    }

    std::vector<uint16_t> mapBuffer() const
    {
        return std::vector<uint16_t>(gMapBuffer2D, gMapBuffer2D + 640 * 480);
    }
};

} // namespace

TEST_F(CSlopeTools2DTest, DragsTheHandleAndMirrorsTheOtherThroughTheKnot)
{
    const struct
    {
        int command;
        CurveList& list;
        int type;
        uint32_t layer; // switched on by the command, 0 none
    } cases[] = {
        {40110, getRoadList(), 25, LAYER_ROAD},
        {40106, getPathList(), 12, LAYER_PATHING},
        {40149, getGuideList(), 12, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.command);
        CEditRoad& road = addRoad(c.list);
        sendCommand(c.command);
        EXPECT_EQ(getCurrentTool2DType(), c.type);
        EXPECT_EQ(gLayers2D & c.layer, c.layer);
        frameAt(60, 10, MOUSE_BUTTON_LEFT); // picks the in-handle, which sits on the knot
        frameAt(66, 22, MOUSE_BUTTON_LEFT);
        frameAt(70, 30, MOUSE_BUTTON_LEFT);
        frameAt(70, 30, 0);
        const RoadKnot& knot = (*road.getKnots())[1];
        EXPECT_EQ(knot.pos, (CVector3{480, 0, 80}));
        EXPECT_EQ(knot.handleIn, (CVector3{560, 0, 240}));
        EXPECT_EQ(knot.handleOut, (CVector3{400, 0, -80}));
        // The next press on the out-handle's end drags that side.
        frameAt(50, -10, MOUSE_BUTTON_LEFT);
        frameAt(40, 10, MOUSE_BUTTON_LEFT);
        frameAt(40, 10, 0);
        EXPECT_EQ(knot.handleOut, (CVector3{320, 0, 80}));
        EXPECT_EQ(knot.handleIn, (CVector3{640, 0, 80}));
        c.list.clear();
    }
}

TEST_F(CSlopeTools2DTest, CurvesOfStraightSegmentsHaveNoHandles)
{
    getRoadList().push_back(pathThrough({{160, 0, 320}, {480, 0, 320}})); // map (20, 40), (60, 40)
    sendCommand(40110);
    frameAt(20, 40, MOUSE_BUTTON_LEFT);
    frameAt(30, 50, MOUSE_BUTTON_LEFT);
    frameAt(30, 50, 0);
    EXPECT_EQ((*getRoadList()[0]->getPointList())[0], (CVector3{160, 0, 320}));
}

// The road slope tool renders only the rectangle around the edit; what it leaves on the map is
// what a whole redraw draws.
TEST_F(CSlopeTools2DTest, RoadSlopeDragLeavesTheMapAsAWholeRedrawWould)
{
    gLayers2D |= LAYER_ROAD;
    addRoad(getRoadList());
    sendCommand(40110);
    const int drag[][2] = {{60, 10}, {80, 40}, {110, 90}, {40, 60}, {65, 5}};
    for (const auto& point : drag)
    {
        frameAt(point[0], point[1], MOUSE_BUTTON_LEFT);
        const std::vector<uint16_t> partial = mapBuffer();
        redraw2DView();
        ASSERT_EQ(partial, mapBuffer()) << point[0] << ", " << point[1];
    }
    frameAt(65, 5, 0);
}

TEST_F(CSlopeTools2DTest, TheMapShowsHandleBarsOnlyWhileASlopeToolIsCurrent)
{
    gLayers2D |= LAYER_ROAD;
    CEditRoad& road = addRoad(getRoadList());
    RoadKnot& knot = (*road.knots)[1];
    knot.handleIn = {400, 0, 160}; // map (50, 20)
    knot.handleOut = {560, 0, 0};  // map (70, 0)
    sendCommand(40092);
    const std::vector<uint16_t> plain = mapBuffer();
    sendCommand(40110);
    const std::vector<uint16_t> shown = mapBuffer();
    // The bar's box markers are 7 pixels wide around each handle.
    EXPECT_NE(shown[20 * 640 + 47], plain[20 * 640 + 47]);
    EXPECT_EQ(shown[20 * 640 + 47],
              plain[20 * 640 + 47] ^ 0xAAAA); // the road's colour, low 16 bits
    EXPECT_EQ(shown[200 * 640 + 300], plain[200 * 640 + 300]);
    sendCommand(40092);
    EXPECT_EQ(mapBuffer(), plain);
}
