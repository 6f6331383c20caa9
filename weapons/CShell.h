#pragma once

#include "weapons/CProjectile.h"

class CSoundInstance;

// The projectile of the three launcher shells: launched skimming low over the ground, it can
// stick to the vehicle or bunker it strikes and ride on its body frame, lingering there for a
// fixed time. What a shell does when it strikes belongs to the derived shells; this base reacts
// to nothing and never removes itself.
class CShell : public CProjectile
{
  public:
    static constexpr uint32_t TAG = typeTag("KRPN");
    static constexpr const char* GEOMETRY = "mhakarpo.six";
    static constexpr float LINGER_TIME = 8.0f; // seconds a stuck shell stays

    CShell(CHierarchyNode* launcher, float speed, float flight, float hitDamage, bool aimAssist);
    ~CShell() override;

    bool isKindOf(uint32_t tag) const override;
    void update(float dt) override;
    bool load(FILE* stream) override;
    bool save(FILE* stream) override;
    void afterStep(float dt) override;
    void onHit(SegmentHit& hit) override;
    void expire() override;
    // The derived shell's reaction to striking a vehicle.
    virtual void strike(CObjectHeader* object, CVector3* hitPoint);
    // Hangs the shell from the object's body frame (the node whose name ends in "BDY"), takes it
    // out of the world's lists and turns it to point into the body. With a hit point the shell
    // sits there (pulled inside a bunker's body box, the point moved with it).
    virtual void stickTo(CObjectHeader* object, CVector3* hitPoint);

    CVector3 trailPoint;
    float reservedFloat = 0.0f; // carried by the save record only
    int32_t reservedInt = 0;
    bool stuck = false;
    bool effectRunning = false; // keeps the effect sound going while stuck
    float lingerTime = LINGER_TIME;
    CHierarchyNode* bodyFrame = nullptr;   // not counted
    CObjectHeader* struckObject = nullptr; // not counted
    CSoundInstance* hitSound = nullptr;
    CSoundInstance* effectSound = nullptr;

  protected:
    static constexpr float TRAIL_SPACING = 0.5f;   // units between two trail effects
    static constexpr float RICOCHET_LIMIT = 0.65f; // off a shield, only grazing hits glance

    // The flight trail: effects of that kind every 0.5 units from the trail point up to the
    // shell, each with (0, 1, speed); the trail point may end up to 0.5 past the shell.
    void layTrail(int32_t effectKind);
    // A local vehicle is struck; a vehicle shielded against shieldKind (0: no shield stops this
    // shell) flashes that shield and the shell glances off or dies; anything else kills it.
    void strikeOrDie(SegmentHit& hit, int32_t shieldKind);
    // Detaches a stuck shell from its body frame and clears its alive flag. The frame's child
    // list held the shell's reference: the world's update list takes it over and drops the dead
    // shell on its next pass; without a world it is released here, so whoever still uses the
    // shell holds a reference of its own.
    void leaveBodyFrame();
};
