#pragma once

#include "weapons/CProjectile.h"

class CSoundInstance;

// The heavy machine gun's bullet: damages what it hits and dies, spraying sparks off surfaces
// it meets at anything but a head-on angle.
class CHeavyBullet : public CProjectile
{
  public:
    CHeavyBullet(
        CHierarchyNode* launcher, float speed, float flight, float hitDamage, bool aimAssist);
    ~CHeavyBullet() override;

    void draw(const CMatrix43& placement, CView* view) override;
    bool save(FILE* stream) override;
    void onHit(SegmentHit& hit) override;
    // Sparks mirrored off the surface instead of a bounce; the bullet's motion is unchanged.
    bool ricochet(SegmentHit& hit, float limit) override;

    CSoundInstance* ricochetSound = nullptr; // owned
};
