#pragma once

#include "weapons/CWeapon.h"

// The LARS uplink: a turret weapon that calls a beam down from above onto where its driver's
// target will be two seconds later (lifted onto any cover over that point), then recharges for
// 1/Fire_Rate seconds. It never runs out: its ammunition is the charge gauge.
class CLarsUplink : public CWeapon
{
  public:
    static constexpr uint32_t TAG = typeTag("LARS");
    static constexpr float LEAD_SECONDS = 2.0f; // where the target will be
    static constexpr float CLICK_MARGIN = 0.5f; // no click in the first half second of a recharge
    static constexpr float NEAREST_SQUARED = 10000.0f;  // 100 units
    static constexpr float FARTHEST_SQUARED = 40000.0f; // 200 units

    CLarsUplink(const char* tag, int32_t mount);
    ~CLarsUplink() override;

    bool isKindOf(uint32_t tag) const override;
    bool load(FILE* stream) override;
    bool save(FILE* stream) override;
    void updateFiring(float dt, float timeAgo) override;
    // The charge timer follows the count held before the call; the shown count stops at maxAmmo.
    void setAmmo(int32_t count) override;
    // 1 just after a strike, 0 when charged.
    float getReloadFraction() const override;
    void refill() override;
    // Charged, the target 100 to 200 units away, and the carrier not driving toward it.
    bool
    trackTarget(CObjectHeader* target, float eagerness, float accuracy, bool checkSight) override;

    // Where a strike at (x, z) lands: the ground, lifted onto the first thing above it.
    static CVector3 strikePointAt(float x, float z, CObjectHeader* ignored);

    bool pendingStrike = false;
    CVector3 pendingStrikePoint;           // x and z are used
    float chargeTimer = 0.0f;              // seconds until the next strike; 0 when charged
    CSoundInstance* strikeSound = nullptr; // owned
    CSoundInstance* beamSound = nullptr;   // owned; each beam holds a reference too

  private:
    // Fire_Rate as the recharge rate; a file without one recharges in a second.
    float rechargeRate() const { return fireRate > 0.0f ? fireRate : 1.0f; }
    void strike(float timeAgo);
};
