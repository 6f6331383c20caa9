#include "core/CGameClock.h"
#include "meshes/CLight.h"
#include "tests/terrain/TerrainTestSupport.h"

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
        auto light = CRef<CLight>::adopt(new CLight("lamp", tag, nullptr));
        gStaticLightGeneration = 0;
        gGameClock.frameCount = 42;
        cluster->addLight(light.get());
        EXPECT_EQ(gStaticLightGeneration, tag == 1 || tag == 2 ? 42u : 0u);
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
