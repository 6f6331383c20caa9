/*
 * Steps a value toward its target, shifts it by whole periods and runs a recursive filter over its
 * last two outputs.
 */
#include "core/CRamp.h"

#include <cmath>

float CRamp::update(float dt)
{
    previous = value;
    const float d = target - value;
    if (d == 0.0f)
    {
        value = target;
        return value;
    }
    const float step = d * dt / duration;
    const bool reaches = d < 0.0f ? step <= d : step >= d;
    value = reaches ? target : value + step;
    return value;
}

void CRamp::wrapToTarget(float period)
{
    const float d = value - target;
    if (std::fabs(d) <= period / 2.0f)
    {
        return;
    }
    // With period 360, value 350 and target 10, r goes from 340 to -20 and value becomes -10.
    float r = std::fmod(d, period);
    if (r > period / 2.0f)
    {
        r -= period;
    }
    if (r < -period / 2.0f)
    {
        r += period;
    }
    value = target + r;
}

float CSecondOrderFilter::step(float x)
{
    const float y = gain * x - a1 * y1 - a2 * y2;
    y2 = y1;
    y1 = y;
    return y;
}
