/*
 * Checks a flame thrower's stream in three parts: the curve it follows, where the ground cuts it
 * short and what it does to a vehicle it reaches. The curve is rebuilt by update from the weapon
 * node's transform, so tests steer the flame by moving that node. Burning is tested by calling
 * burn directly, with effect and damage managers installed in their globals. Those globals are
 * cleared again before the local managers go out of scope.
 */
#include "effects/CFlameStream.h"

#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "physics/CDamageManager.h"
#include "terrain/CTerrain.h"
#include "vehicles/CCombatVehicle.h"
#include "weapons/CWeaponSystem.h"

#include <gtest/gtest.h>

namespace
{

// The tolerance absorbs rounding, such as that of the quarter turns given as 1.5707964.
void expectNear(const CVector3& a, const CVector3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

} // namespace

TEST(CFlameStream, TheCurveRunsFromTheNozzleToAnEndThatFollowsHalfway)
{
    auto* weapon = new CHierarchyNode(nullptr, "flamer");
    weapon->transform.setRow(3, {0.0f, 5.0f, 0.0f});
    auto* flame = new CFlameStream(weapon);
    // The end starts out already at its aim, 14 units ahead of the nozzle and 0.3 below it, so the
    // first update has no distance to catch up.
    expectNear(flame->lastEnd, {0.0f, 4.7f, 14.0f});
    flame->update(0.05f);
    CVector3 p;
    expectNear(flame->pointAlong(p, 0.0f), {0.0f, 5.0f, 0.0f});
    expectNear(flame->pointAlong(p, 1.0f), flame->curveEnd);
    expectNear(flame->startTangent, {0.0f, 0.3f, 3.0f});
    // Turned to face +x, the end closes half the remaining distance each frame.
    weapon->transform.setRotationY(1.5707964f);
    const CVector3 aim{14.0f, 4.7f, 0.0f};
    // The share is how much of the way from the old end to the new aim is covered. After one frame
    // the end is at (7, 4.7, 7), after two at (10.5, 4.7, 3.5).
    for (float share : {0.5f, 0.75f, 0.875f})
    {
        flame->update(0.05f);
        expectNear(flame->curveEnd, vectorAdd(vectorScale(share, aim),
                                              vectorScale(1.0f - share, {0.0f, 4.7f, 14.0f})));
    }
    flame->release();
    weapon->release();
}

TEST(CFlameStream, FlamesStopAtTheGroundWhereSmokeRises)
{
    CTerrain terrain;
    terrain.createFlat(); // ground at 10
    gTerrain = &terrain;
    CEffectManager effects(32);
    gEffectManager = &effects;
    auto* weapon = new CHierarchyNode(nullptr, "flamer");
    // Pointing down at the ground from 2 units above it.
    CMatrix43 down;
    down.setRotationX(1.5707964f);
    down.setRow(3, {100.0f, 12.0f, 100.0f});
    weapon->transform = down;
    auto* flame = new CFlameStream(weapon);
    flame->firing = true;
    for (int frame = 0; frame < 20; ++frame)
    {
        flame->update(0.05f);
    }
    // The ground lies 2 units from the nozzle on a path that would reach about 14, so the usable
    // part of the curve must end before parameter 1.
    EXPECT_LT(flame->maxParameter, 1.0f);
    ASSERT_GT(effects.activeList.count, 0);
    const CEffectRecord& smoke = *effects.activeList.newest;
    EXPECT_EQ(smoke.kind, 5);
    EXPECT_NEAR(smoke.position.y, 10.0f, 0.5f);
    flame->release();
    weapon->release();
    gEffectManager = nullptr;
    gTerrain = nullptr;
}

TEST(CFlameStream, WhatTheFlameReachesBurnsAtAHundredPointsASecondUnlessShielded)
{
    const struct
    {
        const char* name;
        bool shield;
        bool killed;
        float dt;
        float lost;
        bool burning;
    } cases[] = {{"a vehicle", false, false, 0.05f, 5.0f, true},
                 {"a longer frame", false, false, 0.2f, 20.0f, true},
                 {"a flame shield", true, false, 0.05f, 0.0f, false},
                 {"a killed vehicle", false, true, 0.05f, 0.0f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CEffectManager effects(8);
        gEffectManager = &effects;
        CDamageManager damage(4);
        gDamageManager = &damage;
        auto* carrier = new CHierarchyNode(nullptr, "carrier");
        // The weapon hangs below a carrier so that the source recorded for the fire can be told
        // apart from the weapon itself.
        auto* weapon = new CHierarchyNode(carrier, "flamer");
        auto* flame = new CFlameStream(weapon);
        auto* victim = new CCombatVehicle("car.vdf", nullptr, 0);
        // With this much armour the largest loss, 100 * 0.2 = 20 points, stays within it, so the
        // drop in armour is the whole damage.
        victim->damage.setArmor(1000.0f);
        victim->damage.setInternal(1000.0f);
        if (c.shield)
        {
            victim->weaponSystem->addShield(0x1);
        }
        if (c.killed)
        {
            victim->stateFlags |= CEntity::KILLED;
        }
        flame->burn(victim, {0.0f, 1.0f, 0.0f}, c.dt);
        EXPECT_NEAR(1000.0f - victim->damage.armor, c.lost, 1e-4f);
        const CDamageManager::Record* burning = damage.findRecord(victim, CDamageManager::BURNING);
        // A shield or a killed victim prevents the burning record as well as the loss of armour.
        EXPECT_EQ(burning != nullptr, c.burning);
        if (burning != nullptr)
        {
            EXPECT_EQ(burning->source, carrier); // the top of the flame thrower's hierarchy
        }
        // The burning record refers to the victim, so it is cancelled before the victim is
        // released and the damage manager goes out of scope.
        damage.cancelTimedEffect(victim);
        victim->release();
        flame->release();
        // The weapon gets no release of its own here, being a child of the carrier; in the tests
        // above it has no parent and is released directly.
        carrier->release();
        gDamageManager = nullptr;
        gEffectManager = nullptr;
    }
}
