/*
 * Bends the fire stream along a curve that is rebuilt every update from the weapon's world
 * transform, and burns what the curve runs into. The update sets the end points and tangents,
 * turns them into polynomial terms for pointAlong, applies the burn while firing, and then lets
 * the base class step and emit the sprites. A hit shortens the path through maxParameter, which
 * the sprites check as they are stepped.
 */
#include "effects/CFlameStream.h"

#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "physics/CDamageManager.h"
#include "terrain/CTerrain.h"
#include "terrain/SegmentHit.h"
#include "vehicles/CCombatVehicle.h"
#include "weapons/CWeaponSystem.h"

namespace
{

constexpr int32_t SMOKE_KIND = 5;
constexpr int32_t FLAME_SHIELD = 0x1;
constexpr int SEGMENT_MODE = 2;

} // namespace

CFlameStream::CFlameStream(CHierarchyNode* weapon) : CFireStream(weapon, 4.0f), weaponNode(weapon)
{
    // Gives the first update an end point to blend with, so a new flame starts without any lag.
    lastEnd = aimPoint(weaponNode->getWorldTransform(nullptr));
}

CVector3 CFlameStream::aimPoint(const CMatrix43& world)
{
    CVector3 aim = vectorAdd(world.row(3), vectorScale(REACH, world.row(2)));
    aim.y -= DROP;
    return aim;
}

CVector3& CFlameStream::pointAlong(CVector3& out, float t) const
{
    // The cubic is evaluated from the inside out. At t = 0 it gives curveStart, and at t = 1 the
    // tangent, square and cubic terms add up to curveEnd - curveStart.
    const CVector3 inner = vectorAdd(squareTerm, vectorScale(t, cubicTerm));
    out = vectorAdd(curveStart, vectorScale(t, vectorAdd(startTangent, vectorScale(t, inner))));
    return out;
}

void CFlameStream::update(float dt)
{
    if (!isAlive())
    {
        return;
    }
    const CMatrix43 world = weaponNode->getWorldTransform(nullptr);
    curveStart = world.row(3);
    startTangent =
        vectorScale(startSpeed, vectorAdd(world.row(2), vectorScale(0.1f, world.row(1))));
    // The end moves halfway to the new aim point every frame, whatever the frame time.
    curveEnd =
        vectorAdd(vectorScale(endFollow, aimPoint(world)), vectorScale(1.0f - endFollow, lastEnd));
    // With the weapon held still the end lies 14 units ahead, so this tangent is about 1.5 * 9 =
    // 13.5 units long and points forward.
    endTangent = vectorScale(
        endSpeed,
        vectorSubtract(curveEnd, vectorAdd(world.row(3), vectorScale(5.0f, world.row(2)))));
    lastEnd = curveEnd;
    const CVector3 ends = vectorSubtract(curveStart, curveEnd);
    const CVector3 tangents = vectorAdd(startTangent, endTangent);
    cubicTerm = vectorAdd(vectorScale(2.0f, ends), tangents);
    squareTerm = vectorSubtract(vectorScale(-3.0f, ends),
                                vectorAdd(vectorScale(2.0f, startTangent), endTangent));
    if (firing)
    {
        // Has to come before the base update, which ends sprites by the maxParameter set here. The
        // farthestParameter it reads dates from the previous update.
        applyBurn(dt);
    }
    CFireStream::update(dt);
}

void CFlameStream::applyBurn(float dt)
{
    CVector3 end;
    pointAlong(end, farthestParameter);
    // Back to the full path first, so the flame reaches out again once nothing blocks it.
    maxParameter = 1.0f;
    SegmentHit hit;
    if (gTerrain == nullptr || !gTerrain->intersectSegment(curveStart, end, &hit, SEGMENT_MODE))
    {
        return;
    }
    gEffectManager->spawn(SMOKE_KIND, &hit.point, nullptr, nullptr, 0.0f);
    // The segment's fraction stands in for the curve parameter; they agree only roughly.
    maxParameter = hit.t;
    if (hit.object != nullptr)
    {
        burn(hit.object, hit.normal, dt);
    }
}

void CFlameStream::burn(CObjectHeader* victim, const CVector3& normal, float dt)
{
    CObjectHeader* attacker =
        weaponNode->parent != nullptr ? weaponNode->parent->getRoot() : weaponNode;
    // Victims that are not combat vehicles skip the shield and state tests and burn directly.
    if (auto* vehicle = dynamic_cast<CCombatVehicle*>(victim))
    {
        // A flame shield flashes instead of letting the vehicle burn.
        if (vehicle->weaponSystem != nullptr && vehicle->weaponSystem->absorbHit(FLAME_SHIELD))
        {
            return;
        }
        if ((vehicle->stateFlags & CEntity::KILLED) != 0 || vehicle->isMarked())
        {
            return;
        }
    }
    // Scaled by dt, so the rate holds at any frame rate: a 0.02 s frame takes 100 * 0.02 = 2
    // points.
    gDamageManager->applyDamage(victim, attacker, damageRate * dt, true, &normal, true);
    gDamageManager->addTimedEffect(victim, attacker, CDamageManager::BURNING);
}
