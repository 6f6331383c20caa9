// Whole 2D map pictures are checked by their hashes, stored below; the PNG of each, beside this
// file as map2d_<layer>.png, shows what the hash stands for. After a deliberate change of the
// drawing, run the tests with GS_WRITE_FRAME=1 to write the new pictures, look at them, and store
// the hashes they print.
#include "editor/map2d/MapRenderer2D.h"

#include "core/Crc32.h"
#include "display/CMaterial.h"
#include "editor/tools/CEditPath.h"
#include "editor/tools/CEditRoad.h"
#include "editor/tools/CSlopeTools2D.h"
#include "editor/tools/CurveLists.h"
#include "platform/headless/SurfacePng.h"
#include "terrain/CCluster.h"
#include "tests/editor/map2d/Map2DFixture.h"
#include "tests/editor/tools/SnapObjects.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

uint32_t frameCrc(const CSurface& surface)
{
    return crc32(surface.bits(), surface.height() * surface.pitch());
}

struct MapRenderer2DTest : Map2DFixture
{
    // A hill, a ridge and a basin, sampled on the 16-unit grid; three painted quadrants; a
    // selected 3 x 2 block of clusters.
    void buildScene()
    {
        for (int z = 0; z < 4096; z += 16)
        {
            for (int x = 0; x < 4096; x += 16)
            {
                const double hill =
                    420.0 * std::exp(-(std::pow(x - 1500.0, 2) + std::pow(z - 1400.0, 2)) /
                                     (2.0 * 500.0 * 500.0));
                const double ridge = 150.0 * std::exp(-std::pow(x + z - 5000.0, 2) / 40000.0);
                terrain().setHeightAt(float(x), float(z), float(hill + ridge + 20.0));
            }
        }
        auto* zone = new CMaterial();
        zone->textures[ZONE_TEXTURE_SLOT] = 0; // no display: a texture that is not loaded
        terrain().zones->addZone(zone, "gdirt1.bmp");
        for (const auto& point : {std::pair{100.0f, 100.0f}, {120.0f, 100.0f}, {100.0f, 120.0f}})
        {
            terrain()
                .getCluster(terrain().clusterIndexAt(point.first, point.second))
                ->setQuadrantZone(point.first, point.second, zone);
        }
        auto path = std::make_unique<CEditPath>(0xFFFFFF);
        path->init();
        for (const CVector3& point :
             {CVector3{400, 0, 3000}, CVector3{1200, 0, 3400}, CVector3{2000, 0, 2600}})
        {
            path->appendPoint(point);
        }
        getPathList().push_back(std::move(path));
        auto road = std::make_unique<CEditRoad>(0xAAAAAA, 0xFFFFFF);
        road->init();
        road->appendPoint(CVector3{2600, 0, 400});
        road->appendPoint(CVector3{3600, 0, 1800});
        (*road->knots)[0].handleOut = CVector3{3600, 0, 400};
        getRoadList().push_back(std::move(road));
        for (int row = 20; row < 22; ++row)
        {
            for (int column = 40; column < 43; ++column)
            {
                terrain().setClusterSelected(row * 128 + column, 1);
            }
        }
    }

    void expectFrame(const char* name, uint32_t expected)
    {
        const CSurface& surface = *gSurfaceLock2D->surface();
        const uint32_t crc = frameCrc(surface);
        if (std::getenv("GS_WRITE_FRAME") != nullptr)
        {
            const std::string path =
                std::string(GS_TEST_SOURCE_DIR "/editor/map2d/map2d_") + name + ".png";
            ASSERT_TRUE(writeSurfacePng(surface, path));
            std::printf("%s crc 0x%08X\n", name, crc);
        }
        EXPECT_EQ(crc, expected) << name;
    }
};

} // namespace

TEST_F(MapRenderer2DTest, RampMapsHeightsInsideTheBounds)
{
    const struct
    {
        double height;
        int upper;
        int lower;
        uint16_t pixel;
    } cases[] = {
        {0.0, 500, 0, 0x001F},                            // pure blue
        {428.0, 500, 0, 0xFFDF},                          // white (green keeps 5 bits)
        {500.0, 500, 0, 0xFFDF}, {500.5, 500, 0, 0x0000}, // above the upper bound
        {-0.5, 500, 0, 0x0000},                           // below the lower bound
        {85.4, 500, 0, 0xF81F},                           // magenta: v = 255 ends band 0
        {10.0, 5, 20, 0x0000},                            // upper - lower + 1 <= 0
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(elevationRampPixelInRange(c.height, c.upper, c.lower), c.pixel) << c.height;
    }
    EXPECT_EQ(elevationRampColourInRange(0.0, 500, 0), 0xFF0000FFu);
}

TEST_F(MapRenderer2DTest, FullRedrawLeavesTheScreenBeyondTheMapBlack)
{
    redraw2DView();
    for (int x : {0, 300, 511})
    {
        EXPECT_EQ(pixel(x, 100), 0x001F);
    }
    for (int x : {512, 600, 639})
    {
        EXPECT_EQ(pixel(x, 100), 0);
    }
}

TEST_F(MapRenderer2DTest, SelectionOutlinesOnlyTheBlockBoundary)
{
    gLayers2D = 0;
    terrain().setClusterSelected(5 * 128 + 5, 1); // a single cluster: all four edges
    for (int column = 10; column < 12; ++column)  // a 2 x 1 block: its outer boundary
    {
        terrain().setClusterSelected(5 * 128 + column, 1);
    }
    terrain().setClusterSelected(0, 1); // on the map's corner: no edge on the border
    redraw2DView();
    // Cluster (5, 5) spans map pixels 20 to 24 at zoom 8.
    EXPECT_EQ(pixel(21, 20), MAP_PIXEL_SELECTION);
    EXPECT_EQ(pixel(21, 24), MAP_PIXEL_SELECTION);
    EXPECT_EQ(pixel(20, 22), MAP_PIXEL_SELECTION);
    EXPECT_EQ(pixel(24, 22), MAP_PIXEL_SELECTION);
    EXPECT_EQ(pixel(22, 22), 0);
    EXPECT_EQ(pixel(44, 22), 0); // the shared edge of the block is not drawn
    EXPECT_EQ(pixel(40, 22), MAP_PIXEL_SELECTION);
    EXPECT_EQ(pixel(48, 22), MAP_PIXEL_SELECTION);
    EXPECT_EQ(pixel(1, 0), 0); // the map's top border
    EXPECT_EQ(pixel(0, 1), 0);
    EXPECT_EQ(pixel(1, 4), MAP_PIXEL_SELECTION);
}

TEST_F(MapRenderer2DTest, PartialRenderKeepsTheRestOfTheBuffer)
{
    buildScene();
    redraw2DView();
    const std::vector<uint16_t> before(gMapBuffer2D, gMapBuffer2D + 640 * 480);
    terrain().setHeightAt(800.0f, 800.0f, 300.0f);
    terrain().setHeightAt(100.0f, 100.0f, 300.0f); // outside the region: not sampled again
    render2DRegion(90, 90, 20, 20);
    EXPECT_NE(pixel(100, 100), before[100 * 640 + 100]);
    EXPECT_EQ(pixel(12, 12), before[12 * 640 + 12]);
    render2DRegion(0, 0, 0, 0);
    EXPECT_EQ(pixel(12, 12), before[12 * 640 + 12]);
}

TEST_F(MapRenderer2DTest, LayersMatchTheirStoredPictures)
{
    buildScene();
    const struct
    {
        const char* name;
        uint32_t layers;
        uint32_t sampling;
        uint32_t crc;
    } cases[] = {
        {"elevation", LAYER_ELEVATION, 0, 0xE97A79A7},
        {"texture", LAYER_TEXTURE | LAYER_GRID, 0, 0x6F1DFC82},
        {"grid", LAYER_GRID, 0, 0x2D606DC9},
        {"ground_grid", LAYER_GRID, 1, 0xFA29C505},
        {"curves", LAYER_ELEVATION | LAYER_ROAD | LAYER_PATHING, 0, 0x444C558A},
    };
    for (const auto& c : cases)
    {
        gLayers2D = c.layers | LAYER_SCROLL_Y;
        gGroundSampling2D = c.sampling;
        redraw2DView();
        expectFrame(c.name, c.crc);
    }
    getPathList().clear();
    getRoadList().clear();
}

// Guide curves show with the elevation layer; a slope tool shows the roads' handle bars.
TEST_F(MapRenderer2DTest, GuideCurvesAndSlopeHandlesMatchTheirStoredPictures)
{
    buildScene();
    auto guide = std::make_unique<CEditRoad>(0xFFF000, 0xAAA000);
    guide->init();
    guide->appendPoint(CVector3{600, 0, 600});
    guide->appendPoint(CVector3{1400, 0, 900});
    (*guide->knots)[1].handleIn = CVector3{1000, 0, 300};
    getGuideList().push_back(std::move(guide));
    const struct
    {
        const char* name;
        uint32_t layers;
        int tool; // 0: none, 25: the road slope tool
        uint32_t crc;
    } cases[] = {
        {"guides", LAYER_ELEVATION, 0, 0x51CDBCDD},
        {"slope_handles", LAYER_ELEVATION | LAYER_ROAD, 25, 0xEE09C2B1},
    };
    for (const auto& c : cases)
    {
        gLayers2D = c.layers | LAYER_SCROLL_Y;
        setCurrentTool2D(c.tool == 25 ? new CMoveRoadSlopeTool(&terrain(), 4, getRoadList())
                                      : nullptr);
        expectFrame(c.name, c.crc);
    }
    getPathList().clear();
    getRoadList().clear();
    getGuideList().clear();
}

// Objects show as turned footprints, with a white box on each frame a road may join.
TEST_F(MapRenderer2DTest, ObjectsMatchTheirStoredPicture)
{
    buildScene();
    CSnapObjects objects;
    objects.add("bridge.stf", {{"NULL_EE", 0, 160}, {"NULL_WW", 0, -160}}, {1200, 0, 2000}, 160,
                {1, 0, 0});
    objects.add("tower.stf", {{"NULL_1", 0, 0}}, {3000, 0, 3000}, 120);
    objects.add("hut.stf", {}, {2400, 0, 1200}, 80, {0.6f, 0, 0.8f});
    gLayers2D = LAYER_ELEVATION | LAYER_OBJECT | LAYER_SCROLL_Y;
    redraw2DView();
    expectFrame("objects", 0xEC1B5449);
    getPathList().clear();
    getRoadList().clear();
}
