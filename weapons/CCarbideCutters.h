#pragma once

#include "weapons/CWeapon.h"

class CSoundInstance;

// A pair of spinning blades on a bumper. Never fired: while the car lives they probe two short
// segments ahead of the bumper each step and cut what they meet, throwing sparks from both blades.
class CCarbideCutters : public CWeapon
{
  public:
    static constexpr int32_t SPARK_EFFECT_KIND = 39;
    static constexpr int32_t MOST_EXTRA_SPARKS = 30; // per blade and step, beside the first

    CCarbideCutters(const char* tag, int32_t mount);
    ~CCarbideCutters() override;

    // The cut of the step, then the children and the siblings: no firing cycle.
    void update(float dt) override;
    // Probes ahead of the bumper and cuts the first object met, dealing Damages per second.
    void cut(float dt);

    float side; // +1 on the left bumper, -1 elsewhere: the sideways probe and the sparks' spin
    CSoundInstance* cuttingSound = nullptr; // owned

  private:
    // The sparks of one step from a blade; the first blade bends them along its own axis, the
    // second toward the mounted side.
    void throwSparks(CHierarchyNode& blade,
                     int count,
                     const CMatrix43& carrier,
                     const CVector3& carrierVelocity,
                     bool firstBlade);
};
