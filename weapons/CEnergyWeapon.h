#pragma once

#include "weapons/CWeapon.h"

#include <cstdint>

// A weapon that fires from a tank for as long as the trigger is held: 40 units for each
// Max_Ammo of its weapon file, 40 burnt a second, the weapon system told of a shot every
// fireInterval of firing, the whole units left shown as its ammunition. The tank never fills by
// itself.
class CEnergyWeapon : public CWeapon
{
  public:
    static constexpr float UNITS_PER_AMMO = 40.0f;
    static constexpr float UNITS_PER_SECOND = 40.0f;

    bool load(FILE* stream) override;
    bool save(FILE* stream) override;
    // fuel = count; the whole units shown stop at maxAmmo.
    void setAmmo(int32_t count) override;
    void refill() override;
    // The share of the tank left; -1 for a weapon with no tank.
    float getAmmoFraction() const override;
    // 1 once the tank is empty, else 0.
    float getReloadFraction() const override;

    float fuel = 0.0f;
    float fuelCapacity = 0.0f;
    float shotTimer = 0.0f; // seconds of firing since the weapon system was last told

  protected:
    // Reads the weapon file named `file` and fills the tank.
    CEnergyWeapon(const char* tag, int32_t mount, const char* file);

    // The owner becomes the root of the node when that is a vehicle; a running track timer
    // counts down.
    void findOwner(CHierarchyNode* node, float dt);
    // One step of the trigger on the tank: the firing sound, or the click of an empty tank;
    // true while the weapon fires in this step.
    bool drainTank(float dt);
    // The end of a step: the children and the next sibling (not for a replayed shot), the
    // ammunition shown, the trigger released.
    void finishStep(float dt, float timeAgo);
    // Whether a target is worth laying for from a dropper at position facing forward: within
    // 80 units of the point 20 units behind it, and nearer than a random share of 80 units.
    // offset is the dropper's position less the target's; distanceSquared its length squared.
    static bool isInDropReach(const CVector3& position,
                              const CVector3& forward,
                              const CVector3& targetPosition,
                              CVector3& offset,
                              float& distanceSquared);
};
