#pragma once

#include "weapons/CAttachedEffect.h"

// The heat a burning flare gives off: an IR missile near it either turns to the flare or, passing
// close by, ends there.
class CFlareAttachedEffect : public CAttachedEffect
{
  public:
    static constexpr uint32_t TAG = typeTag("AFXF");
    static constexpr float LURE_RADIUS = 150.0f;
    static constexpr float BURST_DISTANCE_SQUARED = 64.0f; // a missile this near the flare ends
    static constexpr float LURE_COSINE = -0.3f; // the widest angle off the line to the flare

    // At position, or at the origin without one.
    CFlareAttachedEffect(const CVector3* position, float effectRadius);

    bool isKindOf(uint32_t tag) const override;
    void onNearby(CHierarchyNode* object) override;
};
