#pragma once

#include "weapons/CWeapon.h"

class CMuzzleFlash;
class CProjectile;

// The one weapon class behind the machine guns, cannons, rocket and missile launchers, shell
// launchers, the mortar, the mine dropper and the smoke sprayer: the tag it is built with picks
// its weapon file, family and weapon type.
class CGenericGun : public CWeapon
{
  public:
    CGenericGun(const char* tag, int32_t mount);
    ~CGenericGun() override;

    // Spends one round; a negative count is set to 0 without a shot.
    void fire(float dt, float timeAgo) override;
    void fireSingle(float dt);
    // Whether firing now would hit the target, by the test of the gun's weapon type: lead time
    // for direct fire, the landing point for the mortar, a chaser on the track for the mine
    // dropper and the smoke sprayer. A passing machine gun keeps answering true for a burst.
    bool
    trackTarget(CObjectHeader* target, float eagerness, float accuracy, bool checkSight) override;

    static constexpr int32_t MUZZLE_SMOKE = 6;
    static constexpr int32_t MUZZLE_FLASH = 11;
    static constexpr int32_t MUZZLE_PUFF = 10;    // of the shell launchers
    static constexpr float CATCH_UP_STEP = 0.05f; // seconds
    static constexpr int CATCH_UP_STEPS = 20;
    static constexpr const char* MISSILE_GEOMETRY = "missile1.six";

    int32_t weaponType = 0; // 1..15 by tag, 0 for a name outside the table
    CRef<CMuzzleFlash> muzzleFlash;
    CRef<CHierarchyNode> prototype; // one unlaunched shot, kept for its loaded shape

  private:
    // A new shot of the gun's weapon type from the launcher (none for the smoke sprayer and
    // the kinds not built).
    CHierarchyNode* makeShot(CHierarchyNode* launcher) const;
    // The vehicle that carries the gun (the gun itself without one).
    CHierarchyNode* shooter();
    CMatrix43 muzzleTransform() const;
    bool lockTest();
    bool leadTimeTest(CObjectHeader* target, float eagerness, float accuracy, bool checkSight);
    bool landingTest(CObjectHeader* target);
    bool dropTest(CObjectHeader* target, bool smoke);
    void spawnMuzzleEffect(int32_t kind);
    // Hands a new shot to the world's update list and the terrain's global objects and lets it
    // catch up with the time since the shot.
    void launch(CProjectile* shot, float timeAgo);
    // The update list and the terrain's global objects take the new object's reference.
    void placeInWorld(CHierarchyNode* object);
};
