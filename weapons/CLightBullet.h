#pragma once

#include "weapons/CTracerBullet.h"

// The light machine gun's bullet: damages what it hits and may still glance off it.
class CLightBullet : public CTracerBullet
{
  public:
    CLightBullet(
        CHierarchyNode* launcher, float speed, float flight, float hitDamage, bool aimAssist);

    void onHit(SegmentHit& hit) override;
};
