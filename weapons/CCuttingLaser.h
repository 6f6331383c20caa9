#pragma once

#include "core/CRefCounted.h"
#include "weapons/CLaserBeam.h"
#include "weapons/CLaserTrail.h"
#include "weapons/CWeapon.h"

#include <cstdint>

// The cutting laser: a continuous beam while the trigger is held and energy lasts (40 energy a
// second), recharging at the fire rate times 40 a second when released. Not on a turret it aims
// itself at the best target in a 45-degree cone within 150 units.
class CCuttingLaser : public CWeapon
{
  public:
    static constexpr uint32_t TAG = typeTag("LASR");
    static constexpr float ENERGY_PER_AMMO = 40.0f;
    static constexpr float DRAIN_PER_SECOND = 40.0f;
    static constexpr float AIM_RANGE_SQUARED = 22500.0f; // 150 units
    static constexpr int32_t TURRET_MOUNT = 2;

    CCuttingLaser(const char* tag, int32_t mount);
    ~CCuttingLaser() override;

    bool isKindOf(uint32_t tag) const override;
    bool load(FILE* stream) override;
    bool save(FILE* stream) override;
    void updateFiring(float dt, float timeAgo) override;
    // energy = count; the whole units shown stop at maxAmmo.
    void setAmmo(int32_t count) override;
    void refill() override;
    bool
    trackTarget(CObjectHeader* target, float eagerness, float accuracy, bool checkSight) override;

    float energy = 0.0f;
    float maxEnergy = 0.0f;
    CRef<CLaserBeam> beam;
    CRef<CLaserTrail> trail;
    float shotTimer = 0.0f;

  private:
    // Turns the muzzle's forward row toward the best target of the targetable list.
    void aimMuzzle();
};
