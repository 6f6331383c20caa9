#pragma once

#include "weapons/CTracerBullet.h"

// The heavy machine gun's bullet: damages what it hits and dies, spraying sparks off surfaces
// it meets at anything but a head-on angle.
class CHeavyBullet : public CTracerBullet
{
  public:
    CHeavyBullet(
        CHierarchyNode* launcher, float speed, float flight, float hitDamage, bool aimAssist);

    void onHit(SegmentHit& hit) override;
    // Sparks mirrored off the surface instead of a bounce; the bullet's motion is unchanged.
    bool ricochet(SegmentHit& hit, float limit) override;
};
