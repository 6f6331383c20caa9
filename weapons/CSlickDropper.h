#pragma once

#include "weapons/CEnergyWeapon.h"

class CFireTrail;
class COilSlick;

// The rear droppers: while the trigger is held and the tank lasts they lay a strip behind the
// vehicle, half a unit out along the mount's forward axis: the "Oil_Dropper" an oil slick that
// makes the cars crossing it slide, every other name (the "Fire_Dropper") a burning trail.
class CSlickDropper : public CEnergyWeapon
{
  public:
    static constexpr int32_t FIRE = 1;
    static constexpr int32_t OIL = 2;
    static constexpr float DROP_AHEAD = 0.5f;   // units along the mount's forward row
    static constexpr float DROP_SECONDS = 0.8f; // an AI decision holds the trigger this long

    CSlickDropper(const char* tag, int32_t mount);
    ~CSlickDropper() override;

    void updateFiring(float dt, float timeAgo) override;
    // Whether to drop now on a target that follows this vehicle closely along its path.
    bool
    trackTarget(CObjectHeader* target, float eagerness, float accuracy, bool checkSight) override;
    // A fire trail holds its vehicle: a burst cut short by the vehicle's death lets the strip go.
    void ownerDied() override { endStrips(); }

    int32_t dropKind;
    // The strip being laid, with one reference each; extending hands that reference on to the
    // strip that continues it.
    COilSlick* slick = nullptr;
    CFireTrail* flameTrail = nullptr;

  private:
    // The node the strip is laid from: the muzzle frame when the shape has one, else the weapon.
    CHierarchyNode* mountNode();
    void layStrip(float timeAgo);
    void endStrips();
};
