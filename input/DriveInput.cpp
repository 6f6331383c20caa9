/*
 * Shapes one signed input into throttle, brake and direction by one of three modes. The automatic
 * and latched modes work out a signed output, which applyOutput splits into throttle or brake,
 * while the direct mode sets both itself. The latched mode also depends on idle, reversed and
 * previousInput from earlier calls, so each car needs its own object.
 */
#include "input/DriveInput.h"

#include <cmath>

namespace
{

constexpr float ENGINE_BRAKE_FACTOR = 0.75f;
constexpr float AUTOMATIC_SPEED_THRESHOLD = 4.0f; // with the engine running; 0 without
constexpr float LATCHED_SPEED_THRESHOLD = 1.0f;

} // namespace

void DriveInput::shape(
    int32_t mode, bool reversePressed, bool engineRunning, float speed, float input)
{
    switch (mode)
    {
    case 0:
        shapeDirect(reversePressed, input);
        break;
    case 1:
        shapeAutomatic(engineRunning, speed, input);
        break;
    case 2:
        shapeLatched(speed, input);
        break;
    default:
        break;
    }
    // This follows the mode because the mode sets brake afresh: 0.8 becomes 0.6.
    if (!engineRunning)
    {
        brake *= ENGINE_BRAKE_FACTOR;
    }
}

void DriveInput::applyOutput(float out)
{
    // Output is not rescaled past the dead band: 0.5 gives throttle 0.5, while exactly 0.4 is idle
    // and exactly -0.4 brakes.
    if (out > DEAD_BAND)
    {
        throttle = out;
        brake = 0.0f;
        idle = 0;
    }
    else if (out <= -DEAD_BAND)
    {
        throttle = 0.0f;
        brake = -out;
        idle = 0;
    }
    else
    {
        throttle = 0.0f;
        brake = 0.0f;
        idle = 1;
    }
}

void DriveInput::shapeDirect(bool reversePressed, float input)
{
    // Every call with the flag set flips the direction, so a key reported over two calls flips it
    // back.
    if (reversePressed)
    {
        direction = -direction;
    }
    if (input > 0.0f)
    {
        throttle = input;
        brake = 0.0f;
    }
    else
    {
        throttle = 0.0f;
        brake = -input;
    }
}

// Braking near standstill engages reverse; with no input near standstill the car holds itself
// with the brake, which fades between speeds 1 and 4.
void DriveInput::shapeAutomatic(bool engineRunning, float speed, float input)
{
    const float threshold = engineRunning ? AUTOMATIC_SPEED_THRESHOLD : 0.0f;
    float out = 0.0f;
    if (speed > threshold)
    {
        direction = 1.0f;
        out = input;
    }
    else if (speed < -threshold)
    {
        // In reverse the input changes sign: -1 becomes full throttle and +1 full brake.
        direction = -1.0f;
        out = -input;
    }
    else if (input < -DEAD_BAND)
    {
        direction = -1.0f;
        out = -input;
    }
    else if (input > DEAD_BAND)
    {
        direction = 1.0f;
        out = input;
    }
    else
    {
        const float s = std::fabs(speed);
        // Speed 1 gives -1, full brake, and speed 2.5 gives -0.5; above 2.8 the result is inside
        // the dead band and the brake is off.
        out = s > 1.0f ? (s - 4.0f) / 3.0f : -1.0f;
    }
    applyOutput(out);
}

// Once driving, the mode holds its direction until the output falls idle or the input changes
// sign; then the speed decides again.
void DriveInput::shapeLatched(float speed, float input)
{
    // The product is negative only for opposite signs, so an input of zero does not count as a
    // change.
    if (previousInput * input < 0.0f)
    {
        idle = 1;
    }
    previousInput = input;
    float out = input;
    if (idle == 0)
    {
        out = reversed != 0 ? -input : input;
    }
    else if (speed > LATCHED_SPEED_THRESHOLD)
    {
        direction = 1.0f;
        reversed = 0;
        out = input;
    }
    else if (speed < -LATCHED_SPEED_THRESHOLD)
    {
        if (input < -DEAD_BAND)
        {
            reversed = reversed != 0 ? 0 : 1;
            out = reversed != 0 ? -input : input;
            direction = -1.0f;
        }
        else if (input > DEAD_BAND)
        {
            // Pushing forward while rolling backwards brakes first: input 0.8 gives output -0.8.
            reversed = 1;
            out = -input;
            direction = -1.0f;
        }
    }
    else if (input > DEAD_BAND)
    {
        reversed = 0;
        out = input;
        direction = 1.0f;
    }
    else if (input < -DEAD_BAND)
    {
        reversed = reversed != 0 ? 0 : 1;
        out = reversed != 0 ? -input : input;
        direction = -1.0f;
    }
    applyOutput(out);
}
