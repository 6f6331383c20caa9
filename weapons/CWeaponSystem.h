#pragma once

#include "core/CRefCounted.h"

#include <cstdint>

class CObjectHeader;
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
    void update(float dt);
    void scaleAmmo(float factor);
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

    CWeapon* weapon(int slot) const
    {
        return slot >= 0 && slot < MAX_WEAPONS ? weapons[slot].get() : nullptr;
    }

    float emptyWeaponTime = 0.0f;
    CObjectHeader* owner;
    int32_t slotCount;
    int32_t shieldCapacity = MAX_SHIELDS;
    int32_t weaponCount = 0;
    int32_t shieldCount = 0;
    CRef<CWeapon> weapons[MAX_WEAPONS];
    int32_t kinds[MAX_WEAPONS] = {NO_KIND, NO_KIND, NO_KIND, NO_KIND, NO_KIND, NO_KIND};
    uint8_t grouping = 1;
    int32_t selectedWeapon = 0;
    int32_t shieldKinds[MAX_SHIELDS] = {-1, -1, -1, -1, -1, -1};
    float shieldTimers[MAX_SHIELDS] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};

  private:
    float ammoFraction(int slot) const;
};
