#include "editor/map2d/MapView2D.h"

#include "editor/EditorWindow.h"
#include "editor/tools/CHeightTools2D.h"
#include "tests/editor/map2d/Map2DFixture.h"

using MapView2DTest = Map2DFixture;

TEST_F(MapView2DTest, ZoomSetsTheMapExtentAndScrolling)
{
    EXPECT_EQ(gZoom2D, 8);
    EXPECT_EQ(gMapWidth2D, 512);
    EXPECT_EQ(gMapHeight2D, 512);
    EXPECT_EQ(gLayers2D & (LAYER_SCROLL_X | LAYER_SCROLL_Y), LAYER_SCROLL_Y);

    changeZoom2D(-5);
    EXPECT_EQ(gZoom2D, 2);
    EXPECT_EQ(gMapWidth2D, 2048);
    // Once the map was wider than the screen, horizontal scrolling stays on.
    changeZoom2D(3);
    EXPECT_EQ(gZoom2D, 8);
    EXPECT_EQ(gLayers2D & (LAYER_SCROLL_X | LAYER_SCROLL_Y), LAYER_SCROLL_X | LAYER_SCROLL_Y);
}

TEST_F(MapView2DTest, LayersSwitchOffTheLayersTheyExclude)
{
    const struct
    {
        uint32_t start;
        uint32_t bit;
        uint32_t result;
    } cases[] = {
        {0x1000, 0x2000, 0x2400}, // texture clears elevation and brings the grid
        {0x2400, 0x1000, 0x1000}, // elevation clears texture and grid
        {0x1000, 0x0400, 0x0400}, // the grid clears elevation
        {0x1100, 0x0100, 0x1000}, // a layer that is on goes off
        {0x1000, 0x8000, 0x9000}, {0x1000, 0, 0x1000}, // 0 only redraws
    };
    for (const auto& c : cases)
    {
        gLayers2D = c.start;
        EXPECT_EQ(toggleLayer2D(c.bit), c.result) << std::hex << c.start << " " << c.bit;
    }
}

TEST_F(MapView2DTest, CommandsSwitchLayersAndTheirChecks)
{
    gPlatform->userInterface().setMenu(140);
    sendCommand(144);
    EXPECT_EQ(gLayers2D & 0xFF00, 0x2400u);
    EXPECT_TRUE(ui.chrome().menuChecks.at(144));
    EXPECT_FALSE(ui.chrome().menuChecks.at(143));
    EXPECT_TRUE(ui.chrome().menuChecks.at(40128));
    sendCommand(150); // zoom out
    EXPECT_EQ(gZoom2D, 10);
    sendKey(VK_F1 + 1); // F2 zooms in while in 2D mode
    EXPECT_EQ(gZoom2D, 8);
}

TEST_F(MapView2DTest, StatusLineNamesTheToolAndThePoint)
{
    gPlatform->userInterface().setStatusBar(true);
    terrain().setHeightAt(800.0f, 400.0f, 42.5f);
    const struct
    {
        int mouseX;
        int mouseY;
        const char* text;
    } cases[] = {
        {100, 50, "Paint - X: 800  Y: 400, Height = 42, SQ = 0, CB = 0"},
        {600, 10, "Paint - X: 4800  Y: 80, Height = -1, SQ = -1, CB = 0"},
    };
    for (const auto& c : cases)
    {
        gMouseX = c.mouseX;
        gMouseY = c.mouseY;
        frame2DView();
        EXPECT_EQ(ui.chrome().statusText, c.text);
    }
    setCurrentTool2D(nullptr);
    gMouseX = 0;
    gMouseY = 0;
    frame2DView();
    EXPECT_EQ(ui.chrome().statusText, "X: 0  Y: 0, Height = 0, SQ = 0, CB = 0");
}

TEST_F(MapView2DTest, ToolNamesFollowTheirTypes)
{
    EXPECT_STREQ(toolName2D(28), "Road: Smooth Times");
    EXPECT_STREQ(toolName2D(29), "Apply Stringed");
    EXPECT_STREQ(toolName2D(8), "Surface Quality");
    EXPECT_EQ(toolName2D(4), nullptr);
    EXPECT_EQ(toolName2D(31), nullptr);
}

TEST_F(MapView2DTest, WorldAndMapPointsConvertWithScrollAndZoom)
{
    gScrollX2D = 10;
    gScrollY2D = 4;
    const CVector3 world{100.0f, 7.0f, 50.0f};
    int map[2];
    worldToMap2D(&world, map);
    EXPECT_EQ(map[0], 12 - 10);
    EXPECT_EQ(map[1], 6 - 4);
    const CVector3 exact = worldToMapVec2D(&world);
    EXPECT_FLOAT_EQ(exact.x, 12.5f - 10.0f);
    EXPECT_FLOAT_EQ(exact.y, 6.25f - 4.0f);
    const float point[2] = {2.0f, 3.0f};
    const CVector3 back = mapToWorld2D(point);
    EXPECT_FLOAT_EQ(back.x, 96.0f);
    EXPECT_FLOAT_EQ(back.z, 56.0f);
}

TEST_F(MapView2DTest, EscapeSwitchesTo2DModeAndBack)
{
    gTerrainViewMode = TERRAIN_MODE_3D;
    sendKey(VK_ESCAPE);
    EXPECT_EQ(gTerrainViewMode & TERRAIN_MODE_3D, 0u);
    EXPECT_EQ(ui.chrome().menuId, 140);
    EXPECT_TRUE(ui.chrome().hasToolBar);
    EXPECT_EQ(pixel(0, 0), 0x001F); // the flat map at height 0, drawn at once
    EXPECT_EQ(pixel(600, 0), 0);    // beyond the 512-pixel map
    sendKey(VK_ESCAPE);
    EXPECT_EQ(gTerrainViewMode & TERRAIN_MODE_3D, TERRAIN_MODE_3D);
    EXPECT_FALSE(ui.chrome().hasToolBar);
}

TEST_F(MapView2DTest, ZoomCentresOnTheBrushAndKeepsTheWholeMapReachable)
{
    placeBrush(3000.0f, 2000.0f);
    changeZoom2D(-3); // zoom 2: a 2048-pixel map, the brush at map pixel (1500, 1000)
    EXPECT_EQ(gScrollX2D, 1500 - 320);
    EXPECT_EQ(gScrollY2D, 1000 - 240);
    // Out and in again: a map narrower than the screen shows from its left edge, one taller only
    // as far as its bottom edge allows.
    placeBrush(3000.0f, 3000.0f);
    const struct
    {
        int delta, zoom, scrollX, scrollY;
    } steps[] = {{1, 4, 384, 510}, {1, 6, 42, 202}, {1, 8, 0, 32}, {1, 10, 0, 0},
                 {1, 12, 0, 0},    {-1, 10, 0, 0},  {-1, 8, 0, 32}};
    for (const auto& s : steps)
    {
        changeZoom2D(s.delta);
        EXPECT_EQ(gZoom2D, s.zoom);
        EXPECT_EQ(gScrollX2D, s.scrollX) << s.zoom;
        EXPECT_EQ(gScrollY2D, s.scrollY) << s.zoom;
    }
}

TEST_F(MapView2DTest, TheBrushMarkerFollowsTheBrushAndStaysShown)
{
    placeBrush(800.0f, 400.0f); // map pixel (100, 50) at zoom 8
    redraw2DView();
    const uint16_t blue = 0x001F; // the flat map at height 0
    const uint16_t marked = blue ^ 0xFFFF;
    // A 7 x 7 outline of four XOR strokes: its corners, drawn twice, keep the map's colour.
    for (const auto& [x, y] : {std::pair{100, 47}, {103, 50}, {100, 53}, {97, 50}, {98, 47}})
    {
        EXPECT_EQ(pixel(x, y), marked) << x << "," << y;
    }
    EXPECT_EQ(pixel(97, 47), blue);
    EXPECT_EQ(pixel(100, 50), blue);
    render2DRegion(0, 0, 0, 0); // the pass's refresh of the overlays
    render2DRegion(0, 0, 0, 0);
    EXPECT_EQ(pixel(100, 47), marked);
    placeBrush(1600.0f, 1600.0f);
    render2DRegion(0, 0, 0, 0);
    EXPECT_EQ(pixel(100, 47), blue);
    EXPECT_EQ(pixel(200, 197), marked);
}
