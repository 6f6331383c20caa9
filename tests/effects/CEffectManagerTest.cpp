/*
 * Drives a pool of effect records through spawning and stepping, then checks which records are
 * active, which are free and what each effect leaves behind. A test calls make first, which builds
 * the manager and publishes it in gEffectManager; spawnAt then answers a record's index, or -1
 * when the spawn is refused. Time moves on when a test calls stepEffects, or steps a record itself
 * to read the result. The terrain test also fills gTerrain and has to undo that itself.
 */
#include "effects/CEffectManager.h"

#include "core/CGameClock.h"
#include "core/CHierarchyNode.h"
#include "effects/CEffectController.h"
#include "effects/EffectGlobals.h"
#include "meshes/CLight.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"
#include "vehicles/CCombatVehicle.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{

class CEffectManagerTest : public ::testing::Test
{
  protected:
    // Each test picks its own pool size, so this is not a SetUp: until it has run, manager is null
    // and neither spawnAt nor record may be called. The global borrows the pointer; the fixture
    // keeps ownership.
    void make(int32_t poolSize)
    {
        manager = std::make_unique<CEffectManager>(poolSize);
        gEffectManager = manager.get();
    }
    void TearDown() override
    {
        manager.reset();
        gEffectManager = nullptr;
    }
    // An id is a plain index into the pool, so a refused spawn's -1 must not get here: the cast
    // would turn it into a huge index. The reference stays good after the effect finishes, which
    // lets tests inspect freed records.
    CEffectRecord& record(int32_t id) { return *manager->records[static_cast<size_t>(id)]; }
    int32_t spawnAt(int32_t kind, CVector3 position, CVector3 velocity = {})
    {
        return manager->spawn(kind, &position, &velocity, nullptr, 0.0f);
    }

    std::unique_ptr<CEffectManager> manager;
};

TEST_F(CEffectManagerTest, RecyclesTheOldestRecordThatIsNotSnowRainOrProtected)
{
    make(4);
    const int32_t snow = spawnAt(0, {});
    const int32_t older = spawnAt(6, {});
    const int32_t newer = spawnAt(6, {});
    const int32_t rain = spawnAt(1, {});
    ASSERT_EQ(manager->freeList.count, 0);
    EXPECT_EQ(spawnAt(7, {}), older);
    EXPECT_EQ(record(older).kind, 7);
    EXPECT_EQ(record(newer).kind, 6);
    // The record being stepped is skipped as well.
    manager->protectedId = newer;
    // The reused record has moved to the new end, so from the oldest the order is snow, newer,
    // rain, older. Snow and rain are passed over and newer is protected, which leaves older as the
    // one choice for a second time.
    EXPECT_EQ(spawnAt(8, {}), older);
    EXPECT_EQ(manager->activeList.newest, &record(older));
    EXPECT_EQ(manager->activeList.count, 4);
    EXPECT_EQ(record(snow).kind, 0);
    EXPECT_EQ(record(rain).kind, 1);
}

TEST_F(CEffectManagerTest, RefusesWhenOnlySnowAndRainAreActive)
{
    make(2);
    spawnAt(0, {});
    spawnAt(1, {});
    // A refusal must not cost a weather record: both stay active and nothing reaches the free
    // list.
    EXPECT_EQ(spawnAt(6, {}), -1);
    EXPECT_EQ(manager->activeList.count, 2);
    EXPECT_EQ(manager->freeList.count, 0);
}

TEST_F(CEffectManagerTest, UnknownKindsAreRefused)
{
    make(2);
    for (const int32_t kind : {-1, 41})
    {
        EXPECT_EQ(spawnAt(kind, {}), -1);
        EXPECT_EQ(manager->freeList.count, 2);
        EXPECT_EQ(manager->activeList.count, 0);
    }
    // With none free, the record taken for the refused kind has been released and stays free.
    spawnAt(6, {});
    spawnAt(6, {});
    EXPECT_EQ(spawnAt(41, {}), -1);
    EXPECT_EQ(manager->freeList.count, 1);
    // The refused spawn still costs a live effect: two were active, the oldest was taken for the
    // new kind, and one is left.
    EXPECT_EQ(manager->activeList.count, 1);
    EXPECT_EQ(manager->freeList.newest->flags, 0u);
}

TEST_F(CEffectManagerTest, FinishedRecordsReturnToTheFreeList)
{
    make(3);
    // Dust thrown up at speed 60 has no life: the step inside the spawn cannot end it, the
    // first frame does.
    const int32_t dust = spawnAt(29, {}, {0.0f, 1.0f, 60.0f});
    ASSERT_NE(dust, -1);
    EXPECT_EQ(record(dust).lifeTime, 0.0f);
    EXPECT_EQ(manager->activeList.count, 1);
    // The time left goes from 0 to -0.01. A record ends when that time drops below 0, so a step of
    // no length would have kept it.
    manager->stepEffects(0.01f, nullptr);
    EXPECT_EQ(manager->activeList.count, 0);
    EXPECT_EQ(manager->freeList.newest, &record(dust));
    EXPECT_EQ(record(dust).flags, 0u);
}

TEST_F(CEffectManagerTest, FlameLeavesOneSmokePuffPastHalfLife)
{
    make(4);
    const int32_t flame = spawnAt(15, {1.0f, 2.0f, 3.0f});
    CEffectRecord& r = record(flame);
    ASSERT_NE(r.controller, nullptr);
    const float half = 0.5f * r.lifeTime;
    manager->stepEffects(half - 0.01f, nullptr);
    EXPECT_EQ(manager->activeList.count, 1);
    manager->stepEffects(0.02f, nullptr);
    ASSERT_EQ(manager->activeList.count, 2);
    // Dropping the controller and its flag together is what limits the flame to one puff: the
    // further step at the end still finds two active records.
    EXPECT_EQ(r.controller, nullptr);
    EXPECT_EQ(r.flags & EFX_CONTROLLER, 0u);
    const CEffectRecord& smoke = *manager->activeList.newest;
    EXPECT_EQ(smoke.kind, 5);
    // Made where the flame was; its own step of this frame cannot move it sideways yet.
    EXPECT_EQ(smoke.position.x, r.position.x);
    EXPECT_EQ(smoke.position.z, r.position.z);
    manager->stepEffects(0.01f, nullptr);
    EXPECT_EQ(manager->activeList.count, 2);
}

} // namespace

namespace
{

TEST_F(CEffectManagerTest, BurningFragmentCarriesALightAndShedsSmoke)
{
    make(8);
    const int32_t id = spawnAt(24, {0.0f, 10.0f, 0.0f}, {10.0f, 0.0f, 0.0f});
    ASSERT_NE(id, -1);
    CEffectRecord& r = record(id);
    ASSERT_NE(r.light, nullptr);
    EXPECT_EQ(r.light->range, 20.0f);
    manager->stepEffects(0.35f, nullptr);
    // The light takes the record's colour scaled by its alpha.
    ASSERT_GT(r.colour[3], 0);
    // The product is formed before the shift, so full alpha does not give full brightness: 255 *
    // 255 >> 8 is 254.
    EXPECT_EQ(r.light->baseRed, static_cast<float>(255 * r.colour[3] >> 8));
    EXPECT_EQ(r.lightNode->transform.row(3), r.position);
    // It moved 3.5 units sideways and fell 1.2: with the one spacing carried from the start,
    // four puffs of light smoke.
    int32_t smoke = 0;
    for (const CEffectRecord* k = manager->activeList.oldest; k != nullptr; k = k->newer)
    {
        smoke += k->kind == 6 ? 1 : 0;
    }
    // The path is about 3.7 units long, the root of 3.5 squared plus 1.2 squared. Three spacings
    // fit into it and the carried one makes the fourth puff.
    EXPECT_EQ(smoke, 4);
    manager->stepEffects(10.0f, nullptr);
    EXPECT_EQ(r.light, nullptr);
    EXPECT_EQ(r.emitter, nullptr);
}

} // namespace

TEST_F(CEffectManagerTest, RecordsAreFiledOnTheClusterUnderThemAndFollowIt)
{
    CTerrain terrain;
    terrain.createFlat();
    gTerrain = &terrain;
    make(2);
    // Kind 23 drifts: velocity 100 along x carries it one cluster on in a third of a second.
    const int32_t id = spawnAt(23, {40.0f, 5.0f, 40.0f}, {100.0f, 0.0f, 0.0f});
    ASSERT_NE(id, -1);
    CEffectRecord& r = record(id);
    const int32_t first = terrain.clusterIndexAt(40.0f, 40.0f);
    EXPECT_EQ(r.clusterIndex, first);
    EXPECT_EQ(terrain.getCluster(first)->effects->first(), &r);
    manager->stepEffects(0.3f, nullptr);
    // The expected cluster comes from where the record really is. The assertion below makes sure a
    // border was crossed, since the later checks would prove nothing if both clusters were the
    // same.
    const int32_t second = terrain.clusterIndexAt(r.position.x, r.position.z);
    ASSERT_NE(second, first);
    EXPECT_EQ(r.clusterIndex, second);
    EXPECT_EQ(terrain.getCluster(first)->effects->first(), nullptr);
    EXPECT_EQ(terrain.getCluster(second)->effects->first(), &r);
    // Once finished it leaves its cluster.
    manager->stepEffects(10.0f, nullptr);
    EXPECT_EQ(r.clusterIndex, -1);
    EXPECT_EQ(terrain.getCluster(second)->effects->first(), nullptr);
    // The terrain is local to this body and is gone before TearDown runs, so the manager has to be
    // destroyed here, while the clusters still exist. TearDown then resets an empty pointer, which
    // does nothing.
    manager.reset();
    gEffectManager = nullptr;
    gTerrain = nullptr;
}

TEST_F(CEffectManagerTest, ExplosionsPlayTheirSpriteOnceAndBodyFlamesLoop)
{
    make(4);
    // Without sprite sequences neither kind can be made.
    EXPECT_EQ(spawnAt(25, {}), -1);
    manager->setSpriteSequence(0, {11, 12, 13}, 0.1f);
    manager->setSpriteSequence(1, {21, 22}, 0.1f);
    const int32_t blast = spawnAt(25, {1.0f, 2.0f, 3.0f});
    const int32_t flame = spawnAt(26, {1.0f, 2.0f, 3.0f});
    ASSERT_NE(blast, -1);
    ASSERT_NE(flame, -1);
    EXPECT_FLOAT_EQ(record(blast).width, 15.0f);
    EXPECT_FLOAT_EQ(record(flame).width, 0.4f);
    EXPECT_EQ(record(flame).position, (CVector3{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(record(flame).controller, nullptr);
    int32_t textures[2] = {};
    for (int frame = 0; frame < 2; ++frame)
    {
        ++gGameClock.frameCount; // the animation advances once a clock frame
        // Stepping the record directly, not through the manager, exposes the result: true means
        // finished. At 0.1 s a sprite, 11 shows from the start, 12 after one step and 13 after
        // two.
        EXPECT_FALSE(record(blast).step(0.1f, nullptr));
        textures[frame] = record(blast).texture;
    }
    EXPECT_EQ(textures[0], 12);
    EXPECT_EQ(textures[1], 13);
    ++gGameClock.frameCount;
    EXPECT_TRUE(record(blast).step(0.1f, nullptr)); // the sequence ran out at 0.3 s
    ++gGameClock.frameCount;
    // A long life rules out the timer as a reason to end, and 0.25 s is more than the 0.2 s its
    // two sprites last, so the step has to pass the end of the sequence.
    record(flame).timeLeft = 10.0f;
    EXPECT_FALSE(record(flame).step(0.25f, nullptr)); // a looping flame goes on
}

TEST_F(CEffectManagerTest, ExhaustSmokeDarkensBelowHalfHealth)
{
    make(4);
    auto* car = new CCombatVehicle("car.vdf", nullptr, 0);
    car->damage.setArmor(100.0f);
    car->damage.setInternal(300.0f);
    const struct
    {
        float armor;
        float internal;
        uint8_t grey;
    } cases[] = {{100.0f, 300.0f, 255}, {0.0f, 200.0f, 255}, {0.0f, 100.0f, 127}, {0.0f, 0.0f, 0}};
    // Full health is 100 + 300 = 400. At 200, exactly half, the smoke is still white; below that
    // the grey falls in proportion, so 100 left gives 255 * 100 / 200 = 127.5, cut to 127, and
    // nothing left gives black.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.internal);
        car->damage.armor = c.armor;
        car->damage.internal = c.internal;
        emitExhaustSmoke({}, {}, car);
        const CEffectRecord& smoke = *manager->activeList.newest;
        EXPECT_EQ(smoke.kind, 5);
        EXPECT_EQ(smoke.colour[0], c.grey);
        EXPECT_EQ(smoke.colour[2], c.grey);
    }
    car->release();
}
