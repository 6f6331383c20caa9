#include "editor/tools/RoadSnapping.h"

#include "editor/WindowChrome.h"
#include "editor/map2d/Raster2D.h"
#include "editor/tools/SnapNodes.h"
#include "tests/editor/tools/CurveBuilders.h"
#include "tests/editor/tools/CurveToolFixture.h"
#include "tests/editor/tools/SnapObjects.h"

namespace
{

struct RoadSnappingTest : CurveToolFixture
{
    CSnapObjects objects;

    void TearDown() override
    {
        gOverlapRoadsWhenSnapping = 1;
        CurveToolFixture::TearDown();
    }

    // The mouse on the map point of a world position (zoom 8, no scroll).
    void mouseAt(float x, float z)
    {
        gMouseX = int(x / 8);
        gMouseY = int(z / 8);
    }
};

} // namespace

TEST_F(RoadSnappingTest, FindsTheNearestFrameOfTheObjectsInRange)
{
    // Frames are offsets from the object; the names are searched in their fixed order.
    objects.add("plain.stf", {{"NULL_X", 0, 0}, {"H_LOD1", 0, 0}}, {800, 0, 800}, 50);
    CEntity& bridge =
        objects.add("bridge.stf", {{"NULL_EE", 40, 0}, {"NULL_WW", -40, 0}}, {800, 0, 800}, 50);
    CEntity& far = objects.add("far.stf", {{"NULL_1", 0, 0}}, {1600, 0, 800}, 50);
    int frames = 0;
    std::vector<std::string> order;
    forEachSnapNode(bridge,
                    [&](const MeshFrame& frame, const CMatrix43&)
                    {
                        order.push_back(frame.name);
                        return ++frames < 5;
                    });
    EXPECT_EQ(order, (std::vector<std::string>{"NULL_WW", "NULL_EE"}));

    const struct
    {
        float mouseX;
        float mouseZ;
        const CEntity* object; // null: no frame found
        const char* node;
        double x;
    } cases[] = {
        {832, 800, &bridge, "NULL_EE", 840}, // the east frame, 1 pixel away
        {768, 808, &bridge, "NULL_WW", 760},
        {800, 800, &bridge, "NULL_WW", 760}, // equally near: the first searched stays
        {1000, 800, nullptr, nullptr, 0},    // beyond radius + 10 pixels of both objects
        {1560, 800, &far, "NULL_1", 1600},   // 40 units from the far object, inside its 130
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mouseX);
        mouseAt(c.mouseX, c.mouseZ);
        SnapResult result;
        findSnapObject(result);
        if (c.node == nullptr)
        {
            EXPECT_EQ(result.node, nullptr);
            continue;
        }
        ASSERT_NE(result.node, nullptr);
        EXPECT_EQ(result.object, c.object);
        EXPECT_STREQ(result.node->name, c.node);
        EXPECT_EQ(result.x, c.x);
        EXPECT_EQ(result.z, 800.0);
    }
}

TEST_F(RoadSnappingTest, TellsTheEndsOfACurve)
{
    const auto path = pathThrough({{10, 5, 20}, {30, 5, 40}, {50, 5, 60}});
    const auto road = roadThrough({{10, 0, 20}, {50, 0, 60}});
    CEditPath empty(0xFFFFFF);
    const struct
    {
        const CEditCurve* curve;
        double x;
        double z;
        bool isEnd;
        bool isFirst;
    } cases[] = {
        {path.get(), 10, 20, true, true},   {path.get(), 50, 60, true, false},
        {path.get(), 30, 40, false, false}, {path.get(), 10.5, 20, false, false},
        {road.get(), 50, 60, true, false},  {&empty, 0, 0, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.x);
        bool isFirst = false;
        EXPECT_EQ(isCurveEndpoint(*c.curve, c.x, c.z, &isFirst), c.isEnd);
        EXPECT_EQ(isFirst, c.isFirst);
    }
}

TEST_F(RoadSnappingTest, SnapsRoadAndPathEndsOntoTheFrame)
{
    const CVector3 east{1, 0, 0};
    const struct
    {
        bool overlap;
        bool isFirst;
        CVector3 pos;
        CVector3 handleIn;
    } roads[] = {
        {true, false, {99, 0, 200}, {140, 0, 200}},
        {false, false, {100, 0, 200}, {140, 0, 200}},
        {true, true, {99, 0, 200}, {60, 0, 200}}, // the first end's handle points against it
    };
    for (const auto& c : roads)
    {
        SCOPED_TRACE(c.isFirst + 2 * c.overlap);
        gOverlapRoadsWhenSnapping = c.overlap ? 1 : 0;
        auto road = roadThrough({{0, 0, 0}, {50, 0, 50}});
        snapCurveEndToNode(east, *road, 100, 200, c.isFirst, &terrain());
        const RoadKnot& knot = c.isFirst ? road->getKnots()->front() : road->getKnots()->back();
        EXPECT_EQ(knot.pos, c.pos);
        EXPECT_EQ(knot.handleIn, c.handleIn);
        EXPECT_EQ(knot.handleOut, (CVector3{2 * c.pos.x - c.handleIn.x, 0, 400 - c.handleIn.z}));
    }
    terrain().setHeightAt(112.0f, 208.0f, 6.0f);
    auto path = pathThrough({{0, 0, 0}, {50, 0, 50}, {90, 0, 90}});
    snapCurveEndToNode(east, *path, 112, 208, true, &terrain());
    const std::vector<CVector3>& points = *path->getPointList();
    EXPECT_EQ(points[0],
              (CVector3{112, terrain().groundAt(112, 1e16f, 208, nullptr, nullptr, true), 208}));
    EXPECT_EQ(points[1].x, 122.0f); // 10 units along the frame's axis, on the ground
    EXPECT_EQ(points[1].y, terrain().groundAt(122, 1e16f, 208, nullptr, nullptr, true));
    EXPECT_EQ(points[2], (CVector3{90, 0, 90}));
    auto lone = pathThrough({{0, 0, 0}});
    snapCurveEndToNode(east, *lone, 112, 208, false, &terrain()); // no neighbour to align
    EXPECT_EQ((*lone->getPointList())[0].x, 112.0f);
}

// Dragging a road end shows the frame it would take in the status line; letting it go there
// snaps it, with the road turned along the object's forward axis.
TEST_F(RoadSnappingTest, MoveRoadPointSnapsAnEndDroppedNearAFrame)
{
    ui.setStatusBar(true);
    gLayers2D |= LAYER_ROAD | LAYER_OBJECT;
    objects.add("bridge.stf", {{"NULL_NN", 0, 40}}, {800, 0, 800}, 1, {1, 0, 0});
    getRoadList().push_back(roadThrough({{160, 0, 160}, {480, 0, 480}, {640, 0, 640}}));
    sendCommand(40111);
    frameAt(60, 60, MOUSE_BUTTON_LEFT); // the middle knot is no end: it stays where dropped
    frameAt(70, 60, MOUSE_BUTTON_LEFT);
    frameAt(70, 60, 0);
    const auto& road = static_cast<const CEditRoad&>(*getRoadList()[0]);
    EXPECT_EQ((*road.getKnots())[1].pos, (CVector3{560, 0, 480}));

    frameAt(80, 80, MOUSE_BUTTON_LEFT); // the last knot, dragged next to the frame at (840, 800)
    frameAt(104, 100, MOUSE_BUTTON_LEFT);
    EXPECT_EQ(ui.chrome().statusText,
              "Road: Move Point - X: 832  Y: 800, Height = 0, SQ = 0, CB = 0 ... Snap To: "
              "bridge.stf, NULL_NN, (840.000000,800.000000)");
    frameAt(104, 100, 0);
    const RoadKnot& end = road.getKnots()->back();
    EXPECT_EQ(end.pos, (CVector3{839, 0, 800}));
    EXPECT_EQ(end.handleIn, (CVector3{880, 0, 800}));
    // The object layer marks the frame with a white box around its map point (105, 100).
    const uint16_t shown = gMapBuffer2D[97 * 640 + 105];
    toggleLayer2D(LAYER_OBJECT);
    EXPECT_EQ(gMapBuffer2D[97 * 640 + 105], shown ^ 0xFFFF);
}
