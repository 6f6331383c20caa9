#pragma once

#include "weapons/CWeapon.h"

#include <cstdint>

// The rear paint sprayer: while the trigger is held and the tank holds paint it throws twenty
// paint drops a second behind the car, each a short-lived effect whose marker splats the
// windshield of a vehicle that drives into it.
class CPaintSprayer : public CWeapon
{
  public:
    static constexpr float UNITS_PER_AMMO = 40.0f; // tank units per Max_Ammo of the weapon file
    static constexpr float UNITS_PER_SECOND = 40.0f;
    static constexpr float DROP_INTERVAL = 0.05f; // seconds
    static constexpr float DROP_SPEED = 8.0f;
    static constexpr int32_t DROP_EFFECT_KIND = 27;

    CPaintSprayer(const char* tag, int32_t mount);

    bool load(FILE* stream) override;
    bool save(FILE* stream) override;
    void updateFiring(float dt, float timeAgo) override;
    // paint = count; the whole units shown stop at the tank's size.
    void setAmmo(int32_t count) override;
    void refill() override;
    bool
    trackTarget(CObjectHeader* target, float eagerness, float accuracy, bool checkSight) override;

    float fuel = 0.0f;
    float fuelCapacity = 0.0f;
    float dropTimer = 0.0f;
    uint8_t spraying = 0;

  private:
    // The node the drops leave from: the muzzle frame when the shape has one, else the weapon.
    CHierarchyNode* mountNode();
};
