/*
 * Launches a bullet and settles what its hit does: a glance or full damage, followed by a chance
 * of killing the driver. The free functions below hold the steps that take any projectile or hit,
 * so they keep no state of their own. Ground hits and object hits are told apart by whether the
 * hit carries an object.
 */
#include "weapons/CBullet.h"

#include "core/CRandom.h"
#include "core/WorldGlobals.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "input/CForceFeedback.h"
#include "objects/CPedestrian.h"
#include "physics/CDamageManager.h"
#include "sound/CSoundManager.h"
#include "terrain/SegmentHit.h"
#include "vehicles/CCar.h"

namespace
{
constexpr CVector3 SPARK_VECTOR{0.0f, 0.0f, 6.0f};
constexpr int32_t EFFECT_GROUND_SPARKS = 2;
} // namespace

CBullet::CBullet(const CMatrix43& launch,
                 CHierarchyNode* launcher,
                 float speed,
                 float flight,
                 float hitDamage,
                 bool aimAssist)
    : CTracerBullet(SAVE_BULLET, launch, launcher, flight, hitDamage, aimAssist)
{
    CVector3 muzzle;
    transform.rotateVector(muzzle, {0.0f, 0.0f, speed});
    velocity = muzzle; // the launching vehicle's velocity is not kept
    acceleration = {};
    if (ricochetSound != nullptr)
    {
        CSoundManager::setSoundDistances(ricochetSound, 50, 50);
    }
}

void CBullet::onHit(SegmentHit& hit)
{
    // Sparks come before the ricochet test, so a shot glancing off the ground throws them too.
    spawnGroundSparks(hit);
    if (ricochet(hit, GLANCE_COS))
    {
        playRicochet(hit.point); // a glance does no damage
        return;
    }
    applyBulletHit(*this, hit, true);
    // Rolled after the damage call, so the chance is worked out from the armour and internal
    // points as they stand after this hit.
    killDriverByChance(hit.object);
    expire();
}

// A hit on a local vehicle with a driver kills the driver at a chance that armour keeps small
// (at most 0.03) and that grows from 0.1 to 0.25 as the internal points go.
void CBullet::killDriverByChance(CObjectHeader* object)
{
    auto* vehicle = object != nullptr && object->isKindOf(CCombatVehicle::TAG)
                        ? dynamic_cast<CCombatVehicle*>(object)
                        : nullptr;
    if (vehicle == nullptr || vehicle->remoteWord != 0 || vehicle->driver == nullptr)
    {
        return;
    }
    const CVehicleDamage& model = vehicle->damage;
    const float p = static_cast<float>(random15()) / 32767.0f;
    // With armour at half, the chance is 0.5 x 0.035 - 0.005 = 0.0125; above about 86 percent
    // armour it falls below 0 and no roll can kill. With the armour gone and internal points at
    // half, it is 0.5 x 0.15 + 0.1 = 0.175. A maxInternal of 0 counts as no points left, giving
    // 0.25 without a division by zero.
    const float threshold =
        model.armor > 0.0f
            ? (1.0f - model.armor / model.maxArmor) * 0.035f - 0.005f
            : (1.0f - (model.maxInternal > 0.0f ? model.internal / model.maxInternal : 0.0f)) *
                      0.15f +
                  0.1f;
    if (p <= threshold)
    {
        CPedestrian* driver = vehicle->driver;
        // The credit is set first so that it is already in place when die runs.
        driver->setKillCredit(attackerEntity());
        driver->die();
    }
}

void launchWithJitter(CProjectile& shot, float speed)
{
    CVector3 muzzle;
    shot.transform.rotateVector(muzzle, {0.0f, 0.0f, speed});
    // The remainder keeps the sign of the number, so -7 gives -1, 7 gives 1 and any even number
    // gives 0; about half the shots get no jitter.
    muzzle.x += static_cast<float>(randomSigned16() % 2);
    // Added to the velocity the shot already has, whereas the CBullet constructor replaces it.
    shot.velocity.addAssign(muzzle);
    shot.acceleration = {};
}

void applyBulletHit(CProjectile& shot, SegmentHit& hit, bool withSound)
{
    CObjectHeader* object = hit.object;
    if (object == nullptr)
    {
        return;
    }
    if (gDamageManager != nullptr)
    {
        gDamageManager->applyDamage(object, hit.ignoreObject, shot.damage, true, &hit.normal, true);
    }
    // Paint is stamped at the hit's texture coordinate, so it is tried only for a hit that names a
    // mesh.
    if (hit.mesh != nullptr)
    {
        applyBulletPaintDamage(hit);
    }
    if (withSound)
    {
        playWeaponCollisionSound(object, hit.point);
    }
    // The jolt is for the object being viewed, so hits on others go unfelt.
    if (gForceFeedback != nullptr && object == gViewedObject)
    {
        gForceFeedback->startEffect("BULL_HIT");
    }
}

void spawnGroundSparks(const SegmentHit& hit)
{
    if (hit.object == nullptr && gEffectManager != nullptr)
    {
        gEffectManager->spawn(EFFECT_GROUND_SPARKS, &hit.point, &SPARK_VECTOR, nullptr, 0.0f);
    }
}

void applyBulletPaintDamage(const SegmentHit& hit)
{
    if (hit.object != nullptr && hit.object->isKindOf(CCar::TAG))
    {
        static_cast<CCar*>(hit.object)->stampPaintDamage(hit.u, hit.v);
    }
}
