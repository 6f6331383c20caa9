#pragma once

// A value that moves toward its target by dt / duration of the remaining distance per update
// and lands exactly on the target once a step would reach or pass it.
class CRamp
{
  public:
    float value;
    float target;
    float duration; // seconds, > 0
    float previous; // value before the last update

    CRamp(float newTarget, float start, float newDuration)
        : value(start), target(newTarget), duration(newDuration), previous(start)
    {
    }

    float update(float dt);
    // Moves value by whole periods so that value - target lies in [-period/2, period/2]: an
    // angle ramp then turns the short way round.
    void wrapToTarget(float period);
    CRamp& setTarget(float newTarget)
    {
        target = newTarget;
        return *this;
    }
};

// y = gain * x - a1 * y1 - a2 * y2; owners declare it with its five values.
struct CSecondOrderFilter
{
    float a1;
    float a2;
    float gain;
    float y1; // newest output
    float y2;

    float step(float x);
};
