#pragma once

#include "weapons/CProjectile.h"

#include <cstdint>

class CMaterial;

// The shot of the generic gun's flame-thrower type: one spinning fire sprite that rides with the
// vehicle that fired it (its velocity is the vehicle's plus its own launch direction times its
// speed), grows along a curve, fades out over its flight time and leaves puffs of fire behind.
class CFlameParticle : public CProjectile
{
  public:
    static constexpr int32_t SAVE_KIND = 30;
    static constexpr int32_t PUFF_KIND = 5;
    static constexpr int TABLE_SIZE = 30;

    CFlameParticle(CHierarchyNode* launcher,
                   float speed,
                   float flightSeconds,
                   float hitDamage,
                   bool aimAssist);
    ~CFlameParticle() override;

    void update(float dt) override;
    void draw(const CMatrix43& objectToWorld, CView* view) override;
    // The record after its kind code, which the one who re-creates the particle reads.
    bool load(FILE* stream) override;
    bool save(FILE* stream) override;
    // A puff at the hit point; an unshielded combat vehicle takes the damage. The particle ends.
    void onHit(SegmentHit& hit) override;
    void afterStep(float dt) override;
    CMaterial* getMaterial() const;

    int32_t alpha = 255;
    float size = 1.0f; // edge length, world units
    float spinRate = 0.0f;
    float angle = 0.0f; // radians
    float angleSine = 0.0f;
    float angleCosine = 1.0f;
    uint8_t spinDirection = 1; // the angle turns up (1) or down (0)
    float puffTimer = 0.0f;    // seconds to the next puff
    float growth = 0.0f;       // how much the sprite grows over its life, 1.5 to 3.0
};

// Shared by every flame particle: the fire material ("pfx_flam.tga", counted by the particles,
// null when none lives), the counter that staggers their growth, and the two curves, filled by
// the first particle (-1 in their first entry until then).
extern CMaterial* gFlameMaterial;
extern int32_t gFlameParticleCounter;
extern float gFlameGrowCurve[CFlameParticle::TABLE_SIZE];
extern float gFlameWaveTable[CFlameParticle::TABLE_SIZE];
