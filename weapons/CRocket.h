#pragma once

#include "weapons/CProjectile.h"

class CSmokeTrail;

// The rocket launcher's unguided rocket: launched at the weapon's speed alone, skimming the
// terrain when fired low, trailing smoke, exploding on impact or at the end of its flight.
class CRocket : public CProjectile
{
  public:
    static constexpr const char* GEOMETRY = "mrlfirit.six";
    static constexpr int32_t SAVE_CODE = 17;
    static constexpr float TRAIL_INTERVAL = 0.1f; // seconds between two trail points

    CRocket(CHierarchyNode* launcher, float speed, float flight, float hitDamage, bool aimAssist);
    ~CRocket() override;

    bool save(FILE* stream) override;
    void afterStep(float dt) override;
    void onHit(SegmentHit& hit) override;
    void expire() override;

    CRef<CSmokeTrail> smokeTrail;
    float trailTimer = 0.0f;
};

// The explosion on impact that the rocket and the missiles share: the object hit takes the
// damage directly and is spared the area damage.
void explodeOnImpact(CProjectile& shot, SegmentHit& hit);
// Their explosion where they are when the flight time ends.
void explodeInTheAir(CProjectile& shot);
