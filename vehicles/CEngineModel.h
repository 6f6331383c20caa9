#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class CCombatVehicle;
class CRecordCursor;
class CSoundInstance;

// The engine, automatic gearbox and engine sounds that every combat vehicle carries. Each car
// physics step hands it the throttle and the driven wheels' speed; it picks a gear, moves the
// engine speed towards what that gear and wheel speed call for, and gives the drive torque the
// back wheels use. It also knows whether the engine runs, starts and stops it against the engine
// component's state, runs the nitrous boost and switches the siren. Engine speeds are in
// revolutions per minute; gear 0 is reverse, 1 neutral, 2 to 5 the four forward gears.
class CEngineModel
{
  public:
    static constexpr float IDLE_SPEED = 1050.0f;
    static constexpr float WATTS_PER_HORSEPOWER = 746.0f;
    static constexpr int32_t REVERSE = 0;
    static constexpr int32_t NEUTRAL = 1;
    static constexpr int32_t TOP_GEAR = 5;
    static constexpr int32_t GEAR_COUNT = 6;
    static constexpr size_t SOUND_NAME_SIZE = 32;
    // Entity state flags the gearbox reads: wheels sliding, car in the air.
    static constexpr uint32_t SLIDING = 0x2;
    static constexpr uint32_t AIRBORNE = 0x4;

    CEngineModel();
    CEngineModel(const CEngineModel&) = delete;
    CEngineModel& operator=(const CEngineModel&) = delete;
    virtual ~CEngineModel(); // releases the sound instances

    // The grade flag of the car's call is not used.
    void setOwner(CCombatVehicle* vehicle, bool /*lowGrade*/) { owner = vehicle; }
    void setPower(float horsepower);
    // The overall ratio of each gear: its base ratio times r.
    void setFinalDrive(float r);

    // The car's step: throttle 0..1, driveSpeed the driven wheels' revolutions per minute,
    // stateFlags the vehicle's entity state flags, mode its transmission mode (3 normally; 0 and
    // 2 hold the gearbox in neutral), componentState the "ENGINE__" component state or -1.
    void update(float dt,
                float throttle,
                float driveSpeed,
                uint32_t stateFlags,
                bool reverse,
                int32_t mode,
                int32_t componentState);
    // The bunker's step: the engine speed follows the throttle, which the engine component's
    // state caps.
    void updateFixed(float dt, float& throttle, int32_t componentState);
    // The car's per-frame engine sounds and the viewed car's road vibration.
    void updateSounds();

    float rpmFromDriveSpeed(float driveSpeed, int32_t g) const
    {
        return driveSpeed * ratio[g] + IDLE_SPEED;
    }
    // The driven wheels' revolutions per minute that the engine speed gives in the current gear:
    // 0 when off, at or below idle or in neutral, negative in reverse.
    float driveSpeedFromRpm() const;
    float referenceTorque(float x) const { return 0.0005f * x * power * ratio[3]; }
    // The first forward gear that keeps the engine below 3200 (6000 above 0.8 throttle), else
    // top gear.
    int32_t selectAutoGear(float driveSpeed, float throttle) const;
    // Power in watts at engine speed n in gear g, never below 0.
    float powerAt(float n, int32_t g) const;
    float driveTorque(float p, int32_t g, float throttle) const;
    float engineBraking(int32_t g, float throttle);

    // Starts a stopped engine (when a draw of 0..3 lies below engineState) or stops a running
    // one; nothing while busy. Unless silent a start keeps it busy 1.0 s, a failed start 3.0 s.
    void toggleEngine(bool silent);
    // Tries to start an engine that is off; nothing while a Havik shell sticks to the owner.
    void startIfStopped(bool silent);
    // The siren request; the siren itself sounds only while the engine runs.
    void setSiren(bool on, bool audible);
    // An audible switch keeps the engine busy (0.5 s on, 1.0 s off); nothing without a siren.
    void switchSiren(bool on, bool audible);
    // The "siren.wav" instance for the owner, heard up to 64 units, switched off.
    void createSiren(const CCombatVehicle* vehicle);

    // The chassis' engine sounds, each name cut to 31 characters.
    enum SoundName
    {
        START_SOUND,
        STOP_SOUND,
        STOCK_SOUND,
        PERFORMANCE_SOUND,
    };
    void setSoundName(SoundName which, const char* name);
    // A definition key's " = name": the first word names that sound; no word changes nothing.
    void readSoundName(SoundName which, CRecordCursor& cursor);

    void addBoost(float seconds, float factor);
    bool isBoosting() const { return boostTime > 0.01f; }
    void clearBoost();

    // The engine runs: its component is not destroyed, it is not disabled, its running flag set.
    bool isRunning() const { return engineState != 0 && disabled == 0 && running != 0; }

    // The archive record, written or read in one order; false at the first value that fails.
    // A read refuses a gear outside 0..5.
    bool serialize(FILE* stream, bool writing, bool text);

    float power = 0.0f; // watts
    float finalDrive = 0.0f;
    float ratio[GEAR_COUNT] = {};        // overall ratio by gear
    float inverseRatio[GEAR_COUNT] = {}; // wheel speed per engine speed; 0 in neutral
    float boostFactor = 1.0f;
    float boostTime = 0.0f; // seconds
    CCombatVehicle* owner = nullptr;
    int32_t gear = NEUTRAL;
    float torqueOut = 0.0f;  // drive torque at the back axle
    float brakingOut = 0.0f; // engine braking at the back axle
    float powerOut = 0.0f;   // watts after the curve, boost and damage
    float engineSpeed = IDLE_SPEED;
    float reverseLoss = 0.0f; // power / 2250000
    uint8_t steepCurve = 1;   // the car definition's "burnout"
    uint8_t disabled = 0;
    int32_t engineState = 4; // the "ENGINE__" state last handed in; -1 without one
    uint8_t running = 0;
    uint8_t gearChanged = 0; // cleared by the sound step
    uint8_t sirenRequested = 0;
    uint8_t sirenOn = 0;
    float sirenDelay = 0.0f; // seconds; the siren plays only at 0
    char stockSoundName[SOUND_NAME_SIZE] = {};
    char performanceSoundName[SOUND_NAME_SIZE] = {};
    char startSoundName[SOUND_NAME_SIZE] = {};
    char stopSoundName[SOUND_NAME_SIZE] = {};
    float busyTime = 0.0f; // seconds; while above 0 the engine can be neither started nor stopped
    // Owned; only the siren is ever created, so the others stay null and never play.
    CSoundInstance* sirenSound = nullptr;
    CSoundInstance* loopSound = nullptr;
    CSoundInstance* startSound = nullptr;
    CSoundInstance* stopSound = nullptr;
    CSoundInstance* destroyedSound = nullptr;
    CSoundInstance* startFailSound = nullptr;
    CSoundInstance* spareSound = nullptr;
    CSoundInstance* gearSound = nullptr;
    float stateTime = 20.0f; // seconds since the operational state last changed
    uint8_t operational = 0;

  private:
    void updateStateTime(float dt);
    // Steps 9 and 10 of the car's step: the gear and the engine speed it aims for.
    float targetSpeed(int32_t g, float throttle, float driveSpeed, uint32_t stateFlags);
    void updateOutputs(float throttle, bool reverse, int32_t state, float boostLeft);
};
