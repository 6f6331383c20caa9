#pragma once

#include "weapons/CAttachedEffect.h"
#include "weapons/CShell.h"

// The marker a stuck magma shell carries on its vehicle: a guided missile inside it turns to
// it, and one that reaches it explodes there.
class CMagmaHitEffect : public CAttachedEffect
{
  public:
    static constexpr uint32_t TAG = typeTag("AFXM");
    static constexpr uint32_t KIND_MAGMA = 2;
    static constexpr float LURE_RADIUS = 300.0f;

    // At position, or at the origin without one.
    CMagmaHitEffect(const CVector3* position, float effectRadius);

    bool isKindOf(uint32_t tag) const override;
    void onTouched(CHierarchyNode* source) override;
};

// The shot of the magma launcher. It does no damage: stuck to a vehicle it spews molten blobs
// every 0.3 s for the shell's linger time and marks the vehicle for guided missiles. Hitting
// anything but a local vehicle it just vanishes.
class CMagmaShell : public CShell
{
  public:
    static constexpr uint32_t TAG = typeTag("MKPN");
    static constexpr int32_t SAVE_CODE = 22;
    static constexpr int32_t TRAIL_EFFECT = 38;
    static constexpr float BLOB_INTERVAL = 0.3f; // seconds of age between two blobs

    CMagmaShell(
        CHierarchyNode* launcher, float speed, float flight, float hitDamage, bool aimAssist);
    ~CMagmaShell() override;

    bool isKindOf(uint32_t tag) const override;
    void update(float dt) override;
    bool load(FILE* stream) override;
    bool save(FILE* stream) override;
    void afterStep(float dt) override;
    void onHit(SegmentHit& hit) override;
    void expire() override;
    void strike(CObjectHeader* object, CVector3* hitPoint) override;
    // Plants the hit effect (once) where the shell is, then sticks as every shell does.
    void stickTo(CObjectHeader* object, CVector3* hitPoint) override;

    float blobTime = 0.0f;                // the age up to which blobs have come out
    CMagmaHitEffect* hitEffect = nullptr; // counted; gProximityList holds another reference

  private:
    void removeHitEffect();
};
