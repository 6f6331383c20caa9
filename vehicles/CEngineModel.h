#pragma once

// The engine and gearbox values that a vehicle's definition sets.
struct CEngineModel
{
    void setPower(float horsepower) { power = horsepower; }
    void setFinalDrive(float ratio) { finalDrive = ratio; }

    float power = 0.0f;      // horsepower
    float finalDrive = 0.0f; // rear differential ratio
    bool burnout = true;
    bool siren = false;
};
