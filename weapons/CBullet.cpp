#include "weapons/CBullet.h"

#include "core/CRandom.h"
#include "core/WorldGlobals.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "input/CForceFeedback.h"
#include "physics/CDamageManager.h"
#include "sound/CSoundManager.h"
#include "terrain/SegmentHit.h"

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
    spawnGroundSparks(hit);
    if (ricochet(hit, GLANCE_COS))
    {
        playRicochet(hit.point); // a glance does no damage
        return;
    }
    applyBulletHit(*this, hit, true);
    expire();
}

void launchWithJitter(CProjectile& shot, float speed)
{
    CVector3 muzzle;
    shot.transform.rotateVector(muzzle, {0.0f, 0.0f, speed});
    muzzle.x += static_cast<float>(randomSigned16() % 2);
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
    if (withSound)
    {
        playWeaponCollisionSound(object, hit.point);
    }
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
