/*
 * Steers a guided missile by a lock taken from its launcher and ends it in an explosion. Each
 * update first announces the missile to nearby objects and warns the viewed object if it is the
 * target, then leaves the flight to the base class. hasValidTarget decides whether the present
 * target may still be followed.
 */
#include "weapons/CIRMissile.h"

#include "core/ArchiveStream.h"
#include "core/CEntity.h"
#include "core/ProximityList.h"
#include "core/WorldGlobals.h"
#include "display/CPlayerFeedback.h"
#include "physics/CDamageManager.h"
#include "physics/Explosion.h"
#include "terrain/SegmentHit.h"
#include "vehicles/CCombatVehicle.h"
#include "weapons/CRocket.h"

CIRMissile::CIRMissile(
    CHierarchyNode* launcher, const char* geometry, float speed, float flight, float hitDamage)
    : CGuidedMissile(launcher, geometry, speed, flight, hitDamage)
{
    takeSourceLock(1);
}

bool CIRMissile::isKindOf(uint32_t tag) const
{
    return tag == TAG || CGuidedMissile::isKindOf(tag);
}

void CIRMissile::update(float dt)
{
    notifyNearbyObjects(this, NEARBY_KINDS);
    warnIfChasingTheViewedObject(*this, 1);
    CGuidedMissile::update(dt);
}

bool CIRMissile::save(FILE* stream)
{
    return writeInt(stream, SAVE_CODE) && CGuidedMissile::save(stream);
}

bool CIRMissile::hasValidTarget()
{
    CHierarchyNode* chased = getTarget();
    if (chased == nullptr || !chased->isAlive())
    {
        return false;
    }
    if (!chased->isKindOf(CCombatVehicle::TAG))
    {
        return true; // a decoy
    }
    // Only combat vehicles are asked whether they can be targeted; any other living target stays
    // valid.
    return static_cast<CEntity*>(chased)->isTargetableBy(nullptr, 1);
}

void CIRMissile::onHit(SegmentHit& hit)
{
    // A missile that is already dead must not deal damage or explode a second time.
    if (!isAlive())
    {
        return;
    }
    if (hit.object != nullptr && gDamageManager != nullptr)
    {
        gDamageManager->applyDamage(hit.object, attacker.get(), damage, true, &hit.normal, true);
    }
    spawnExplosion(0, hit.point, damage, attackerEntity(), nullptr);
    die();
}

void CIRMissile::expire() { explodeInTheAir(*this); }

void warnIfChasingTheViewedObject(const CGuidedMissile& missile, int channel)
{
    // The null test comes first because a missile without a target would otherwise match an empty
    // gViewedObject and raise the warning.
    if (missile.getTarget() != nullptr && missile.getTarget() == gViewedObject && gPlayerFeedback)
    {
        gPlayerFeedback->raiseChannel(channel, 2);
    }
}
