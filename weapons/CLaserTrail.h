#pragma once

#include "core/CRefCounted.h"
#include "effects/CTrail.h"
#include "objects/CLightFlare.h"
#include "terrain/SegmentHit.h"

// The visible ribbon of a cutting laser's beam, from the muzzle to what the ray strikes (at most
// 100 units), with a lens flare and sparks at the point of impact. It lives in the world's lists
// while the laser tops up its life, and dies on the first update after the laser stops.
class CLaserTrail : public CTrail
{
  public:
    static constexpr int32_t POINTS = 20;
    static constexpr float POINT_SPACING = 10.0f;
    static constexpr float HALF_WIDTH = 0.025f; // a strip 0.05 wide
    static constexpr float SPARK_INTERVAL = 0.2f;
    static constexpr int32_t SPARK_EFFECT_KIND = 5;

    explicit CLaserTrail(CHierarchyNode* muzzleNode);
    ~CLaserTrail() override;

    void update(float dt) override;
    void draw(const CMatrix43& objectToWorld, CView* view) override;
    CMaterial* getMaterial() const override;
    // The laser fired for dt more: the trail lives that much longer.
    void advance(float dt) { life += dt; }
    // The laser went away: the world's lists drop the trail.
    void kill() { setAlive(false); }

    CHierarchyNode* muzzle;
    CHierarchyNode* vehicle;
    CRef<CLightFlare> flare;
    SegmentHit hit;
    float sparkTimer = 0.0f;
    float life;

  private:
    void setPoint(int32_t index, const CVector3& position, const CVector3& direction);
};

// Shared by every laser trail, counted by the live ones; null when none lives.
extern CMaterial* gLaserRibbonMaterial; // "tfx_lasr.tga"
extern CMaterial* gLaserGlowMaterial;   // "lfhlaser.tga"
extern CMaterial* gLaserGhostMaterial;  // "lffred.tga"
