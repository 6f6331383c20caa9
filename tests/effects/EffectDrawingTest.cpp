/*
 * Checks what single effects turn into on screen: sprites, screen flashes, sparks, mirror images
 * over water, fog and lighting. Each case spawns one effect, adjusts its record, draws that record
 * through a camera view and reads the vertices recorded on present(). The effects are not updated
 * in between, so a record is drawn just as spawning and the adjustment left it. The expected
 * positions follow from a 640 x 480 picture with a 90-degree view, where one unit at depth 1
 * covers 320 pixels and the middle is at (320, 240).
 */
#include "DisplayFixture.h"
#include "core/CGameConfig.h"
#include "display/CCameraView.h"
#include "effects/CEffectManager.h"
#include "meshes/CLightManager.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"
#include "terrain/WaterLevel.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace
{

// Gives each test a camera at the origin, an effect manager and a game configuration of its own.
// The global configuration pointer refers to a member of the fixture, so TearDown() clears it
// before the fixture goes, and the view is dropped before the display it was built on.
class EffectDrawingTest : public DisplayFixture
{
  protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        view = CRef<CCameraView>::adopt(new CCameraView(display.get(), nullptr, 64000));
        view->setViewport(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 1000.0f, 90.0f);
        view->setCameraTransform(CMatrix43{}); // at the origin looking along +z
        gGameConfig = &config;
    }
    void TearDown() override
    {
        gGameConfig = nullptr;
        view.reset();
        DisplayFixture::TearDown();
    }

    // Spawns kind at position (velocity 0), lets adjust change it, draws it and presents.
    template <typename Adjust> std::vector<TLVertex> draw(int32_t kind, CVector3 at, Adjust adjust)
    {
        // The id is also the index of the record. Nothing here hands a record back, so a test with
        // many cases relies on spawn() still giving a valid id when earlier records are around;
        // the manager is built with 8 and the culling test spawns twelve.
        const int32_t id = manager.spawn(kind, &at, nullptr, nullptr, 0.0f);
        EXPECT_NE(id, -1);
        CEffectRecord& record = *manager.records[static_cast<size_t>(id)];
        adjust(record);
        manager.drawEffects(record, *view);
        // Drawing must return what it took from the vertex pool. The recorder is cleared just
        // before present(), so the result holds this one effect and nothing from an earlier case.
        EXPECT_EQ(view->vertexPool->used(), 0);
        recorder->drawnVertices.clear();
        display->present();
        return recorder->drawnVertices;
    }

    CGameConfig config;
    CEffectManager manager{8};
    CRef<CCameraView> view;
};

// With a 90-degree view 640 pixels wide, a 2-unit sprite 10 units away is 64 pixels across.
TEST_F(EffectDrawingTest, SpriteIsAScreenQuadOfItsProjectedSize)
{
    const std::vector<TLVertex> drawn = draw(12, {0.0f, 0.0f, 10.0f},
                                             [](CEffectRecord& r)
                                             {
                                                 r.width = 2.0f;
                                                 r.height = 2.0f;
                                                 r.colour[3] = 128;
                                             });
    ASSERT_EQ(drawn.size(), 6u);
    const auto [minX, maxX] = std::minmax_element(drawn.begin(), drawn.end(),
                                                  [](auto& a, auto& b) { return a.sx < b.sx; });
    const auto [minY, maxY] = std::minmax_element(drawn.begin(), drawn.end(),
                                                  [](auto& a, auto& b) { return a.sy < b.sy; });
    // 2 units at depth 10 are 2 / 10 x 320 = 64 pixels, so the quad reaches 32 to each side of the
    // middle: 288 to 352 across and 208 to 272 down.
    EXPECT_NEAR(minX->sx, 288.0f, 0.01f);
    EXPECT_NEAR(maxX->sx, 352.0f, 0.01f);
    EXPECT_NEAR(minY->sy, 208.0f, 0.01f);
    EXPECT_NEAR(maxY->sy, 272.0f, 0.01f);
    // Additive: full alpha, the record's alpha as the grey level.
    for (const TLVertex& v : drawn)
    {
        EXPECT_EQ(v.diffuse, 0xFF808080u);
    }
}

TEST_F(EffectDrawingTest, DepthAndDetailClassCull)
{
    // Class 0 is bounded by the view alone: drawn at exactly 0.5, gone at 0.49 and at 1001. The
    // other classes have a far limit each, 45, 65 and 25 here. Classes 1 and 2 also vanish close
    // to the camera, as the cases at depths 5 and 7 show. The no-cull flag lifts the class limit,
    // so class 1 is drawn at 46 again.
    const struct
    {
        float z;
        int32_t detailClass;
        bool noCull;
        bool drawn;
    } cases[] = {
        {0.5f, 0, false, true},  {0.49f, 0, false, false}, {1001.0f, 0, false, false},
        {44.0f, 1, false, true}, {46.0f, 1, false, false}, {5.0f, 1, false, false},
        {46.0f, 1, true, true},  {66.0f, 2, false, false}, {7.0f, 2, false, false},
        {24.0f, 3, false, true}, {26.0f, 3, false, false}, {200.0f, 0, false, true},
    };
    config.specialEffectsSlider = 0.0f; // limits 45, 65 and 25
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.z);
        const std::vector<TLVertex> drawn = draw(10, {0.0f, 0.0f, c.z},
                                                 [&](CEffectRecord& r)
                                                 {
                                                     r.detailClass = c.detailClass;
                                                     // Cleared first, so that the case alone decides
                                                     // whether the flag is set, whatever the effect kind
                                                     // starts with.
                                                     r.flags &= ~EFX_NO_CULL;
                                                     if (c.noCull)
                                                     {
                                                         r.flags |= EFX_NO_CULL;
                                                     }
                                                 });
        EXPECT_EQ(!drawn.empty(), c.drawn);
    }
}

TEST_F(EffectDrawingTest, FoggedSpriteTakesTheFogOfItsDepth)
{
    // The last entry gets a value of its own, so the result tells which entry was read: 349.2 must
    // find the last one and 20 one of the others. At 350 the expected 0 is in no entry, so it
    // cannot have come from the table.
    std::fill(std::begin(view->fogController->fogTable), std::end(view->fogController->fogTable),
              uint8_t{7});
    view->fogController->fogTable[FOG_TABLE_SIZE - 1] = 99;
    const struct
    {
        float z;
        uint32_t fog;
    } cases[] = {{349.2f, 99}, {350.0f, 0}, {20.0f, 7}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.z);
        const std::vector<TLVertex> drawn = draw(10, {0.0f, 0.0f, c.z},
                                                 [](CEffectRecord& r)
                                                 {
                                                     r.detailClass = 0;
                                                     r.width = r.height = 50.0f;
                                                 });
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn[0].specular >> 24, c.fog);
    }
}

TEST_F(EffectDrawingTest, ScreenFlashSitsAtItsAnchor)
{
    // The position is taken in pixels here, not in world units: the quad is 16 wide and centred on
    // x = 100. Its depth of 0 would cull a sprite in the world, so the flash must skip that test.
    const std::vector<TLVertex> drawn = draw(40, {100.0f, 50.0f, 0.0f}, [](CEffectRecord&) {});
    ASSERT_EQ(drawn.size(), 6u);
    const auto [minX, maxX] = std::minmax_element(drawn.begin(), drawn.end(),
                                                  [](auto& a, auto& b) { return a.sx < b.sx; });
    EXPECT_NEAR(minX->sx, 92.0f, 0.01f);
    EXPECT_NEAR(maxX->sx, 108.0f, 0.01f);
}

TEST_F(EffectDrawingTest, SparkIsOneTriangleTrailingItsCarrier)
{
    const std::vector<TLVertex> drawn = draw(39, {0.0f, 0.0f, 10.0f},
                                             [](CEffectRecord& r) {
                                                 // The carrier moves straight up, which puts the tail
                                                 // straight below the spark. Screen y grows
                                                 // downwards, so the lowest point is the one with the
                                                 // largest sy.
                                                 r.carrierVelocity = {0, 10, 0};
                                             });
    ASSERT_EQ(drawn.size(), 3u);
    // The tail lies 0.07 x 10 below the spark: 0.7 units at depth 10, 22.4 pixels down.
    const auto lowest =
        std::max_element(drawn.begin(), drawn.end(), [](auto& a, auto& b) { return a.sy < b.sy; });
    EXPECT_NEAR(lowest->sy, 240.0f + 22.4f, 0.05f);
}

} // namespace

// A smoke puff 10 units ahead and 1 above the camera, over water 1.5 units below the camera.
TEST_F(EffectDrawingTest, SpriteOverWaterAddsItsMirrorImageBelowTheWaterLine)
{
    const struct
    {
        const char* name;
        bool water;
        bool reflects;
        size_t vertices;
    } cases[] = {{"over water", true, true, 12},
                 {"over land", false, true, 6},
                 {"not reflecting", true, false, 6}};
    CTerrain terrain;
    terrain.createFlat();
    gTerrain = &terrain;
    const float oldWater = gWaterLevel;
    // The mirror image lies as far below the water as the puff is above it: 2 is 2.5 above -0.5,
    // so the image is at -3.
    gWaterLevel = -0.5f;
    CMatrix43 camera;
    camera.setRow(3, {40.0f, 1.0f, 40.0f});
    view->setCameraTransform(camera);
    // The cluster under the puff at (40, 50), not the one under the camera at (40, 40), is the one
    // whose water flag the cases switch.
    CCluster& cluster = *terrain.getCluster(terrain.clusterIndexAt(40.0f, 50.0f));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Sets or clears this one bit and keeps the cluster's other flags, as the same cluster
        // serves all three cases.
        cluster.flags =
            c.water ? cluster.flags | CLUSTER_UNDER_WATER : cluster.flags & ~CLUSTER_UNDER_WATER;
        const std::vector<TLVertex> drawn = draw(5, {40.0f, 2.0f, 50.0f},
                                                 [&c](CEffectRecord& r)
                                                 {
                                                     // A turned quad would be taller than its 64 pixels,
                                                     // so the spin is taken off to keep its edges
                                                     // upright.
                                                     r.flags &= ~EFX_SPIN;
                                                     if (!c.reflects)
                                                     {
                                                         r.flags &= ~EFX_REFLECT;
                                                     }
                                                 });
        ASSERT_EQ(drawn.size(), c.vertices);
        // The quad's centre: 1 unit up at depth 10 is 32 pixels above the middle; its image
        // at y = -3 lies 4 units below the camera, 128 pixels below the middle.
        std::vector<float> centres;
        // Vertices come in runs of six, one run for each quad.
        for (size_t quad = 0; quad < drawn.size() / 6; ++quad)
        {
            const auto first = drawn.begin() + static_cast<std::ptrdiff_t>(quad * 6);
            const auto [low, high] =
                std::minmax_element(first, first + 6, [](auto& a, auto& b) { return a.sy < b.sy; });
            centres.push_back((low->sy + high->sy) / 2.0f);
            EXPECT_NEAR(high->sy - low->sy, 64.0f, 0.01f); // a 2-unit puff
        }
        // Sorting makes the check independent of which quad is drawn first: the puff, higher on
        // screen, has the smaller value.
        std::sort(centres.begin(), centres.end());
        EXPECT_NEAR(centres[0], 208.0f, 0.01f);
        if (c.vertices == 12)
        {
            EXPECT_NEAR(centres[1], 368.0f, 0.01f);
        }
    }
    // Both globals outlive this test, while the terrain is a local object that ends with it.
    gWaterLevel = oldWater;
    gTerrain = nullptr;
}

// A lit light-smoke puff (white, alpha 200) takes its colour from the sun: half-strength light
// gives 255 x 127 / 256 = 126 per channel it holds.
TEST_F(EffectDrawingTest, LitSpriteTakesTheColourOfTheLightsAtItsPosition)
{
    const struct
    {
        const char* name;
        bool lights;
        uint8_t sun[3];
        // The top byte is the alpha of 200 (0xC8), which the light leaves alone. Below it come
        // red, green and blue: 126 is 0x7E, and a red sun leaves green and blue at 0. Without a
        // light manager the puff keeps its own white.
        uint32_t colour;
    } cases[] = {{"white sun", true, {255, 255, 255}, 0xC87E7E7Eu},
                 {"red sun", true, {255, 0, 0}, 0xC87E0000u},
                 {"no light manager", false, {}, 0xC8FFFFFFu}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.lights)
        {
            // A new manager for each lit case, so that no sun carries over from the case before.
            view->lightManager = CRef<CLightManager>::adopt(new CLightManager());
            view->lightManager->setSun(0.25f, 0.25f, 0.0f, -1.0f, 0.0f, c.sun[0], c.sun[1],
                                       c.sun[2]);
        }
        else
        {
            // Drops the manager of the case before, so this case really draws without one.
            view->lightManager.reset();
        }
        const std::vector<TLVertex> drawn =
            draw(6, {0.0f, 0.0f, 10.0f}, [](CEffectRecord& r) { r.colour[3] = 200; });
        ASSERT_EQ(drawn.size(), 6u);
        for (const TLVertex& v : drawn)
        {
            EXPECT_EQ(v.diffuse, c.colour);
        }
    }
}
