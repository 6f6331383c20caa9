#pragma once

#include <cstdint>

// Turns a car's signed throttle control (positive accelerate, negative brake) into a throttle, a
// brake and a gear direction, so that one axis or one pair of keys both drives and brakes and
// changes between forward and reverse.
class DriveInput
{
  public:
    static constexpr float DEAD_BAND = 0.4f;

    // Mode 0 direct, 1 automatic, 2 latched; any other mode changes nothing. The speed is along
    // the car's forward axis (negative when rolling backwards). Without the engine the brake is
    // weakened to three quarters.
    void shape(int32_t mode, bool reversePressed, bool engineRunning, float speed, float input);

    void shapeDirect(bool reversePressed, float input);
    void shapeAutomatic(bool engineRunning, float speed, float input);
    void shapeLatched(float speed, float input);
    // The output stage of the automatic and latched modes.
    void applyOutput(float out);

    float throttle = 0.0f;  // >= 0
    float brake = 0.0f;     // >= 0
    float direction = 1.0f; // +1 forward, -1 reverse
    uint8_t idle = 1;       // the last output fell in the dead band
    uint8_t reversed = 0;   // the latched mode drives backwards
    float previousInput = 0.0f;
};
