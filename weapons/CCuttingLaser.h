#pragma once

#include "core/CRefCounted.h"
#include "weapons/CEnergyWeapon.h"
#include "weapons/CLaserBeam.h"
#include "weapons/CLaserTrail.h"

#include <cstdint>

// The cutting laser: a continuous beam while the trigger is held and its tank of energy lasts,
// recharging at the fire rate times 40 a second when released. Not on a turret it aims
// itself at the best target in a 45-degree cone within 150 units.
class CCuttingLaser : public CEnergyWeapon
{
  public:
    static constexpr uint32_t TAG = typeTag("LASR");
    static constexpr float AIM_RANGE_SQUARED = 22500.0f; // 150 units
    static constexpr int32_t TURRET_MOUNT = 2;

    CCuttingLaser(const char* tag, int32_t mount);
    ~CCuttingLaser() override;

    bool isKindOf(uint32_t tag) const override;
    void updateFiring(float dt, float timeAgo) override;
    // The gauge and the empty mark follow the whole units shown, as for any weapon.
    float getAmmoFraction() const override { return CWeapon::getAmmoFraction(); }
    float getReloadFraction() const override { return CWeapon::getReloadFraction(); }
    bool
    trackTarget(CObjectHeader* target, float eagerness, float accuracy, bool checkSight) override;

    CRef<CLaserBeam> beam;
    CRef<CLaserTrail> trail;

  private:
    // Turns the muzzle's forward row toward the best target of the targetable list.
    void aimMuzzle();
};
