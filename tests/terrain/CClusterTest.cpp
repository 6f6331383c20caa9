#include "core/CGameClock.h"
#include "display/CCameraView.h"
#include "display/CFont.h"
#include "display/CameraGlobals.h"
#include "meshes/CLight.h"
#include "meshes/CLightManager.h"
#include "tests/display/DisplayTestSupport.h"
#include "tests/terrain/TerrainTestSupport.h"

#include <bit>
#include <gtest/gtest.h>

// Quadrant order splits at 16 toward the high half, flag-byte order toward the low half.
TEST(CCluster, NumbersQuadrantsInBothOrders)
{
    const auto cluster = flatCluster(64, 32, 1000);
    const struct
    {
        float dx, dz;
        int quadrant, flagByte;
    } cases[] = {
        {16, 16, 3, 0}, {20, 5, 1, 2},  {5, 20, 2, 1},
        {0, 0, 0, 0},   {31, 31, 3, 3}, {16.5f, 3, 1, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dz);
        EXPECT_EQ(cluster->quadrantOf(64 + c.dx, 32 + c.dz), c.quadrant);
        EXPECT_EQ(cluster->flagByteOf(64 + c.dx, 32 + c.dz), c.flagByte);
    }
}

TEST(CCluster, CyclesFlipsAndRotations)
{
    const auto cluster = flatCluster(0, 0, 0);
    const uint32_t a = 1u << 1;
    const uint32_t b = a << 4;
    const uint32_t expected[] = {a, a | b, b, 0};
    for (const uint32_t flips : expected)
    {
        cluster->cycleQuadrantFlip(20, 5);
        EXPECT_EQ(cluster->flags & (CLUSTER_FLIP_A | CLUSTER_FLIP_B), flips);
    }
    cluster->quadrantRotation[1] = 3;
    cluster->cycleQuadrantRotation(20, 5);
    EXPECT_EQ(cluster->quadrantRotation[1], 0);
}

TEST(CCluster, CountsZoneReferences)
{
    const auto zone = zoneWithTexture(4);
    const auto untextured = zoneWithTexture(-1);
    const auto cluster = flatCluster(0, 0, 0);

    cluster->setQuadrantZone(1, 1, nullptr); // empty stays empty
    EXPECT_EQ(cluster->zoneCount, 0);
    cluster->setQuadrantZone(1, 1, untextured.get()); // refused
    EXPECT_EQ(cluster->getQuadrantZone(1, 1), nullptr);

    cluster->setQuadrantZone(1, 1, zone.get());
    EXPECT_EQ(zone->refCount(), 2);
    cluster->setQuadrantZone(1, 1, zone.get()); // the same zone again
    EXPECT_EQ(zone->refCount(), 2);
    EXPECT_EQ(cluster->zoneCount, 1);
    EXPECT_EQ(cluster->getQuadrantZone(2, 3), zone.get());

    cluster->clearQuadrantZone(1, 1);
    EXPECT_EQ(zone->refCount(), 1);
    EXPECT_EQ(cluster->zoneCount, 0);
}

TEST(CCluster, MarksFlagsOnlyInsideItsSquare)
{
    const auto cluster = flatCluster(64, 32, 0);
    cluster->orQuadrantFlags(96, 40, QUADRANT_ROAD); // the far edge is inside
    cluster->orQuadrantFlags(96.5f, 40, QUADRANT_STEEP_FIRST);
    cluster->orQuadrantFlags(63, 40, QUADRANT_STEEP_FIRST);
    const uint8_t expected[4] = {0, 0, QUADRANT_ROAD, 0};
    EXPECT_EQ(std::vector<uint8_t>(cluster->quadrantFlags, cluster->quadrantFlags + 4),
              std::vector<uint8_t>(expected, expected + 4));
    EXPECT_EQ(cluster->getQuadrantFlags(90, 40), QUADRANT_ROAD);
}

// Static lights (tags 1 and 2) stamp the light generation; dynamic ones (tag 3) do not.
TEST(CCluster, FilesLightsByTag)
{
    const auto cluster = flatCluster(0, 0, 0);
    for (const int tag : {1, 2, 3, 7})
    {
        SCOPED_TRACE(tag);
        auto light = CRef<CLight>::adopt(new CPointLight("lamp", tag, nullptr, 0.0f, 0));
        gStaticLightGeneration = 0;
        gGameClock.frameCount = 42;
        cluster->addLight(light.get());
        EXPECT_EQ(gStaticLightGeneration, tag == 1 || tag == 2 ? 42 : 0);
        EXPECT_EQ(light->refCount(), tag <= 3 ? 2 : 1);
        cluster->removeLight(light.get());
        EXPECT_EQ(light->refCount(), 1);
    }
    gGameClock.frameCount = 0;
}

TEST(CCluster, RemovesVolumesOnlyWhenListed)
{
    const auto cluster = flatCluster(0, 0, 0);
    auto* volume = reinterpret_cast<CCollisionVolume*>(0x10);
    EXPECT_FALSE(cluster->removeStaticVolume(volume));
    EXPECT_EQ(cluster->staticVolumes, nullptr); // no list made by a miss
    cluster->addStaticVolume(volume);
    EXPECT_TRUE(cluster->removeStaticVolume(volume));
    EXPECT_FALSE(cluster->removeStaticVolume(volume));
    EXPECT_FALSE(cluster->removeMovingVolume(volume));
}

// With the zone counts shown, a cluster prints its count in green where its centre at height 0
// projects; a centre on the eye plane or behind the eye has no label. The font's cells are all
// white, 8 x 8 pixels, each character advancing 8.
TEST(CCluster, LabelsItsZoneCountWhereItsCentreProjects)
{
    std::string met;
    putLe(met, 256, 4);
    for (int code = 0; code < 256; ++code)
    {
        const float u = float(code % 16) / 16.0f;
        const float v = float(code / 16) / 16.0f;
        for (const float f : {0.0f, 8.0f, 8.0f, u, v, u + 1.0f / 16.0f, v + 1.0f / 16.0f})
        {
            putLe(met, std::bit_cast<uint32_t>(f), 4);
        }
    }
    DisplayScene scene;
    scene.platform.graphics().setScreen({1920, 1200}, formatRgb565());
    scene.start({{"font.tga", makeTga(256, 256, TgaOptions{}, [](int, int) { return ~0u; })},
                 {"font.met", met}});
    ASSERT_TRUE(scene.open640());
    auto view = CRef<CCameraView>::adopt(new CCameraView(&scene.display(), nullptr, 64000));
    view->setViewport(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 1000.0f, 90.0f);
    // The eye at (-50, 0, 16) looks along +x: the cluster at x 0..32 lies ahead on the axis.
    CMatrix43 camera;
    camera.setFrame({-50, 0, 16}, {1, 0, 0}, {0, 1, 0});
    view->setCameraTransform(camera);
    view->updateFrustum();
    gCameraView = view.get();
    auto font = CRef<CFont>::adopt(new CFont("font.tga", 8, 8, 256));
    scene.manager->uploadDirtyTextures();
    gFont = font.get();
    const struct
    {
        int clusterX;  // the cluster's west edge; its centre is 16 further east
        uint8_t count; // the label's text
        bool labelled;
    } cases[] = {{0, 12, true}, {-66, 7, false}, {-100, 7, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.clusterX);
        gShowZoneCounts = true;
        // The label is the cluster part's drawing; the ground of a height cluster is not drawn.
        const auto cluster = flatCluster(c.clusterX, 0, 0);
        cluster->boundCentre = {float(c.clusterX) + 16.0f, 0.0f, 16.0f};
        cluster->zoneCount = c.count;
        EXPECT_TRUE(cluster->CCluster::draw(*view, nullptr, nullptr));
        gShowZoneCounts = false;
        cluster->CCluster::draw(*view, nullptr, nullptr); // the flag cleared: no label
        scene.manager->presentAll();
        const CSurface& frame = *scene.display().backSurface;
        int left = 640, top = 480, right = -1, bottom = -1, others = 0;
        for (int y = 0; y < 480; ++y)
        {
            for (int x = 0; x < 640; ++x)
            {
                const uint32_t pixel = frame.pixel(x, y);
                others += pixel != 0 && pixel != 0x07E0;
                if (pixel == 0x07E0)
                {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
            }
        }
        EXPECT_EQ(others, 0);
        if (c.labelled) // "12": two 8 x 8 glyphs standing on the projection, the screen's middle
        {
            EXPECT_EQ(std::vector<int>({left, top, right, bottom}),
                      std::vector<int>({320, 232, 335, 239}));
        }
        else
        {
            EXPECT_EQ(right, -1);
        }
    }
    gFont = nullptr;
    gCameraView = nullptr;
}
