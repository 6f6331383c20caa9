#pragma once

#include <cstdint>
#include <cstdio>

class CCombatVehicle;

// The engine and gearbox of a vehicle: the definition's power and final drive, the gear ratios,
// the state that a saved game keeps, and the automatic gearbox that turns throttle and wheel
// speed into a drive torque at the driven wheels.
struct CEngineModel
{
    static constexpr float WATTS_PER_HORSEPOWER = 746.0f;
    static constexpr float IDLE_RPM = 1000.0f;
    static constexpr float PEAK_RPM = 5000.0f;    // where the rated power is made
    static constexpr float REDLINE_RPM = 6500.0f; // no torque above
    static constexpr float SHIFT_UP_RPM = 5500.0f;
    static constexpr float SHIFT_DOWN_RPM = 2500.0f;
    static constexpr float EFFICIENCY = 0.85f; // gearbox and final drive
    static constexpr int REVERSE = 0;
    static constexpr int NEUTRAL = 1;
    static constexpr int TOP_GEAR = 5;

    void setPower(float horsepower) { power = horsepower; }
    // Scales the six gear ratios (reverse, neutral, four forward) by the final drive.
    void setFinalDrive(float drive);
    // The archive record, written or read in one order; false at the first value that fails.
    bool serialize(FILE* stream, bool writing);

    float watts() const { return power * WATTS_PER_HORSEPOWER; }
    // The far-car model's drive: 0.0005 x throttle x watts x final drive.
    float driveTerm(float throttle) const { return 0.0005f * throttle * watts() * finalDrive; }
    bool isRunning() const { return engineState != 0 && disabled == 0 && running != 0; }
    // Output factor of the engine component's health level 0..4; 1 for -1 (no component).
    static float healthFactor(int32_t level);
    // One step: picks the gear from the wheel speed (revolutions per minute) and sets the drive
    // torque and the engine-braking torque at the driven axle. Without a running engine both
    // are 0; the throttle is cut while the back wheels spin.
    void update(float dt,
                float& throttleInOut,
                float wheelRpm,
                bool reverse,
                int32_t healthLevel,
                bool wheelSpin);

    // A turret's engine: while the start or stop timer (busyTime) runs it counts down and the
    // power is 0; otherwise the power is capped by the engine component's level (-1: none, no
    // cap), which also becomes the engine state.
    void turretPowerStep(float dt, float& powerInOut, int32_t level);

    // Starts a stopped engine or stops a running one; nothing while busy. A start succeeds when
    // a draw of 0..3 lies below the engine state, so a damaged engine may refuse; unless silent
    // the engine is then busy for 1.0 s (3.0 s after a refusal).
    void toggleEngine(bool silent);
    // Tries to start an engine that is off (by the draw of toggleEngine); a running one is left,
    // and nothing starts while a Havik shell sticks to the owner.
    void startIfStopped(bool silent);
    // The siren request; the siren sounds only while the engine runs.
    void setSiren(bool on, bool audible);
    // Switches the siren itself; an audible switch keeps the engine busy (0.5 s on, 1.0 s off).
    void switchSiren(bool on, bool audible);

    // A power boost of factor for seconds more; the boost fades over its last 2 seconds.
    void addBoost(float seconds, float factor)
    {
        boostTime += seconds;
        boostFactor = factor;
    }
    bool isBoosting() const { return boostTime > 0.01f; }
    void clearBoost()
    {
        boostTime = 0.0f;
        boostFactor = 1.0f;
    }

    CCombatVehicle* owner = nullptr; // not counted

    int32_t gear = 1;        // 0 reverse, 1 neutral, 2.. forward
    float finalDrive = 0.0f; // rear differential ratio
    float ratio[6] = {};
    float inverseRatio[6] = {};
    float torqueOut = 0.0f;   // drive torque at the axle, newton metres
    float powerOut = 0.0f;    // engine-braking torque at the axle
    float power = 0.0f;       // horsepower
    float engineSpeed = 0.0f; // revolutions per minute
    uint8_t steepCurve = 0;
    uint8_t disabled = 0;
    int32_t engineState = 4; // the engine component's level as last handed in; -1 without one
    uint8_t running = 0;
    uint8_t sirenRequested = 0;
    uint8_t sirenOn = 0;
    float sirenDelay = 0.0f;
    float busyTime = 0.0f;
    float stateTime = 0.0f;
    float boostTime = 0.0f;
    float boostFactor = 1.0f;
    bool burnout = true;
    bool siren = false;
};
