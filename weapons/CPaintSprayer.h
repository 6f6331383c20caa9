#pragma once

#include "weapons/CEnergyWeapon.h"

#include <cstdint>

// The rear paint sprayer: while the trigger is held and the tank holds paint it throws twenty
// paint drops a second behind the car, each a short-lived effect whose marker splats the
// windshield of a vehicle that drives into it.
class CPaintSprayer : public CEnergyWeapon
{
  public:
    static constexpr float DROP_INTERVAL = 0.05f; // seconds
    static constexpr float DROP_SPEED = 8.0f;
    static constexpr int32_t DROP_EFFECT_KIND = 27;

    CPaintSprayer(const char* tag, int32_t mount);

    // The drop timer and the spraying flag; the tank is not kept.
    bool load(FILE* stream) override;
    bool save(FILE* stream) override;
    void updateFiring(float dt, float timeAgo) override;
    // The gauge and the empty mark follow the whole units shown, as for any weapon.
    float getAmmoFraction() const override { return CWeapon::getAmmoFraction(); }
    float getReloadFraction() const override { return CWeapon::getReloadFraction(); }
    bool
    trackTarget(CObjectHeader* target, float eagerness, float accuracy, bool checkSight) override;

    float dropTimer = 0.0f;
    uint8_t spraying = 0;

  private:
    // The node the drops leave from: the muzzle frame when the shape has one, else the weapon.
    CHierarchyNode* mountNode();
};
