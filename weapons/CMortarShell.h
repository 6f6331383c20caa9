#pragma once

#include "weapons/CProjectile.h"

// The mortar's shell: lobbed at a quarter of the weapon's speed, falling under gravity with a
// smoke trail, exploding where it hits or where its flight time ends.
class CMortarShell : public CProjectile
{
  public:
    static constexpr const char* GEOMETRY = "mmortar1.six";
    static constexpr int32_t SAVE_CODE = 24;

    CMortarShell(CHierarchyNode* launcher, float speed, float flight, float hitDamage);

    bool load(FILE* stream) override;
    bool save(FILE* stream) override;
    void afterStep(float dt) override;
    void onHit(SegmentHit& hit) override;
    void expire() override;

    CVector3 trailPoint; // smoke puffs are laid up to here, one a unit
};
