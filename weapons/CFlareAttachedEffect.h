#pragma once

#include "weapons/CAttachedEffect.h"

// The heat a burning flare gives off: an IR missile near it either turns to the flare or, passing
// close by, ends there.
class CFlareAttachedEffect : public CAttachedEffect
{
  public:
    static constexpr uint32_t TAG = typeTag("AFXF");
    static constexpr float LURE_RADIUS = 150.0f;

    // At position, or at the origin without one.
    CFlareAttachedEffect(const CVector3* position, float effectRadius);

    bool isKindOf(uint32_t tag) const override;
    void onTouched(CHierarchyNode* object) override;
};
