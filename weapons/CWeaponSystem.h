#pragma once

#include "core/CRefCounted.h"
#include "weapons/CShotRecord.h"
#include "weapons/CSpecial.h"

#include <cstdint>
#include <cstdio>
#include <vector>

class CCombatVehicle;
class CObjectHeader;
class CSoundInstance;
class CWeapon;

// The rack of a combat vehicle's weapons: up to six slots ordered by weapon family, the selected
// weapon and the grouping switch that fires a family together, and up to six shields with their
// flash timers. The vehicle presses triggers and cycles selections through it.
class CWeaponSystem
{
  public:
    static constexpr int MAX_WEAPONS = 6;
    static constexpr int MAX_SHIELDS = 6;
    static constexpr int32_t NO_KIND = 27; // weapon-kind index of no weapon or an unknown one
    static constexpr float SHIELD_FLASH_TIME = 2.5f;
    static constexpr float EMPTY_SWITCH_TIME = 0.8f;
    static constexpr uint32_t LASER_TAG = 0x4c415352; // 'LASR': cutting lasers keep their ammo

    CWeaponSystem(int32_t slots, CObjectHeader* vehicle);
    ~CWeaponSystem();
    CWeaponSystem(const CWeaponSystem&) = delete;
    CWeaponSystem& operator=(const CWeaponSystem&) = delete;

    // Places the weapon after the last one of its family (else after the last weapon) and takes
    // a reference; a seventh weapon is not kept.
    void addWeapon(CWeapon* weapon);
    // Index of the first word of the weapon's cockpit name that is a weapon-kind tag; 27 when
    // none is or there is no weapon.
    static int32_t weaponKindIndex(const CWeapon* weapon);

    bool isInSelectedGroup(int slot) const;
    bool isSelectedGroupEmpty() const;
    // The next slot outside the selected group with ammunition, else (allowEmpty) the first
    // empty one; keeps the selection when there is none.
    void selectNextWeapon(bool silent, bool allowEmpty);
    // Slot -1 is every weapon of the selected group.
    void setTrigger(bool pressed, int slot);
    // The same over the five specials: the next fitted one with charges, else (allowEmpty) the
    // first fitted empty one.
    void selectNextSpecial(bool silent, bool allowEmpty);
    // After a loadout: the first special with charges, counting from special 0, is selected
    // (else the first fitted one, else the last) and the empty-selection timers are cleared.
    void resetSpecialSelection();
    bool fireSpecial(int index);
    // The n-th fitted special, counting from 0.
    bool fireNthSpecial(int n);
    // grouping, the selections, the weapon count, each weapon's record, each special's charges.
    // Loading keeps the rack the vehicle rebuilt: the stored records go to its first weapons, and
    // more records than weapons refuse the load.
    bool serialize(FILE* stream, bool saving, bool text);
    void update(float dt);
    void scaleAmmo(float factor);
    // The vehicle died: every weapon flies off as debris, away from the vehicle, and lets go of
    // what holds the vehicle.
    void placeWeaponsAtOwner();
    bool canAimSelectedWeapon() const;
    void setWeaponsHidden(bool hidden);

    void addShield(int32_t kindBits);
    // Flashes the first shield of exactly those kind bits; false when there is none.
    bool absorbHit(int32_t kindBits);
    void flashShield(int index);
    float getShieldFraction(int index) const;
    int32_t getShieldKind(int index) const;
    uint32_t getShieldColour(int index) const;
    bool areShieldsIdle() const;

    // The clock time the weapon system reads: the game clock's, in seconds.
    static double clockTime();
    // Notes a shot of one of the rack's weapons for the network record; only while a networked
    // game runs and only on the machine that drives the vehicle.
    void recordShot(const CWeapon* shot);
    // A full record (specials and the ammunition of weapons under 255 rounds) or an update (the
    // shots of the last moments, merged into bursts, and a periodic ammunition refresh).
    // receiverLatency, when given, narrows the resend window. The bytes written; -1 when the
    // budget is under 2 bytes.
    int packNetState(uint8_t* buffer, int budget, bool full, const float* receiverLatency);
    // Applies a record on the replica and replays its shots up to packetTime (the sender's
    // clock time at packing). The bytes consumed; -1 for a malformed record.
    int unpackNetState(const uint8_t* buffer, int size, double packetTime);
    void playEmptyClick() const;
    void playNoAmmoClick() const;

    CWeapon* weapon(int slot) const
    {
        return slot >= 0 && slot < MAX_WEAPONS ? weapons[slot].get() : nullptr;
    }

    float emptyWeaponTime = 0.0f;
    float emptySpecialTime = 0.0f;
    CObjectHeader* owner;
    int32_t slotCount;
    int32_t shieldCapacity = MAX_SHIELDS;
    int32_t weaponCount = 0;
    int32_t shieldCount = 0;
    CRef<CWeapon> weapons[MAX_WEAPONS];
    int32_t kinds[MAX_WEAPONS] = {NO_KIND, NO_KIND, NO_KIND, NO_KIND, NO_KIND, NO_KIND};
    CRef<CSpecial> specials[CSpecial::KIND_COUNT];
    uint8_t grouping = 1;
    int32_t selectedWeapon = 0;
    int32_t selectedSpecial = 0;
    int32_t shieldKinds[MAX_SHIELDS] = {-1, -1, -1, -1, -1, -1};
    float shieldTimers[MAX_SHIELDS] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
    CSoundInstance* shieldSound = nullptr; // "shield.wav", owned; made only with a sound manager

    std::vector<CShotRecord> shotRecords; // oldest first; only kept during a networked game
    double lastUnpackTime;
    double lastRefreshTime = 0.0;
    double lastSpecialTime = 0.0;

  private:
    // A shot entry's burst while a record is replayed, in clock seconds.
    struct Burst
    {
        bool active = false;
        double start = 0.0;
        double end = 0.0;
    };

    bool loadWeapons(FILE* stream, int32_t count);
    // The vehicle that carries the rack, null when it is no combat vehicle.
    CCombatVehicle* combatOwner() const;
    // Bytes of the owner's pose a shot entry carries; 0 without a combat vehicle.
    int32_t ownerExtraStateSize() const;
    bool isLocal() const;
    bool isNetworkRecording() const;
    bool playsClicks() const;
    bool mayReplay() const;
    // Steps the replica and its weapons from replayTime toward until, at most 0.05 s a step.
    // A complete lock is set on the driver's tracker before a locking weapon's trigger.
    void catchUp(double& replayTime, double until, double now, float& step, bool locked);
    int packUpdate(uint8_t* buffer, int budget, double window);
    float ammoFraction(int slot) const;
    float specialFraction(int index) const;

    Burst bursts[MAX_WEAPONS];
};
