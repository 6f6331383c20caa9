/*
 * Applies continuous damage along a ray from a muzzle. Each update casts the ray afresh, offers
 * the hit to the struck vehicle's energy shield, and deals damage only if the shield did not take
 * it. castRay is static so that CLaserTrail can trace its visible ribbon with the same reach.
 */
#include "weapons/CLaserBeam.h"

#include "objects/CPedestrian.h"
#include "physics/CDamageManager.h"
#include "terrain/CTerrain.h"
#include "vehicles/CCombatVehicle.h"
#include "weapons/CWeaponSystem.h"

CLaserBeam::CLaserBeam(CHierarchyNode* muzzleNode, float damagePerSecond)
    : CHierarchyNode(nullptr), muzzle(muzzleNode), vehicle(muzzleNode->getRoot()),
      attacker(attackerOf(vehicle)), damage(damagePerSecond)
{
}

CObjectHeader* CLaserBeam::attackerOf(CHierarchyNode* carrier)
{
    if (carrier->isKindOf(CCombatVehicle::TAG))
    {
        auto* combat = dynamic_cast<CCombatVehicle*>(carrier);
        if (combat != nullptr && combat->driver != nullptr)
        {
            return combat->driver;
        }
    }
    return carrier;
}

bool CLaserBeam::castRay(CHierarchyNode* muzzleNode, CObjectHeader* ignore, SegmentHit& hit)
{
    const CMatrix43 m = muzzleNode->getWorldTransform(nullptr);
    const CVector3 start = m.row(3);
    const CVector3 end = vectorAdd(start, vectorScale(REACH, m.row(2)));
    // Clears the previous step's result, so a miss leaves no old object behind.
    hit = SegmentHit{};
    hit.ignoreObject = ignore;
    return gTerrain != nullptr && gTerrain->intersectSegment(start, end, &hit, SEGMENT_FULL);
}

void CLaserBeam::update(float dt)
{
    if (!isAlive() || !castRay(muzzle, attacker, hit) || hit.object == nullptr)
    {
        return;
    }
    if (hit.object->isKindOf(CCombatVehicle::TAG))
    {
        auto* struck = dynamic_cast<CCombatVehicle*>(hit.object);
        CWeaponSystem* rack = struck != nullptr ? struck->weaponSystem.get() : nullptr;
        if (rack != nullptr && rack->absorbHit(ENERGY_SHIELD))
        {
            return;
        }
    }
    if (gDamageManager != nullptr)
    {
        // Scaled by the step: 20 damage a second over 0.05 s deals 1, whatever the frame rate.
        gDamageManager->applyDamage(hit.object, attacker, damage * dt, true, &hit.normal, true);
    }
}
