#pragma once

#include "weapons/CAttachedEffect.h"

// The marker a paint drop carries: a vehicle inside it gets paint on its windshield, and the
// viewed vehicle's windshield texture is stamped with a blot.
class CPaintSplatEffect : public CAttachedEffect
{
  public:
    static constexpr uint32_t TAG = typeTag("AFXP");
    static constexpr float DROP_RADIUS = 0.5f;
    static constexpr float SPLAT_SECONDS = 8.0f;
    static constexpr int32_t FRESH_SPLAT_ALPHA = 512;
    static constexpr int STAMP_RANGE = 48; // the blot's corner lies in 0..47 on both axes
    static constexpr int STAMP_COPY_MODE = 6;

    // At position, or at the origin without one.
    CPaintSplatEffect(const CVector3* position, float effectRadius);

    bool isKindOf(uint32_t tag) const override;
    // Every announcement splats again: the marker stays while its drop lives.
    void onTouched(CHierarchyNode* object) override;
};
