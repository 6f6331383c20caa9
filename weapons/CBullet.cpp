#include "weapons/CBullet.h"

#include "core/ArchiveStream.h"
#include "core/CRandom.h"
#include "core/WorldGlobals.h"
#include "display/CCameraView.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "input/CForceFeedback.h"
#include "physics/CDamageManager.h"
#include "sound/CSoundInstance.h"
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
    : CProjectile(launcher, GEOMETRY, aimAssist, launch)
{
    CVector3 muzzle;
    transform.rotateVector(muzzle, {0.0f, 0.0f, speed});
    velocity = muzzle; // the launching vehicle's velocity is not kept
    acceleration = {};
    flightTime = flight;
    damage = hitDamage;
    ricochetSound = makeRicochetSound();
    if (ricochetSound != nullptr)
    {
        CSoundManager::setSoundDistances(ricochetSound, 50, 50);
    }
}

CBullet::~CBullet()
{
    if (ricochetSound != nullptr)
    {
        CSoundManager::releaseSound(ricochetSound);
    }
}

void CBullet::draw(const CMatrix43& placement, CView* view)
{
    drawBulletTracer(*this, placement, view);
}

bool CBullet::save(FILE* stream)
{
    return writeInt(stream, SAVE_BULLET) && CProjectile::save(stream);
}

void CBullet::onHit(SegmentHit& hit)
{
    spawnGroundSparks(hit);
    if (ricochet(hit, GLANCE_COS))
    {
        playRicochet(ricochetSound, hit.point); // a glance does no damage
        return;
    }
    applyBulletHit(*this, hit, true);
    expire();
}

void drawBulletTracer(CHierarchyNode& bullet, const CMatrix43& placement, CView* view)
{
    const auto* camera = dynamic_cast<CCameraView*>(view);
    if (camera == nullptr)
    {
        bullet.CHierarchyNode::draw(placement, view);
        return;
    }
    const CVector3 p = placement.row(3);
    CMatrix43 facing;
    facing.setFrame(p, placement.row(2), vectorSubtract(camera->cameraTransform.row(3), p));
    bullet.CHierarchyNode::draw(facing, view);
}

void launchWithJitter(CProjectile& shot, float speed)
{
    CVector3 muzzle;
    shot.transform.rotateVector(muzzle, {0.0f, 0.0f, speed});
    muzzle.x += static_cast<float>(randomSigned16() % 2);
    shot.velocity.addAssign(muzzle);
    shot.acceleration = {};
}

CSoundInstance* makeRicochetSound()
{
    return gSoundManager != nullptr
               ? CSoundManager::createSound("ricochet.wav", nullptr, 9, 8, 10, 0)
               : nullptr;
}

void playRicochet(CSoundInstance* sound, const CVector3& point)
{
    if (sound != nullptr)
    {
        sound->setPosition(point);
        CSoundManager::playSound(sound, -1);
    }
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
