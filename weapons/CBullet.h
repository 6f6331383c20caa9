#pragma once

#include "weapons/CTracerBullet.h"

// Save kind codes of the bullet family.
constexpr int32_t SAVE_LIGHT_BULLET = 14;
constexpr int32_t SAVE_HEAVY_BULLET = 15;
constexpr int32_t SAVE_CANNON_SHELL = 16;
constexpr int32_t SAVE_BULLET = 32;

// The bullet of the mounted guns and pedestrians: placed at a given transform with its muzzle
// velocity alone, it glances off at grazing angles and otherwise damages what it hits and may
// kill a vehicle's driver.
class CBullet : public CTracerBullet
{
  public:
    CBullet(const CMatrix43& launch,
            CHierarchyNode* launcher,
            float speed,
            float flight,
            float hitDamage,
            bool aimAssist);

    void onHit(SegmentHit& hit) override;

  private:
    void killDriverByChance(CObjectHeader* object);
};

// The muzzle velocity along the shot's forward axis plus a sideways jitter of -1, 0 or +1 on the
// world x axis; acceleration zeroed.
void launchWithJitter(CProjectile& shot, float speed);
// Damage to the object hit with the surface normal as the blow's direction, the hit object's
// weapon-collision sound (entities only, when withSound) and the viewed object's jolt.
void applyBulletHit(CProjectile& shot, SegmentHit& hit, bool withSound);
// Sparks where a shot struck the ground (no object hit).
void spawnGroundSparks(const SegmentHit& hit);
// Scars a car's own paint texture with "paintdmg.tga" at the texture coordinate of the hit;
// nothing for a hit on anything but a car's mesh, or on a car without a paint texture of its own.
void applyBulletPaintDamage(const SegmentHit& hit);
