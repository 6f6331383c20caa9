#pragma once

#include "weapons/CGuidedMissile.h"

// The radar-guided missile: it follows the launching driver's radar lock while the target stays
// visible to radar, can be drawn off by chaff and magma, and explodes like a rocket.
class CRadarMissile : public CGuidedMissile
{
  public:
    static constexpr uint32_t TAG = typeTag("RDMS");
    static constexpr int32_t SAVE_CODE = 19;
    static constexpr uint32_t NEARBY_KINDS = 0x22; // magma hit effects and chaff

    // Vehicles seat no driver with a target tracker yet, so a new missile has no lock to follow.
    CRadarMissile(
        CHierarchyNode* launcher, const char* geometry, float speed, float flight, float hitDamage);

    bool isKindOf(uint32_t tag) const override;
    void update(float dt) override;
    bool load(FILE* stream) override;
    bool save(FILE* stream) override;
    void onHit(SegmentHit& hit) override;
    void expire() override;
    bool hasValidTarget() override;
};
