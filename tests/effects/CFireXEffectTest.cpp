/*
 * Runs a fire extinguishing effect on a burning vehicle and follows the foam it spawns, the
 * burning record it ends and the references it holds. Session supplies the effect and damage
 * managers through their globals and sets the vehicle alight. Each test then advances the effect
 * with update past its half second.
 */
#include "effects/CFireXEffect.h"

#include "effects/CEffectManager.h"
#include "effects/CEmitter.h"
#include "effects/EffectGlobals.h"
#include "physics/CDamageManager.h"
#include "vehicles/CCombatVehicle.h"

#include <gtest/gtest.h>

namespace
{

// A burning vehicle standing at (10, 0, 20) in a session with both managers.
struct Session
{
    Session() : effects(64), damage(4)
    {
        gEffectManager = &effects;
        gDamageManager = &damage;
        vehicle = new CCombatVehicle("car.vdf", nullptr, 0);
        vehicle->transform.setRow(3, {10.0f, 0.0f, 20.0f});
        damage.addTimedEffect(vehicle, nullptr, CDamageManager::BURNING);
    }
    // The burning record holds a reference to the vehicle, so it is cancelled while the damage
    // manager is still there. This also runs when the effect has already put the fire out.
    ~Session()
    {
        damage.cancelTimedEffect(vehicle);
        vehicle->release();
        gEffectManager = nullptr;
        gDamageManager = nullptr;
    }
    CEffectManager effects;
    CDamageManager damage;
    CCombatVehicle* vehicle;
};

} // namespace

TEST(CFireXEffect, SpraysFoamForHalfASecondThenPutsTheFireOut)
{
    Session session;
    auto* fireX = new CFireXEffect(session.vehicle);
    EXPECT_TRUE(fireX->isKindOf(CFireXEffect::TAG));
    EXPECT_EQ(session.vehicle->refCount(), 3); // the creator, the burning record, the effect
    fireX->update(0.1f);                       // the spray emitter takes its start point
    EXPECT_EQ(session.effects.activeList.count, 0);
    fireX->update(0.1f);
    // Puffs of foam 1.2 above the vehicle, one every 0.01 s and one more for the spacing the
    // emitter starts with.
    EXPECT_EQ(session.effects.activeList.count, 11);
    const CEffectRecord& foam = *session.effects.activeList.newest;
    EXPECT_EQ(foam.kind, 21);
    EXPECT_FLOAT_EQ(foam.position.y, 1.2f);
    EXPECT_FLOAT_EQ(foam.position.x, 10.0f);
    fireX->update(0.2f);
    EXPECT_TRUE(fireX->isAlive());
    EXPECT_NE(session.damage.findRecord(session.vehicle, CDamageManager::BURNING), nullptr);
    // This brings the total to 0.6 s, past the half second; at 0.4 s the effect was still alive
    // and the fire still burning.
    fireX->update(0.2f);
    EXPECT_FALSE(fireX->isAlive());
    EXPECT_EQ(session.damage.findRecord(session.vehicle, CDamageManager::BURNING), nullptr);
    EXPECT_FALSE(session.vehicle->bodyFireEmitter->enabled);
    fireX->release();
    // Two of the three references are gone: the burning record's with the fire and the effect's
    // with its release.
    EXPECT_EQ(session.vehicle->refCount(), 1);
}

TEST(CFireXEffect, AVehicleThatDiesKeepsItsFireAndNoVehicleNeverEnds)
{
    Session session;
    auto* fireX = new CFireXEffect(session.vehicle);
    session.vehicle->stateFlags |= CEntity::KILLED;
    // One update passes the half second, so the effect ends, but a killed vehicle's burning record
    // and fire emitter are left alone.
    fireX->update(0.6f);
    EXPECT_FALSE(fireX->isAlive());
    EXPECT_NE(session.damage.findRecord(session.vehicle, CDamageManager::BURNING), nullptr);
    EXPECT_TRUE(session.vehicle->bodyFireEmitter->enabled);
    fireX->release();

    auto* alone = new CFireXEffect(nullptr);
    alone->update(5.0f);
    EXPECT_TRUE(alone->isAlive());
    // Covers both effects of this test: the killed vehicle received no foam either.
    EXPECT_EQ(session.effects.activeList.count, 0);
    alone->release();
}
