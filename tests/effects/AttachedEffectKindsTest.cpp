/*
 * Checks effect kinds 27 (a paint drop) and 28 (a burning flare), whose records carry an attached
 * effect as a marker for other objects to run into. Spawning makes the record and its marker and,
 * if there is a proximity list, puts the marker on it. notifyNearbyObjects then looks there for
 * markers that reach the vehicle or missile it is given. Releasing the record has to undo both
 * links, which the tests follow through reference counts.
 */
#include "core/CList.h"
#include "core/ProximityList.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "meshes/CLight.h"
#include "objects/CLightFlare.h"
#include "vehicles/CCombatVehicle.h"
#include "weapons/CFlareAttachedEffect.h"
#include "weapons/CIRMissile.h"
#include "weapons/CPaintSplatEffect.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{

// A pool and the world's proximity list, both empty.
class AttachedEffectKindsTest : public ::testing::Test
{
  protected:
    AttachedEffectKindsTest() : manager(std::make_unique<CEffectManager>(4))
    {
        gEffectManager = manager.get();
        gProximityList = &nearby;
    }
    ~AttachedEffectKindsTest() override
    {
        // The manager goes first, so whatever its destruction runs still finds both globals set
        // and the list alive.
        manager.reset();
        gEffectManager = nullptr;
        gProximityList = nullptr;
    }
    CEffectRecord& spawn(int32_t kind, CVector3 at)
    {
        const CVector3 still{};
        const int32_t id = manager->spawn(kind, &at, &still, nullptr, 0.0f);
        EXPECT_GE(id, 0);
        return *manager->records[static_cast<size_t>(id)];
    }
    int listed()
    {
        int n = 0;
        // next() takes no position, so the list itself keeps the place of the walk; a second walk
        // must not start inside this one.
        for (CAttachedEffect* e = nearby.first(); e != nullptr; e = nearby.next())
        {
            ++n;
        }
        return n;
    }

    CList<CAttachedEffect> nearby;
    std::unique_ptr<CEffectManager> manager;
};

TEST_F(AttachedEffectKindsTest, PaintDropSplatsTheWindshieldOfAVehicleItLandsOn)
{
    CEffectRecord& drop = spawn(27, {10.0f, 0.0f, 10.0f});
    ASSERT_NE(drop.attachedEffect, nullptr);
    EXPECT_TRUE(drop.attachedEffect->isKindOf(CPaintSplatEffect::TAG));
    EXPECT_EQ(nearby.first(), drop.attachedEffect);
    EXPECT_EQ(drop.attachedEffect->refCount(), 2); // the record's and the list's
    EXPECT_FLOAT_EQ(drop.attachedEffect->radius, drop.width);

    CRef<CCombatVehicle> hit =
        CRef<CCombatVehicle>::adopt(new CCombatVehicle("car.vdf", nullptr, 0));
    CRef<CCombatVehicle> missed =
        CRef<CCombatVehicle>::adopt(new CCombatVehicle("car.vdf", nullptr, 0));
    // The drop is at x = 10, so one vehicle is 0.2 away and the other 2.0; the marker's radius has
    // to lie between the two.
    hit->transform.setRow(3, {10.2f, 0.0f, 10.0f});
    missed->transform.setRow(3, {12.0f, 0.0f, 10.0f});
    notifyNearbyObjects(hit.get(), 0x4c);
    notifyNearbyObjects(missed.get(), 0x4c);
    EXPECT_FLOAT_EQ(hit->splatTimeLeft, CPaintSplatEffect::SPLAT_SECONDS);
    EXPECT_FLOAT_EQ(missed->splatTimeLeft, 0.0f);

    // The cloud grows and drifts; the marker keeps its size and place.
    drop.step(0.5f, nullptr);
    EXPECT_GT(drop.width, 0.5f);
    EXPECT_FLOAT_EQ(drop.attachedEffect->radius, drop.width);
    EXPECT_EQ(drop.attachedEffect->transform.row(3).y, drop.position.y);
}

TEST_F(AttachedEffectKindsTest, BurningFlareLuresAnIrMissileAndCarriesALensFlare)
{
    CEffectRecord& burning = spawn(28, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(burning.attachedEffect, nullptr);
    EXPECT_TRUE(burning.attachedEffect->isKindOf(CFlareAttachedEffect::TAG));
    EXPECT_FLOAT_EQ(burning.attachedEffect->radius, 150.0f); // width 2 x 75
    ASSERT_NE(burning.light, nullptr);
    EXPECT_FLOAT_EQ(burning.light->range, 50.0f);
    ASSERT_NE(burning.flare, nullptr);
    EXPECT_EQ(burning.lightNode->firstChild, burning.flare);
    EXPECT_FLOAT_EQ(burning.flare->glowScale, 10.0f);

    CRef<CIRMissile> missile =
        CRef<CIRMissile>::adopt(new CIRMissile(nullptr, nullptr, 50.0f, 30.0f, 1.0f));
    // The missile faces along x while the flare lies 100 units away along z, at right angles to
    // its heading but inside the reach of 150.
    missile->transform.setRow(2, {1.0f, 0.0f, 0.0f});
    missile->transform.setRow(3, {0.0f, 0.0f, -100.0f});
    notifyNearbyObjects(missile.get(), CIRMissile::NEARBY_KINDS);
    EXPECT_EQ(missile->getTarget(), burning.attachedEffect);
    // Cleared so that the null check below cannot be decided by the target of the first pass.
    missile->setTarget(nullptr);

    // Beyond the flare's reach nothing is told.
    missile->transform.setRow(3, {0.0f, 0.0f, -151.0f});
    notifyNearbyObjects(missile.get(), CIRMissile::NEARBY_KINDS);
    EXPECT_EQ(missile->getTarget(), nullptr);
}

TEST_F(AttachedEffectKindsTest, ReleaseTakesTheMarkerOffTheListAndFreesIt)
{
    for (const int32_t kind : {27, 28})
    {
        SCOPED_TRACE(kind);
        CEffectRecord& record = spawn(kind, {});
        // Unlike adopt, this constructor adds a reference, giving three with the record's and the
        // list's. It keeps the marker alive past the release so that its count can still be read.
        CRef<CAttachedEffect> marker(record.attachedEffect);
        ASSERT_EQ(marker->refCount(), 3);
        record.release();
        EXPECT_EQ(record.attachedEffect, nullptr);
        EXPECT_EQ(record.flare, nullptr);
        EXPECT_EQ(listed(), 0);
        EXPECT_EQ(marker->refCount(), 1); // only ours is left
    }
}

TEST_F(AttachedEffectKindsTest, WithoutAProximityListTheMarkerRidesUnlisted)
{
    // Cleared before the spawn, so the marker has no list reference and the count is 2: the
    // record's and ours.
    gProximityList = nullptr;
    CEffectRecord& record = spawn(27, {});
    CRef<CAttachedEffect> marker(record.attachedEffect);
    EXPECT_EQ(marker->refCount(), 2);
    record.release();
    EXPECT_EQ(marker->refCount(), 1);
}

} // namespace
