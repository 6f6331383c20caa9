#include "core/CHierarchyNode.h"
#include "display/CCameraView.h"
#include "meshes/CLight.h"
#include "terrain/CHeightCluster.h"
#include "terrain/CRoad.h"
#include "terrain/CRoadSpan.h"
#include "terrain/CTerrain.h"
#include "terrain/ElevationRamp.h"
#include "tests/display/DisplayFixture.h"
#include "tests/terrain/TerrainTestSupport.h"

#include <array>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace
{

// A camera view over a headless display, looking straight down from above a point.
class TerrainDrawTest : public DisplayFixture
{
  protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        view = CRef<CCameraView>::adopt(new CCameraView(display.get(), nullptr, 64000));
        view->setViewport(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 1000.0f, 90.0f);
        lookDownAt(48, 100, 48);
    }
    void TearDown() override
    {
        view.reset();
        DisplayFixture::TearDown();
    }

    void lookDownAt(float x, float y, float z)
    {
        CMatrix43 frame;
        frame.setFrame({x, y, z}, {0, -1, 0}, {0, 0, 1});
        view->setCameraTransform(frame);
        view->updateFrustum();
    }

    // Triangles filed under a render state so far, over all its texture lists.
    int triangles(int state) const
    {
        int vertices = 0;
        if (const CStateBucket* bucket = view->stateBuckets[state].get())
        {
            for (const RenderBatch* list : bucket->lists)
            {
                for (const RenderBatch* b = list; b != nullptr; b = b->next)
                {
                    vertices += b->used;
                }
            }
        }
        return vertices / 3;
    }

    // The colours of every vertex filed under a render state so far.
    std::vector<uint32_t> colours(int state) const
    {
        std::vector<uint32_t> out;
        if (const CStateBucket* bucket = view->stateBuckets[state].get())
        {
            for (const RenderBatch* list : bucket->lists)
            {
                for (const RenderBatch* b = list; b != nullptr; b = b->next)
                {
                    for (int i = 0; i < b->used; ++i)
                    {
                        out.push_back(b->vertices[i].diffuse);
                    }
                }
            }
        }
        return out;
    }

    CRef<CCameraView> view;
};

} // namespace

TEST(QuadrantOrientation, CornersByCode)
{
    const struct
    {
        int code;
        float corners[4][2];
        float su1, su3, sv3, sv1;
    } cases[] = {
        {0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1, 0, 1, 0},
        {1, {{0, 1}, {0, 0}, {1, 0}, {1, 1}}, 0, 1, 0, -1},
        {4, {{1, 0}, {0, 0}, {0, 1}, {1, 1}}, -1, 0, 1, 0},
        {14, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1, 0, 1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        const QuadrantOrientation& o = quadrantOrientations()[size_t(c.code)];
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(o.corner[k][0], c.corners[k][0]) << k;
            EXPECT_EQ(o.corner[k][1], c.corners[k][1]) << k;
        }
        EXPECT_EQ((std::vector<float>{o.su1, o.su3, o.sv3, o.sv1}),
                  (std::vector<float>{c.su1, c.su3, c.sv3, c.sv1}));
    }
}

TEST(ElevationRamp, RunsThroughSixBands)
{
    const struct
    {
        double height;
        uint32_t colour;
    } cases[] = {
        {0, 0xFF0000FF},    {128, 0xFF8000FF},  {256, 0xFFFF00FF},
        {512, 0xFFFF0000},  {640, 0xFF7F8000},  {768, 0xFF00FF00},
        {1024, 0xFFFFFF00}, {1280, 0xFFFFFFFF}, {5000, 0xFFFFFFFF},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(elevationRampColour(c.height), c.colour) << c.height;
    }
}

// Kept first in the file: only the program's first terrain draw attaches the recorded lights.
TEST_F(TerrainDrawTest, ALightIsFiledOnceOnEachCluster)
{
    CTerrain terrain;
    terrain.createFlat();
    auto owner = CRef<CHierarchyNode>::adopt(new CHierarchyNode(nullptr, "lamp post"));
    owner->transform.setRow(3, CVector3{40, 0, 40});
    auto light = CRef<CLight>::adopt(new CPointLight("lamp", 2, owner.get(), 0.0f, 0));
    light->range = 10;
    terrain.addLight(light.get());
    terrain.draw(CMatrix43{}, view.get());
    EXPECT_EQ(light->refCount(), 1 + 1 + 4); // ours, the record's and four clusters'
    terrain.getCluster(0)->addLight(light.get());
    EXPECT_EQ(light->refCount(), 1 + 1 + 4);
    terrain.removeLight(light.get());
    EXPECT_EQ(light->refCount(), 1);
    EXPECT_TRUE(terrain.getCluster(0)->lightsTag2->isEmpty());
}

TEST_F(TerrainDrawTest, LightsThePaletteBySunCosine)
{
    CTerrain terrain;
    terrain.paletteCount = 3;
    terrain.palette[0] = {0, 1, 0};
    terrain.palette[1] = {1, 0, 0};
    terrain.palette[2] = {0, -1, 0};
    view->lightManager->setSun(0.5f, 1.0f, 0, 1, 0, 255, 255, 255);
    terrain.lightPalette(*view);
    EXPECT_EQ(terrain.litPalette[0], 0xFFFFFFFFu); // 382 limited
    EXPECT_EQ(terrain.litPalette[1], 0xFF7F7F7Fu); // at 90 degrees: the ambient alone
    EXPECT_EQ(terrain.litPalette[2], 0xFF7F7F7Fu);
}

// The ground takes the lit palette colour of each grid point and the lights filed on its
// cluster; without a zone texture that shades the elevation colour.
TEST_F(TerrainDrawTest, TheGroundIsLitBySunAndLights)
{
    CTerrain terrain;
    terrain.createFlat(); // height 10 everywhere, no palette built: entry 0 is straight up
    view->lightManager->setSun(0.25f, 0.25f, 0, 1, 0, 255, 255, 255);
    terrain.draw(CMatrix43{}, view.get());
    // Elevation 0xFF0A00FF shaded by the lit palette's 0xFF7F7F7F.
    const std::vector<uint32_t> unlit = colours(0);
    ASSERT_FALSE(unlit.empty());
    EXPECT_EQ(std::count(unlit.begin(), unlit.end(), 0xFF05007Fu), std::ptrdiff_t(unlit.size()));

    auto owner = CRef<CHierarchyNode>::adopt(new CHierarchyNode(nullptr, "lamp post"));
    owner->transform.setRow(3, CVector3{48, 10, 48});
    auto light = CRef<CLight>::adopt(new CPointLight("lamp", 2, owner.get(), 10.0f, -1));
    terrain.addLight(light.get());
    display->present(); // empties the view
    terrain.draw(CMatrix43{}, view.get());
    const std::vector<uint32_t> lit = colours(0);
    ASSERT_EQ(lit.size(), unlit.size());
    const auto brighter =
        std::count_if(lit.begin(), lit.end(), [](uint32_t c) { return (c & 0xFF) > 0x7F; });
    EXPECT_GT(brighter, 0);                           // the centre point of (32, 32)
    EXPECT_LT(brighter, std::ptrdiff_t(lit.size()));  // the light reaches no further
    EXPECT_EQ(view->lightManager->clusterCount(), 0); // objects drawn next are not lit by it
    terrain.removeLight(light.get());
}

TEST_F(TerrainDrawTest, DrawsTheGroundItSees)
{
    const auto cluster = flatCluster(32, 32, 1000);
    const float before = gTerrainAnimPhase;
    EXPECT_TRUE(cluster->drawSurface(*view, nullptr, nullptr));
    EXPECT_EQ(triangles(0), 8); // four cells of two triangles, untextured
    EXPECT_NEAR(gTerrainAnimPhase, std::fmod(before + 0.004f, 20.0f), 1e-5);

    const auto behind = flatCluster(1024, 1024, 1000);
    EXPECT_FALSE(behind->drawSurface(*view, nullptr, nullptr));
    EXPECT_TRUE(behind->draw(*view, nullptr, nullptr));
    EXPECT_EQ(triangles(0), 8);
    EXPECT_EQ(view->depthOffset, 0.0f);
}

TEST_F(TerrainDrawTest, DropsGroundSeenFromBelowUnlessReflective)
{
    const auto cluster = flatCluster(32, 32, 1000);
    CMatrix43 frame;
    frame.setFrame({48, 5, 48}, {0, 1, 0}, {0, 0, 1}); // under the ground, looking up
    view->setCameraTransform(frame);
    view->updateFrustum();
    cluster->drawSurface(*view, nullptr, nullptr);
    EXPECT_EQ(triangles(0), 0);
    cluster->flags |= CLUSTER_REFLECTIVE;
    cluster->drawSurface(*view, nullptr, nullptr);
    EXPECT_GE(triangles(0), 8); // the view may cut the near triangles into more
}

TEST_F(TerrainDrawTest, TexturesZonesAndDrawsWater)
{
    const auto zone = zoneWithTexture(3);
    const auto cluster = flatCluster(32, 32, 10);
    cluster->setQuadrantZone(40, 40, zone.get());
    cluster->drawSurface(*view, nullptr, nullptr);
    EXPECT_EQ(triangles(8), 2); // the zoned quadrant
    EXPECT_EQ(triangles(0), 6); // the other three
    EXPECT_FALSE(view->toTranslucentSorter);
    // The water goes last, to the translucent polygons sorted back to front.
    cluster->flags |= CLUSTER_UNDER_WATER;
    cluster->drawSurface(*view, nullptr, nullptr);
    EXPECT_TRUE(view->toTranslucentSorter);
    EXPECT_EQ(view->statistics().droppedTriangles, 0u);
}

TEST_F(TerrainDrawTest, TheTerrainTexturesOptionTurnsZoneTexturesOff)
{
    const auto zone = zoneWithTexture(3);
    const auto cluster = flatCluster(32, 32, 10);
    cluster->setQuadrantZone(40, 40, zone.get());
    gTerrainTexturesOption = 0;
    cluster->drawSurface(*view, nullptr, nullptr);
    gTerrainTexturesOption = 1;
    EXPECT_EQ(triangles(8), 0);
    EXPECT_EQ(triangles(0), 8);
}

TEST_F(TerrainDrawTest, DropsDeadObjects)
{
    struct CMortal : CObjectHeader
    {
        using CObjectHeader::CObjectHeader;
        void die() { setAlive(false); }
    };
    const auto cluster = flatCluster(32, 32, 1000);
    auto living = CRef<CMortal>::adopt(new CMortal("living"));
    auto dying = CRef<CMortal>::adopt(new CMortal("dying"));
    cluster->addObject(dying.get());
    cluster->addObject(living.get());
    dying->die();
    cluster->draw(*view, nullptr, nullptr);
    EXPECT_EQ(dying->refCount(), 1);
    EXPECT_EQ(living->refCount(), 2);
    EXPECT_EQ(cluster->objects->first(), living.get());
    EXPECT_EQ(cluster->objects->next(), nullptr);
}

// Two spans sharing a segment draw it once a frame; the road's update starts a new frame.
TEST_F(TerrainDrawTest, RoadSpansDrawEachSegmentOncePerFrame)
{
    CTerrain terrain;
    terrain.createFlat();
    gTerrain = &terrain;
    CRoad road("Untitled");
    float carry = 0.0f;
    road.addStraight({20, 0, 40}, {44, 0, 40}, carry);
    road.finish({44, 0, 40});
    gTerrain = nullptr;
    ASSERT_EQ(road.pointCount, 13);
    CRoadSpan low(&road, 0, 6);   // segments 0 to 5
    CRoadSpan high(&road, 5, 12); // segments 5 to 11
    low.draw(*view);
    EXPECT_EQ(triangles(7), 12);
    high.draw(*view);
    EXPECT_EQ(triangles(7), 12 + 12); // segment 5 was drawn already
    low.draw(*view);
    EXPECT_EQ(triangles(7), 24);
    road.update(0.0f);
    low.draw(*view);
    EXPECT_EQ(triangles(7), 36);
}

// Road vertices take the light manager's colour at their point, as the ground beside them does,
// not full white.
TEST_F(TerrainDrawTest, RoadsAreLitByTheLightManager)
{
    CTerrain terrain;
    terrain.createFlat();
    gTerrain = &terrain;
    CRoad road("Untitled");
    float carry = 0.0f;
    road.addStraight({20, 0, 40}, {44, 0, 40}, carry);
    road.finish({44, 0, 40});
    gTerrain = nullptr;
    view->lightManager->setSun(0.25f, 0.25f, 0, 1, 0, 255, 255, 255);
    const uint32_t expected = view->lightManager->colourAt(road.edgeA[0], {0, 1, 0});
    EXPECT_NE(expected, 0xFFFFFFFFu);
    CRoadSpan span(&road, 0, 12);
    span.draw(*view);
    const std::vector<uint32_t> drawn = colours(7);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), expected), std::ptrdiff_t(drawn.size()));
}

TEST_F(TerrainDrawTest, TheTerrainDrawsTheClustersInView)
{
    CTerrain terrain;
    terrain.createFlat();
    terrain.draw(CMatrix43{}, view.get());
    const int drawn = triangles(0);
    EXPECT_GE(drawn, 8);
    EXPECT_LT(drawn, 8 * 200); // a view 100 units up sees a few clusters, not the grid
}

// A cluster whose quadrants ask for different zones files each zone's triangles, and the plain
// ground's, as if the quadrants were drawn one by one: in quadrant order within each texture's
// list, and the lists opened (and so flushed) in the order the quadrants first ask for them.
TEST_F(TerrainDrawTest, QuadrantsOfOneZoneShareASubmissionAndKeepTheirOrder)
{
    const uint8_t grey[4] = {128, 128, 128, 255};
    addTexture(3, "a", grey);
    addTexture(5, "b", grey);
    addTexture(7, "c", grey);
    const auto a = zoneWithTexture(3);
    const auto b = zoneWithTexture(5);
    const auto c = zoneWithTexture(7);
    const float centres[4][2] = {{40, 40}, {56, 40}, {40, 56}, {56, 56}};
    using Vertices = std::vector<std::array<float, 5>>;
    // What each list (the untextured one as -1) received, then the frame is flushed.
    const auto drawn = [&](const std::array<CMaterial*, 4>& zones)
    {
        const auto cluster = flatCluster(32, 32, 1000);
        for (int q = 0; q < 4; ++q)
        {
            cluster->setQuadrantZone(centres[q][0], centres[q][1], zones[size_t(q)]);
        }
        cluster->drawSurface(*view, nullptr, nullptr);
        std::map<int, Vertices> lists;
        for (const auto& [state, texture] :
             {std::pair{0, -1}, std::pair{8, 3}, std::pair{8, 5}, std::pair{8, 7}})
        {
            for (const RenderBatch* batch = view->stateBuckets[state]->lists[texture + 1];
                 batch != nullptr; batch = batch->next)
            {
                for (int i = 0; i < batch->used; ++i)
                {
                    const BatchVertex& v = batch->vertices[i];
                    lists[texture].push_back({v.sx, v.sy, v.sz, v.tu0, v.tv0});
                }
            }
        }
        recorder->take();
        display->present();
        return lists;
    };
    const struct
    {
        std::array<CMaterial*, 4> zones;
        std::vector<std::string> textureOrder; // of the zone lists, as flushed
    } cases[] = {
        {{b.get(), a.get(), b.get(), a.get()}, {"TEX 0 a", "TEX 0 b"}},
        {{a.get(), b.get(), a.get(), b.get()}, {"TEX 0 b", "TEX 0 a"}},
        {{nullptr, a.get(), a.get(), nullptr}, {"TEX 0 a"}},
        {{b.get(), nullptr, a.get(), b.get()}, {"TEX 0 a", "TEX 0 b"}},
        {{a.get(), a.get(), a.get(), a.get()}, {"TEX 0 a"}},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.textureOrder.front());
        const std::map<int, Vertices> lists = drawn(test.zones);
        std::vector<std::string> order;
        for (const std::string& call : recorder->takeDraws())
        {
            if (call != "TEX 0 null" && call.rfind("TEX", 0) == 0)
            {
                order.push_back(call);
            }
        }
        EXPECT_EQ(order, test.textureOrder);
        // Each quadrant drawn with its zone while the others carry a zone of no interest.
        std::map<int, Vertices> expected;
        for (int q = 0; q < 4; ++q)
        {
            CMaterial* zone = test.zones[size_t(q)];
            std::array<CMaterial*, 4> alone{c.get(), c.get(), c.get(), c.get()};
            alone[size_t(q)] = zone;
            const int texture = zone != nullptr ? zone->textures[0] : -1;
            const Vertices part = drawn(alone)[texture];
            expected[texture].insert(expected[texture].end(), part.begin(), part.end());
        }
        recorder->take();
        for (const auto& [texture, vertices] : expected)
        {
            SCOPED_TRACE(texture);
            ASSERT_EQ(lists.count(texture), 1u);
            EXPECT_EQ(lists.at(texture), vertices);
        }
    }
}
