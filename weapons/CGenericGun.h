#pragma once

#include "weapons/CWeapon.h"

// The one weapon class behind the machine guns, cannons, rocket and missile launchers, shell
// launchers, the mortar, the mine dropper and the smoke sprayer: the tag it is built with picks
// its weapon file, family and weapon type.
class CGenericGun : public CWeapon
{
  public:
    CGenericGun(const char* tag, int32_t mount);

    // Spends one round; a negative count is set to 0 without a shot.
    void fire(float dt, float timeAgo) override;
    void fireSingle(float dt);

    int32_t weaponType = 0; // 1..15 by tag, 0 for a name outside the table
};
