#include "weapons/CMagmaShell.h"

#include "core/ArchiveStream.h"
#include "effects/CMagma.h"
#include "sound/CSoundManager.h"
#include "terrain/SegmentHit.h"
#include "vehicles/CCombatVehicle.h"
#include "weapons/CGuidedMissile.h"

#include <algorithm>

CMagmaHitEffect::CMagmaHitEffect(const CVector3* position, float effectRadius)
    : CAttachedEffect(KIND_MAGMA, position, effectRadius)
{
}

bool CMagmaHitEffect::isKindOf(uint32_t tag) const
{
    return tag == TAG || CAttachedEffect::isKindOf(tag);
}

void CMagmaHitEffect::onTouched(CHierarchyNode* source)
{
    auto* missile = dynamic_cast<CGuidedMissile*>(source);
    if (missile == nullptr || !source->isKindOf(CGuidedMissile::TAG))
    {
        return;
    }
    CHierarchyNode* const chased = missile->getTarget(); // before any retargeting here
    const CVector3 here = transform.row(3);
    const CVector3 d1 = vectorSubtract(here, missile->getWorldTransform(nullptr).row(3));
    const float missileDistance = d1.dot(d1);
    if (chased == nullptr || !chased->isKindOf(TAG))
    {
        missile->setTarget(this);
    }
    else
    {
        // Of two magma markers the missile keeps its own unless they lie farther apart than
        // it is from this one.
        const CVector3 d2 = vectorSubtract(here, chased->getWorldTransform(nullptr).row(3));
        if (d2.dot(d2) > missileDistance)
        {
            missile->setTarget(this);
        }
    }
    if (chased == this && missileDistance < BURST_DISTANCE_SQUARED)
    {
        missile->expire();
    }
}

CMagmaShell::CMagmaShell(
    CHierarchyNode* launcher, float speed, float flight, float hitDamage, bool aimAssist)
    : CShell(launcher, speed, flight, hitDamage, aimAssist)
{
    hitSound = CSoundManager::createSound("Wkarhit.wav", this, 10, 6, 8, 0);
    effectSound = CSoundManager::createSound("magping.wav", this, 11, 6, 8, 0);
}

CMagmaShell::~CMagmaShell() { removeHitEffect(); }

bool CMagmaShell::isKindOf(uint32_t tag) const { return tag == TAG || CShell::isKindOf(tag); }

void CMagmaShell::update(float dt)
{
    const CRef<CMagmaShell> keep(this); // the shell's own update may drop its last reference
    // The strike set the age to 0; each blob is told how far behind the age it comes out. A
    // live shell never lingers past its linger time, so no blob is due beyond it.
    const float blobsDue = std::min(age, lingerTime);
    while (stuck && blobTime < blobsDue)
    {
        const CVector3 at = vectorAdd(getWorldTransform(nullptr).row(3), {0.0f, 1.0f, 0.0f});
        CVector3 carried;
        if (CEntity* entity = asEntity(struckObject))
        {
            entity->getVelocity(carried);
        }
        CMagma* blob = new CMagma(at, carried, age - blobTime);
        blob->release(); // the update list keeps it
        blobTime += BLOB_INTERVAL;
    }
    CShell::update(dt);
    if (hitEffect != nullptr)
    {
        hitEffect->transform.setRow(3, getWorldTransform(nullptr).row(3));
    }
}

bool CMagmaShell::save(FILE* stream)
{
    return writeInt(stream, SAVE_CODE) && writeFloat(stream, blobTime) && CShell::save(stream);
}

bool CMagmaShell::load(FILE* stream)
{
    if (!readFloat(stream, blobTime))
    {
        return false;
    }
    // A blob time outside the linger time (or not a number) would stall or flood the blob loop.
    if (!(blobTime >= 0.0f && blobTime <= lingerTime))
    {
        blobTime = 0.0f;
    }
    return CShell::load(stream);
}

void CMagmaShell::afterStep(float) { layTrail(TRAIL_EFFECT); }

void CMagmaShell::onHit(SegmentHit& hit) { strikeOrDie(hit, 0); }

void CMagmaShell::strike(CObjectHeader* object, CVector3* hitPoint)
{
    stickTo(object, hitPoint);
    age = 0.0f;
    if (object->isKindOf(CCombatVehicle::TAG))
    {
        static_cast<CCombatVehicle*>(object)->beginEffectB(transform.row(3));
    }
    if (hitSound != nullptr)
    {
        CSoundManager::playSound(hitSound, -1);
    }
    blobTime = 0.0f;
}

void CMagmaShell::stickTo(CObjectHeader* object, CVector3* hitPoint)
{
    if (hitEffect == nullptr)
    {
        const CVector3 at = transform.row(3);
        hitEffect = new CMagmaHitEffect(&at, CMagmaHitEffect::LURE_RADIUS);
        hitEffect->joinProximityList();
    }
    CShell::stickTo(object, hitPoint);
    effectRunning = true;
}

void CMagmaShell::expire()
{
    if (!isAlive())
    {
        return;
    }
    if (stuck && struckObject != nullptr && struckObject->isKindOf(CCombatVehicle::TAG))
    {
        static_cast<CCombatVehicle*>(struckObject)->endEffectB();
    }
    removeHitEffect();
    if (stuck)
    {
        leaveBodyFrame();
        return;
    }
    die();
}

void CMagmaShell::removeHitEffect()
{
    if (hitEffect == nullptr)
    {
        return;
    }
    hitEffect->leaveProximityList();
    hitEffect->die();
    hitEffect->release();
    hitEffect = nullptr;
}
