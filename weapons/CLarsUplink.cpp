/*
 * Fires a beam weapon whose ammunition count is only a view of its charge timer. Each updateFiring
 * call runs the timer down, strikes if the trigger is set and the timer has reached zero, and then
 * recomputes ammo from the timer. A strike takes its place from a stored pending point or from the
 * led position of the vehicle's target, creates a CLarsBeam there and restarts the timer. Since
 * the trigger is cleared at the end of each call, the caller must set it again for every step it
 * wants to fire.
 */
#include "weapons/CLarsUplink.h"

#include "core/ArchiveStream.h"
#include "core/CEntity.h"
#include "sound/CSoundInstance.h"
#include "sound/CSoundManager.h"
#include "terrain/CTerrain.h"
#include "terrain/SegmentHit.h"
#include "vehicles/CCombatVehicle.h"
#include "weapons/CLarsBeam.h"
#include "weapons/CWeaponBuilder.h"
#include "weapons/CWeaponSystem.h"

#include <algorithm>
#include <cstdio>

namespace
{
using CLarsUplinkBuilder = CWeaponBuilderFor<CLarsUplink>;

CLarsUplinkBuilder gLarsUplinkBuilder("Turreted_LARS_Uplink");

constexpr float GROUND_PROBE_HEIGHT = 1.0e16f;
constexpr float WORLD_FLOOR = 0.0f; // the mission world's lowest ground
constexpr float COVER_START = 0.5f; // above the ground, where the look for cover starts
constexpr float COVER_REACH = 1000.0f;

CSoundInstance* makeSound(const char* file, int32_t mount)
{
    CSoundInstance* sound = CSoundManager::createSound(file, nullptr, 12, 6, 8, mount);
    CSoundManager::setSoundDistances(sound, 100, 300);
    return sound;
}
} // namespace

CLarsUplink::CLarsUplink(const char* tag, int32_t mount) : CWeapon(tag, mount)
{
    // Set before refill, which copies it into ammo.
    maxAmmo = 100;
    refill();
    mountKind = mount;
    std::snprintf(fileName, sizeof(fileName), "guplink.wdf");
    loadFile();
    strikeSound = makeSound("wlarfira.wav", mount);
    beamSound = makeSound("wlarfirc.wav", mount);
}

CLarsUplink::~CLarsUplink()
{
    CSoundManager::releaseSound(strikeSound);
    CSoundManager::releaseSound(beamSound);
}

bool CLarsUplink::isKindOf(uint32_t tag) const { return tag == TAG || CWeapon::isKindOf(tag); }

void CLarsUplink::setAmmo(int32_t count)
{
    // A weapon with no maximum counts as fully charged, which avoids a division by zero.
    const float charged =
        maxAmmo > 0 ? static_cast<float>(ammo) / static_cast<float>(maxAmmo) : 1.0f;
    chargeTimer = (1.0f - charged) / rechargeRate();
    ammo = std::min(count, maxAmmo);
}

float CLarsUplink::getReloadFraction() const { return chargeTimer * rechargeRate(); }

void CLarsUplink::refill()
{
    ammo = maxAmmo;
    chargeTimer = 0.0f;
}

bool CLarsUplink::trackTarget(CObjectHeader* target, float, float, bool)
{
    if (chargeTimer > 0.0f || target == nullptr || parent == nullptr)
    {
        return false;
    }
    // Distances are compared squared, so no root is needed.
    const CVector3 d = vectorSubtract(target->transform.row(3), parent->transform.row(3));
    const float d2 = d.dot(d);
    if (d2 < NEAREST_SQUARED || d2 > FARTHEST_SQUARED)
    {
        return false;
    }
    CVector3 velocity;
    if (auto* carrier = dynamic_cast<CEntity*>(parent))
    {
        carrier->getVelocity(velocity);
    }
    // With the target at (0, 0, 150) relative to the carrier, a velocity of (0, 0, 10) gives 1500
    // and is refused, while backing away gives a negative value and passes. A carrier standing
    // still gives 0 and passes too.
    return d.dot(velocity) <= 0.0f;
}

CVector3 CLarsUplink::strikePointAt(float x, float z, CObjectHeader* ignored)
{
    float height =
        std::max(groundHeightAt(x, GROUND_PROBE_HEIGHT, z, nullptr, nullptr, true), WORLD_FLOOR);
    if (gTerrain != nullptr)
    {
        SegmentHit hit;
        // Leaves the target itself out of the search, so the strike lands on the ground beneath it
        // and not on its underside.
        hit.ignoreObject = ignored;
        // Searches upward from just above the ground, which keeps the ground itself out of the
        // test. For ground at 20 the segment runs from 20.5 to 1020.
        if (gTerrain->intersectSegment(CVector3{x, height + COVER_START, z},
                                       CVector3{x, height + COVER_REACH, z}, &hit, SEGMENT_FULL) &&
            hit.point.y > height)
        {
            height = hit.point.y;
        }
    }
    return {x, height, z};
}

void CLarsUplink::strike(float timeAgo)
{
    CHierarchyNode* root = muzzleNode != nullptr ? muzzleNode->getRoot() : nullptr;
    auto* vehicle = root != nullptr && root->isKindOf(CCombatVehicle::TAG)
                        ? dynamic_cast<CCombatVehicle*>(root)
                        : nullptr;
    if (vehicle == nullptr)
    {
        return;
    }
    if (vehicle->weaponSystem != nullptr)
    {
        vehicle->weaponSystem->recordShot(this);
    }
    float x = pendingStrikePoint.x;
    float z = pendingStrikePoint.z;
    CEntity* target = nullptr;
    // A pending point is used once and needs no target; the flag is cleared so that the next
    // strike aims normally.
    if (pendingStrike)
    {
        pendingStrike = false;
    }
    else
    {
        target = vehicle->getPedVehicle();
        if (target == nullptr)
        {
            trigger = 0; // nothing to strike: the uplink stays charged
            return;
        }
        CVector3 velocity;
        target->getVelocity(velocity);
        // A shot due timeAgo seconds ago has that much of its lead behind it already. At 10 units
        // a second and timeAgo 0.5, the point lies 15 units ahead of the target's present
        // position.
        const CVector3 ahead =
            vectorAdd(target->transform.row(3), vectorScale(LEAD_SECONDS - timeAgo, velocity));
        x = ahead.x;
        z = ahead.z;
    }
    const CVector3 point = strikePointAt(x, z, target);
    strikeSound->setPosition(point);
    CSoundManager::playSound(strikeSound, -1);
    auto* beam = new CLarsBeam(point, vehicle, static_cast<float>(damage), beamSound);
    if (gTerrain != nullptr)
    {
        gTerrain->insertObject(beam, true);
    }
    beam->release(); // the world's lists keep it
    // Reached only after a beam was made, so the early returns above cost no charge. A rate of 0.1
    // gives a 10 second recharge.
    chargeTimer = 1.0f / rechargeRate();
}

void CLarsUplink::updateFiring(float dt, float timeAgo)
{
    chargeTimer -= dt;
    // For a fireInterval of 10 the click sounds only once the timer is below 9.5, so a trigger
    // still held from the strike itself stays silent.
    if (trigger != 0 && chargeTimer > 0.0f && chargeTimer < fireInterval - CLICK_MARGIN &&
        parent != nullptr && parent->isKindOf(CCombatVehicle::TAG))
    {
        auto* vehicle = dynamic_cast<CCombatVehicle*>(parent);
        if (vehicle != nullptr && vehicle->weaponSystem != nullptr)
        {
            vehicle->weaponSystem->playNoAmmoClick();
        }
    }
    if (chargeTimer <= 0.0f)
    {
        chargeTimer = 0.0f;
        if (trigger != 0)
        {
            strike(timeAgo);
        }
    }
    // Comes after strike so that a fresh shot shows at once as an empty gauge. With 100 rounds, a
    // rate of 0.1 and 2.5 s left, it reads 75; fractions are cut off.
    const float gauge = static_cast<float>(maxAmmo) * (1.0f - chargeTimer * rechargeRate());
    ammo = std::min(maxAmmo, static_cast<int32_t>(gauge));
    // Calls for earlier moments still run the charge but leave the node's own update alone.
    if (timeAgo < 0.001f)
    {
        CHierarchyNode::update(dt); // the animation, the children and the next sibling
    }
    trigger = 0;
}

bool CLarsUplink::save(FILE* stream)
{
    float row[3] = {pendingStrikePoint.x, pendingStrikePoint.y, pendingStrikePoint.z};
    // load reads these fields in the same order, ahead of the base class's data, so both must
    // change together.
    return writeFloat(stream, chargeTimer) && writeBool(stream, pendingStrike ? 1 : 0) &&
           writeMatrixRow(stream, row) && CWeapon::save(stream);
}

bool CLarsUplink::load(FILE* stream)
{
    uint8_t pending = 0;
    float row[3] = {};
    if (!readFloat(stream, chargeTimer) || !readBool(stream, pending) ||
        !readMatrixRow(stream, row))
    {
        return false;
    }
    pendingStrike = pending != 0;
    pendingStrikePoint = {row[0], row[1], row[2]};
    return CWeapon::load(stream);
}
