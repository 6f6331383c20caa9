#pragma once

#include "weapons/CProjectile.h"

// The flight of the IR and radar missiles: a slow launch that climbs for half a second, then
// acceleration toward the launch speed while turning after the target at speed / 10 radians a
// second, pulling up over rising ground. It hits its target by proximity (the target's bounding
// sphere) and anything else by contact. The base's velocity holds the scalar speed in z.
class CGuidedMissile : public CProjectile
{
  public:
    static constexpr uint32_t TAG = typeTag("GDMS");
    static constexpr float LAUNCH_TIME = 1.0f; // seconds without steering
    static constexpr float CLIMB_TIME = 0.5f;  // of those, climbing at 1 radian a second

    CGuidedMissile(
        CHierarchyNode* launcher, const char* geometry, float speed, float flight, float hitDamage);
    ~CGuidedMissile() override;

    bool isKindOf(uint32_t tag) const override;
    void update(float dt) override;
    bool load(FILE* stream) override;
    bool save(FILE* stream) override;
    void afterStep(float dt) override;
    void onHit(SegmentHit& hit) override;
    void expire() override;
    // False here: a plain guided missile drops any target at once.
    virtual bool hasValidTarget();

    void setTarget(CHierarchyNode* object);
    CHierarchyNode* getTarget() const { return target.get(); }
    // The first target: the vehicle on which the source's driver holds a complete lock of the
    // kind (1 infra-red, 2 radar), else none.
    void takeSourceLock(int32_t kind);

    float reserved1 = 0.0f;
    float reserved2 = 0.0f;
    CVector3 trailPoint;
    float topSpeed;
    float thrust; // units per second squared
    uint8_t launchPhase = 1;
    float launchTimer = LAUNCH_TIME;

  private:
    void steer(float dt, CVector3& bearing);
    void avoidGround(const CVector3& bearing);
    void testHits();

    CRef<CHierarchyNode> target;
};
