#pragma once

#include "core/CRefCounted.h"
#include "effects/CFlameStream.h"
#include "weapons/CEnergyWeapon.h"

// The flame thrower: a continuous, bending jet of fire (its flame stream, made on the first
// step and kept in the world's draw list) for as long as the trigger is held and the tank
// lasts. The tank holds Max_Ammo seconds of fire and never refills by itself.
class CFlameThrower : public CEnergyWeapon
{
  public:
    static constexpr float BURST_SECONDS = 0.9f;
    static constexpr float REACH_SQUARED = 25.0f; // a target within 5 units of the nozzle

    CFlameThrower(const char* tag, int32_t mount);
    ~CFlameThrower() override;

    void updateFiring(float dt, float timeAgo) override;
    // Starts a 0.9 s burst when the target comes within 5 units of the moving nozzle within the
    // next second; answers true during a burst.
    bool
    trackTarget(CObjectHeader* target, float eagerness, float accuracy, bool checkSight) override;

    CRef<CFlameStream> stream;
    CVector3 previousNozzle; // the stream's nozzle point before its last update
};
