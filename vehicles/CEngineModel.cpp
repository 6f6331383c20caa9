#include "vehicles/CEngineModel.h"

#include "core/ArchiveStream.h"
#include "vehicles/CCombatVehicle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace
{
bool serializeInt(FILE* stream, bool writing, int32_t& value)
{
    return writing ? writeInt(stream, value) : readInt(stream, value);
}

bool serializeFloat(FILE* stream, bool writing, float& value)
{
    return writing ? writeFloat(stream, value) : readFloat(stream, value);
}

bool serializeBool(FILE* stream, bool writing, uint8_t& value)
{
    return writing ? writeBool(stream, value) : readBool(stream, value);
}
} // namespace

bool CEngineModel::serialize(FILE* stream, bool writing)
{
    bool ok = serializeInt(stream, writing, gear) && serializeFloat(stream, writing, finalDrive);
    for (float& value : ratio)
    {
        ok = ok && serializeFloat(stream, writing, value);
    }
    for (float& value : inverseRatio)
    {
        ok = ok && serializeFloat(stream, writing, value);
    }
    for (float* value : {&torqueOut, &powerOut, &power, &engineSpeed})
    {
        ok = ok && serializeFloat(stream, writing, *value);
    }
    ok = ok && serializeBool(stream, writing, steepCurve) &&
         serializeBool(stream, writing, disabled) && serializeInt(stream, writing, engineState);
    for (uint8_t* flag : {&running, &sirenRequested, &sirenOn})
    {
        ok = ok && serializeBool(stream, writing, *flag);
    }
    for (float* value : {&sirenDelay, &busyTime, &stateTime, &boostTime, &boostFactor})
    {
        ok = ok && serializeFloat(stream, writing, *value);
    }
    return ok;
}

namespace
{
// Reverse, neutral and four forward gears before the final drive.
constexpr float BASE_RATIOS[6] = {-3.2f, 0.0f, 3.2f, 2.1f, 1.45f, 1.0f};
constexpr float RPM_TO_RADIANS = 0.10471976f; // 2 pi / 60
} // namespace

void CEngineModel::setFinalDrive(float drive)
{
    finalDrive = drive;
    for (int i = 0; i < 6; ++i)
    {
        ratio[i] = BASE_RATIOS[i] * drive;
        inverseRatio[i] = ratio[i] != 0.0f ? 1.0f / ratio[i] : 0.0f;
    }
}

float CEngineModel::healthFactor(int32_t level)
{
    static constexpr float factors[5] = {0.0f, 0.2f, 0.6f, 0.85f, 1.0f};
    return level >= 0 && level <= 4 ? factors[level] : 1.0f;
}

void CEngineModel::update(float dt,
                          float& throttleInOut,
                          float wheelRpm,
                          bool reverse,
                          int32_t healthLevel,
                          bool wheelSpin)
{
    boostTime = std::max(0.0f, boostTime - dt);
    torqueOut = 0.0f;
    powerOut = 0.0f;
    if (!isRunning())
    {
        gear = NEUTRAL;
        engineSpeed = 0.0f;
        engineState = healthLevel;
        return;
    }
    if (reverse)
    {
        gear = REVERSE;
    }
    else if (gear < 2)
    {
        gear = 2;
    }
    else if (wheelRpm * std::fabs(ratio[gear]) > SHIFT_UP_RPM && gear < TOP_GEAR)
    {
        ++gear;
    }
    else if (wheelRpm * std::fabs(ratio[gear]) < SHIFT_DOWN_RPM && gear > 2)
    {
        --gear;
    }
    const float gearing = std::fabs(ratio[gear]);
    engineSpeed = std::max(IDLE_RPM, wheelRpm * gearing);
    if (wheelSpin && !burnout)
    {
        throttleInOut *= 0.5f;
    }
    const float peakTorque = watts() / (PEAK_RPM * RPM_TO_RADIANS);
    if (engineSpeed < REDLINE_RPM)
    {
        torqueOut = throttleInOut * peakTorque * gearing * EFFICIENCY * healthFactor(healthLevel);
    }
    if (throttleInOut < 0.05f)
    {
        powerOut = 0.02f * peakTorque * gearing * engineSpeed / IDLE_RPM;
    }
    engineState = healthLevel;
}

void CEngineModel::turretPowerStep(float dt, float& powerInOut, int32_t level)
{
    if (busyTime > 0.0f)
    {
        busyTime = std::max(0.0f, busyTime - dt);
        powerInOut = 0.0f;
        return;
    }
    engineSpeed = powerInOut * 5000.0f + 1050.0f;
    if (level != -1)
    {
        powerInOut = std::min(powerInOut, healthFactor(level));
    }
    engineState = level;
}

void CEngineModel::toggleEngine(bool silent)
{
    if (busyTime != 0.0f)
    {
        return;
    }
    if (running != 0)
    {
        running = 0;
        return;
    }
    if (std::rand() % 4 < engineState)
    {
        running = 1;
        busyTime = silent ? busyTime : 1.0f;
    }
    else if (!silent)
    {
        busyTime = 3.0f;
    }
}

void CEngineModel::startIfStopped(bool silent)
{
    if (owner != nullptr && owner->shells[0] > 0)
    {
        return;
    }
    if (running == 0)
    {
        toggleEngine(silent);
    }
}

void CEngineModel::setSiren(bool on, bool audible)
{
    sirenRequested = on ? 1 : 0;
    if (running != 0)
    {
        switchSiren(on, audible);
    }
    else
    {
        sirenOn = 0;
    }
}

// Only a car whose definition has a siren switches it.
void CEngineModel::switchSiren(bool on, bool audible)
{
    if (!siren)
    {
        return;
    }
    if (!audible)
    {
        busyTime = 0.0f;
    }
    else if (on && sirenOn == 0)
    {
        busyTime = 0.5f;
    }
    else if (!on && sirenOn != 0)
    {
        busyTime = 1.0f;
    }
    sirenOn = on ? 1 : 0;
}
