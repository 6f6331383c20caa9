#pragma once

#include "weapons/CProjectile.h"

class CEmitter;

// The cannon's shell: lays a smoke puff every 1.5 units of its path and explodes on a hit.
class CCannonShell : public CProjectile
{
  public:
    static constexpr const char* GEOMETRY = "a_can1.six";
    static constexpr float SMOKE_SPACING = 1.5f; // units

    CCannonShell(
        CHierarchyNode* launcher, float speed, float flight, float hitDamage, bool aimAssist);
    ~CCannonShell() override;

    void update(float dt) override;
    bool save(FILE* stream) override;
    void onHit(SegmentHit& hit) override;

    CRef<CEmitter> smoke;
};

// The smoke puff of a flying cannon shell.
void cannonSmokePuff(const CVector3& point, const CVector3& velocity, CObjectHeader* owner);
