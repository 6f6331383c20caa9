#pragma once

#include "objects/CActor.h"
#include "vehicles/CEngineModel.h"
#include "vehicles/CVehicleDamage.h"

#include <cstdint>
#include <memory>
#include <string>

class CEmitter;
class CSoundInstance;
class CWeaponSystem;

constexpr size_t DRIVER_FILE_SIZE = 16; // 15 characters and the terminator

// The armed vehicle that cars and bunkers share: pedals and steering, a driver named by the
// mission, a damage model and an engine. Never built on its own.
class CCombatVehicle : public CActor
{
  public:
    static constexpr uint32_t TAG = typeTag("VHCL");
    static constexpr uint32_t DRIVERLESS = 0x400000; // state flag: nobody sits inside
    static constexpr uint16_t REFRESH_EVENT = 0x3A49;
    static constexpr int REFRESH_CAPACITY = 231; // the state record of a refresh event

    CCombatVehicle(const char* objectName, const CRecordCursor* cursor, uint32_t flag);
    ~CCombatVehicle() override;

    bool isKindOf(uint32_t tag) const override;
    void setDriverLabel(const char* text) override;
    const char* getDriverLabel() override;
    bool save(FILE* stream) override;
    // Refuses a record that seats a driver or carries a weapon system: this vehicle has neither.
    bool load(FILE* stream) override;
    virtual const char* getDisplayName();
    // The combat-vehicle part of a state record: 9 bytes, 15 with stuck shells; -1 when the
    // capacity is too small. complete and passThrough belong to the records around it.
    int packNetState(uint8_t* record, int capacity, int complete, int passThrough) override;
    // Bytes read, -1 for a record shorter than its flags say.
    int unpackNetState(const uint8_t* record, int size, double time) override;
    // Percent of the armour and internal points left, 0 when the vehicle has none.
    float healthPercent() const;

    // >= 0: throttle and the brake released; < 0: no throttle, brake = -value.
    void setPedal(float value);
    float getPedal() const { return throttle - brake; }
    void setThrottle(float value) { throttle = value; }
    void setBrake(float value);
    void applyFullBrake() { setBrake(1.0f); }
    void releaseBrake();
    // The mission's driver name, cut to 15 characters; "None" is no driver.
    void setDriverFile(const char* text);
    bool hasDriverFile() const;
    // Replaces the death sound with one of that file, heard from 100 to 300 units.
    void setDeathSound(const char* soundFile);

    float steering = 0.0f; // -1..1
    char driverFile[DRIVER_FILE_SIZE] = {};
    std::string driverId; // the driver's mission label
    CVector3 doorOffset{2.0f, 0.3f, 0.0f};
    float throttle = 0.0f; // 0..1
    float brake = 0.0f;    // 0..1
    uint8_t braking = 0;
    uint8_t weaponsLocked = 0;
    int32_t targetMask = 0;                      // 4: never targetable; 8: never visible
    std::unique_ptr<CWeaponSystem> weaponSystem; // 6 slots
    CEngineModel engine;
    CVehicleDamage damage;
    CSoundInstance* deathSound = nullptr;
    CSoundInstance* brakeSound = nullptr;
    uint8_t boardable = 1;
    int32_t shells[3] = {};      // shells stuck to the vehicle: Havik, magma, chip gas
    int32_t shellTotals[3] = {}; // shells of each kind that ever struck it
    CVector3 lastShellOffset;    // where the last shell struck, from the vehicle's position
    double lastShellTime = 0.0;  // seconds of game time
    float stateInterval = 0.0f;  // seconds between a remote copy's records, 0 for no blending
    float splatFade = 0.0f;
    int32_t boardingState = 0;
    double boardingTime = -1e30; // seconds of game time
    // Throws flames on the body while the vehicle burns; off until the damage manager sets it
    // burning. Owned.
    CEmitter* bodyFireEmitter = nullptr;

  protected:
    void writeDriverLines(FILE* file) const override;
    // Sends a state record of count bytes as the refresh event of a vehicle gone to rest.
    void sendRefreshEvent(const uint8_t* record, int count) const;
};
