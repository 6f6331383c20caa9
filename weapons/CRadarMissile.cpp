/*
 * Adds radar behaviour to the guided missile: each update first alerts nearby objects and the
 * viewed target, then lets the base class fly the step. The test in hasValidTarget decides whether
 * a target may still be chased, and both ways of ending use the explosions shared with CRocket.
 */
#include "weapons/CRadarMissile.h"

#include "core/ArchiveStream.h"
#include "core/CEntity.h"
#include "core/ProximityList.h"
#include "vehicles/CCombatVehicle.h"
#include "weapons/CIRMissile.h"
#include "weapons/CRocket.h"

CRadarMissile::CRadarMissile(
    CHierarchyNode* launcher, const char* geometry, float speed, float flight, float hitDamage)
    : CGuidedMissile(launcher, geometry, speed, flight, hitDamage)
{
    takeSourceLock(2);
}

bool CRadarMissile::isKindOf(uint32_t tag) const
{
    return tag == TAG || CGuidedMissile::isKindOf(tag);
}

void CRadarMissile::update(float dt)
{
    notifyNearbyObjects(this, NEARBY_KINDS);
    warnIfChasingTheViewedObject(*this, 0);
    CGuidedMissile::update(dt);
}

// The guided missile's own fields are not part of this record.
bool CRadarMissile::save(FILE* stream)
{
    return writeInt(stream, SAVE_CODE) && CProjectile::save(stream);
}

// Expects the stream just past SAVE_CODE, which save writes but this does not read.
bool CRadarMissile::load(FILE* stream) { return CProjectile::load(stream); }

bool CRadarMissile::hasValidTarget()
{
    CHierarchyNode* chased = getTarget();
    if (chased == nullptr || !chased->isAlive())
    {
        return false;
    }
    if (!chased->isKindOf(CCombatVehicle::TAG))
    {
        return true; // a chaff or magma marker
    }
    // Vehicles alone must also pass the visibility test; a null or dead target has already been
    // refused.
    return static_cast<CEntity*>(chased)->isVisibleTo(false);
}

void CRadarMissile::onHit(SegmentHit& hit) { explodeOnImpact(*this, hit); }

void CRadarMissile::expire() { explodeInTheAir(*this); }
