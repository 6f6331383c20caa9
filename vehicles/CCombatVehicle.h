#pragma once

#include "objects/CActor.h"
#include "vehicles/CEngineModel.h"
#include "vehicles/CVehicleDamage.h"

#include <cstdint>
#include <string>

class CSoundInstance;

constexpr size_t DRIVER_FILE_SIZE = 16; // 15 characters and the terminator

// The armed vehicle that cars and bunkers share: pedals and steering, a driver named by the
// mission, a damage model and an engine. Never built on its own.
class CCombatVehicle : public CActor
{
  public:
    static constexpr uint32_t TAG = typeTag("VHCL");
    static constexpr uint32_t DRIVERLESS = 0x400000; // state flag: nobody sits inside

    CCombatVehicle(const char* objectName, const CRecordCursor* cursor, uint32_t flag);
    ~CCombatVehicle() override;

    bool isKindOf(uint32_t tag) const override;
    void setDriverLabel(const char* text) override;
    const char* getDriverLabel() override;
    virtual const char* getDisplayName();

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

    float steering = 0.0f; // -1..1
    char driverFile[DRIVER_FILE_SIZE] = {};
    std::string driverId; // the driver's mission label
    CVector3 doorOffset{2.0f, 0.3f, 0.0f};
    float throttle = 0.0f; // 0..1
    float brake = 0.0f;    // 0..1
    uint8_t braking = 0;
    uint8_t weaponsLocked = 0;
    int32_t targetMask = 0; // 4: never targetable; 8: never visible
    CEngineModel engine;
    CVehicleDamage damage;
    CSoundInstance* deathSound = nullptr;
    CSoundInstance* brakeSound = nullptr;
    uint8_t boardable = 1;

  protected:
    void writeDriverLines(FILE* file) const override;
};
