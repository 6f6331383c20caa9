#pragma once

#include "weapons/CProjectile.h"

class CSoundInstance;

// The light machine gun's bullet: damages what it hits and may still glance off it.
class CLightBullet : public CProjectile
{
  public:
    CLightBullet(
        CHierarchyNode* launcher, float speed, float flight, float hitDamage, bool aimAssist);
    ~CLightBullet() override;

    void draw(const CMatrix43& placement, CView* view) override;
    bool save(FILE* stream) override;
    void onHit(SegmentHit& hit) override;

    CSoundInstance* ricochetSound = nullptr; // owned
};
