#pragma once

#include <cstdint>
#include <cstdio>

// The engine and gearbox of a vehicle: the definition's power and final drive, the gear ratios
// and the state that a saved game keeps.
struct CEngineModel
{
    void setPower(float horsepower) { power = horsepower; }
    void setFinalDrive(float drive) { finalDrive = drive; }
    // The archive record, written or read in one order; false at the first value that fails.
    bool serialize(FILE* stream, bool writing);

    int32_t gear = 1;        // 0 reverse, 1 neutral, 2.. forward
    float finalDrive = 0.0f; // rear differential ratio
    float ratio[6] = {};
    float inverseRatio[6] = {};
    float torqueOut = 0.0f;
    float powerOut = 0.0f;
    float power = 0.0f; // horsepower
    float engineSpeed = 0.0f;
    uint8_t steepCurve = 0;
    uint8_t disabled = 0;
    int32_t engineState = 0;
    uint8_t running = 0;
    uint8_t sirenRequested = 0;
    uint8_t sirenOn = 0;
    float sirenDelay = 0.0f;
    float busyTime = 0.0f;
    float stateTime = 0.0f;
    float boostTime = 0.0f;
    float boostFactor = 0.0f;
    bool burnout = true;
    bool siren = false;
};
