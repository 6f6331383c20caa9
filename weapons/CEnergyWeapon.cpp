/*
 * Runs a weapon from a tank of fuel instead of single rounds. A derived weapon's step calls
 * findOwner, then drainTank to burn fuel and learn whether it fires, and finishStep last, because
 * that clears the trigger drainTank reads. fuel is the true amount, and ammo is only its
 * whole-unit copy, renewed at the end of the step.
 */
#include "weapons/CEnergyWeapon.h"

#include "core/ArchiveStream.h"
#include "core/CRandom.h"
#include "vehicles/CCombatVehicle.h"
#include "weapons/CWeaponSystem.h"

#include <algorithm>
#include <cstdio>

namespace
{
constexpr float DROP_BEHIND = 20.0f;
constexpr float DROP_REACH_SQUARED = 6400.0f; // 80 units
} // namespace

CEnergyWeapon::CEnergyWeapon(const char* tag, int32_t mount, const char* file) : CWeapon(tag, mount)
{
    mountKind = mount;
    std::snprintf(fileName, sizeof(fileName), "%s", file);
    loadFile();
    // Needs the value loadFile has just read. A Max_Ammo of 10 becomes 400 units, which at 40 a
    // second is 10 seconds of fire.
    maxAmmo = static_cast<int32_t>(static_cast<float>(maxAmmo) * UNITS_PER_AMMO);
    fuelCapacity = static_cast<float>(maxAmmo);
    fuel = fuelCapacity;
    ammo = maxAmmo;
    fireInterval = 0.1f;
}

bool CEnergyWeapon::save(FILE* stream)
{
    return writeFloat(stream, fuel) && writeFloat(stream, fuelCapacity) && CWeapon::save(stream);
}

bool CEnergyWeapon::load(FILE* stream)
{
    return readFloat(stream, fuel) && readFloat(stream, fuelCapacity) && CWeapon::load(stream);
}

void CEnergyWeapon::setAmmo(int32_t count)
{
    fuel = static_cast<float>(count);
    ammo = std::min(count, maxAmmo);
}

void CEnergyWeapon::refill()
{
    ammo = maxAmmo;
    fuel = fuelCapacity;
}

float CEnergyWeapon::getAmmoFraction() const
{
    return fuelCapacity > 0.0f ? fuel / fuelCapacity : -1.0f;
}

float CEnergyWeapon::getReloadFraction() const { return fuel <= 0.0f ? 1.0f : 0.0f; }

void CEnergyWeapon::findOwner(CHierarchyNode* node, float dt)
{
    // The first vehicle found stays the owner; later calls only run the timer.
    if (owner == nullptr && node != nullptr)
    {
        CHierarchyNode* root = node->getRoot();
        if (root->isKindOf(CCombatVehicle::TAG))
        {
            owner = root;
        }
    }
    if (trackTimer > 0.0f)
    {
        trackTimer -= dt;
    }
}

bool CEnergyWeapon::drainTank(float dt)
{
    if (trigger == 0)
    {
        shotTimer = 0.0f;
        return false;
    }
    CWeaponSystem* rack = ownerWeaponSystem();
    if (fuel > 0.0f)
    {
        playFiringSound();
    }
    else if (rack != nullptr)
    {
        rack->playNoAmmoClick();
    }
    fuel -= dt * UNITS_PER_SECOND;
    if (fuel <= 0.0f)
    {
        fuel = 0.0f;
        shotTimer = 0.0f;
        return false;
    }
    shotTimer += dt;
    // The timer restarts from zero and drops the excess: with steps of 0.04 s it passes 0.1 at
    // 0.12, so a shot is recorded every 0.12 s.
    if (owner != nullptr && shotTimer > fireInterval)
    {
        if (rack != nullptr)
        {
            rack->recordShot(this);
        }
        shotTimer = 0.0f;
    }
    return true;
}

void CEnergyWeapon::finishStep(float dt, float timeAgo)
{
    if (timeAgo < 0.001f)
    {
        CHierarchyNode::update(dt); // the animation, the children and the next sibling
    }
    // The fraction is cut off, so 0.5 units show as 0 although the weapon can still fire. The
    // trigger has to be set again for the next step.
    ammo = std::min(static_cast<int32_t>(fuel), maxAmmo);
    trigger = 0;
}

bool CEnergyWeapon::isInDropReach(const CVector3& position,
                                  const CVector3& forward,
                                  const CVector3& targetPosition,
                                  CVector3& offset,
                                  float& distanceSquared)
{
    const CVector3 behind =
        vectorSubtract(targetPosition, vectorSubtract(position, vectorScale(DROP_BEHIND, forward)));
    if (behind.dot(behind) > DROP_REACH_SQUARED)
    {
        return false;
    }
    offset = vectorSubtract(position, targetPosition);
    distanceSquared = offset.dot(offset);
    // A draw of 16500 gives a limit of 3200, about 57 units, so a near target passes more often
    // than a far one. Both outputs are already written when this test refuses.
    if (distanceSquared > DROP_REACH_SQUARED ||
        distanceSquared > static_cast<float>(random15()) * DROP_REACH_SQUARED / 33000.0f)
    {
        return false;
    }
    return true;
}
