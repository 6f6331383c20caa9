#pragma once

#include "weapons/CGuidedMissile.h"

// The heat-seeking missile: it follows the launching driver's infra-red lock, can be drawn off by
// flares and magma, cannot follow a vehicle shielded against heat missiles, and warns the
// player it chases.
class CIRMissile : public CGuidedMissile
{
  public:
    static constexpr uint32_t TAG = typeTag("IRMS");
    static constexpr int32_t SAVE_CODE = 18;
    static constexpr uint32_t NEARBY_KINDS = 0x12; // magma hit effects and flares

    // Vehicles seat no driver with a target tracker yet, so a new missile has no lock to follow.
    CIRMissile(
        CHierarchyNode* launcher, const char* geometry, float speed, float flight, float hitDamage);

    bool isKindOf(uint32_t tag) const override;
    void update(float dt) override;
    bool save(FILE* stream) override;
    void onHit(SegmentHit& hit) override;
    void expire() override;
    bool hasValidTarget() override;
};

// The viewed player's warning that a missile is after them: the feedback channel raised to 2.
void warnIfChasingTheViewedObject(const CGuidedMissile& missile, int channel);
