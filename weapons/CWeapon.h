#pragma once

#include "core/CHierarchyNode.h"
#include "core/CRefCounted.h"

#include <cstdint>

class CMeshFile;
class CSoundInstance;
class CWeaponSystem;
struct WeaponFileValue;

// A weapon a vehicle carries: a hierarchy node under a hard point, shaped by one frame of its
// geometry file, with its numbers from a weapon file (".wdf") and a firing cycle run each frame.
// Derived classes name the file, emit the shot (fire) and use up their ammunition (setAmmo).
class CWeapon : public CHierarchyNode
{
  public:
    static constexpr uint32_t TAG = typeTag("WEAP");
    static constexpr size_t FILE_NAME_SIZE = 48;
    static constexpr size_t WEAPON_NAME_SIZE = 32;

    // The defaults; the weapon file is read by the derived constructor through loadFile.
    CWeapon(const char* weaponTag, int32_t mount);
    ~CWeapon() override;

    bool isKindOf(uint32_t tag) const override;
    // Reads the weapon file named by fileName; false (after a message box) when it is missing.
    bool loadFile() override;
    void update(float dt) override;
    bool load(FILE* stream) override;
    bool save(FILE* stream) override;
    bool drawAt(const CMatrix43& matrix, CView* view) override;

    // The firing cycle; timeAgo is the age of a replayed shot (0 for this frame's own).
    virtual void updateFiring(float dt, float timeAgo);
    virtual void fire(float dt, float timeAgo);
    virtual void preFire();
    virtual void setAmmo(int32_t count);
    virtual float getAmmoFraction() const;
    virtual float getReloadFraction() const;
    virtual void refill();
    virtual void setTrigger(bool pressed);
    virtual bool isTriggered() const;
    virtual bool
    trackTarget(CObjectHeader* target, float eagerness, float accuracy, bool checkSight);
    // The carrying vehicle died: drops whatever the weapon holds that holds the vehicle, so the
    // two do not keep each other alive.
    virtual void ownerDied() {}

    // Throws the weapon's shape as a flying piece away from the owner's position and hides the
    // weapon; a weapon without a shape is only hidden.
    void detachAsDebris(const CVector3& ownerPosition);

    // (d - b) . (a - c) / |d - b|², or 1e7 when d and b nearly coincide.
    static float
    relativeProjection(const CVector3& a, const CVector3& b, const CVector3& c, const CVector3& d);
    // The frame of a weapon's geometry that a hard point of that mount kind uses ("none" for an
    // unknown kind).
    static const char* hardPointName(int32_t mount);

    float fireInterval = 1.0f;
    float bulletVelocity = 0.0f;
    float flightTime = 0.0f;
    int32_t maxAmmo = 0;
    int32_t ammo = 0;
    float fireRate = 0.0f;
    float maxRange = 4095.0f;
    char fileName[FILE_NAME_SIZE] = {};
    char weaponName[WEAPON_NAME_SIZE] = {};
    char cockpitName[WEAPON_NAME_SIZE] = {};
    float reserved = 0.0f; // kept only for the save record
    float coolDown = 0.0f;
    int32_t lockKind = 0;
    float trackTimer = 0.0f;
    int32_t damage = 0;                    // Damages of the weapon file, for the projectiles
    CSoundInstance* firingSound = nullptr; // owned; made by the derived constructor
    CHierarchyNode* muzzleNode = nullptr;  // in the weapon's own subtree, name ending "_PF"
    CObjectHeader* owner = nullptr;        // the carrying vehicle, found by the firing cycle
    int32_t trigger = 0;
    int32_t mountKind = 0;
    int32_t groupId = -1;
    CRef<CMeshFile> geometry;
    CMatrix43 lastDrawMatrix;

  protected:
    // The carrying vehicle's rack, null without an owner.
    CWeaponSystem* ownerWeaponSystem() const;
    // At priority 4 for the viewed vehicle's weapons, 6 for the others.
    void playFiringSound();

  private:
    // One value of the weapon file, as reading it in file order would set it.
    void applyValue(const WeaponFileValue& value, CRef<CMeshFile>& mesh);
};
