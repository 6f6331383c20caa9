#pragma once

#include "core/CHierarchyNode.h"

// An effect left in the world that reacts when another object comes near it.
class CAttachedEffect : public CHierarchyNode
{
  public:
    static constexpr uint32_t TAG = typeTag("AFXX");
    static constexpr uint32_t KIND_PAINT = 8;
    static constexpr uint32_t KIND_FLAME = 16;

    CAttachedEffect(uint32_t effectKind, float effectRadius);

    bool isKindOf(uint32_t tag) const override;
    // Told by the proximity list that object came within the effect's radius.
    virtual void onNearby(CHierarchyNode* object);

    // True when point lies within the radius (plus extraRadius when that is not 0).
    bool isInRange(const CVector3& point, float extraRadius) const;

    uint32_t kind; // one bit per effect kind
    float radius;
};
