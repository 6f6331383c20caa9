#pragma once

#include "core/CRecord.h"
#include "weapons/CWeapon.h"

// The reinforced ram on a bumper hard point: a weapon that never shoots. It gives the car the
// bumper's shape and keeps the bumper-hit sound in the record cache while it exists.
class CStructoBumper : public CWeapon
{
  public:
    CStructoBumper(const char* tag, int32_t mount);

    // A plain hierarchy node's step: no firing cycle, so the trigger is never cleared.
    void update(float dt) override;

  private:
    CRecord m_hitSound; // one use of "structo.wav", given back with the bumper
};
