/*
 * Turns the platform's millisecond timer into frame steps: tick stores the time since the call
 * before it, and the time queries work from those stored values rather than the timer, so they
 * hold still within a frame.
 */
#include "core/CGameClock.h"

#include "platform/CPlatform.h"

CGameClock gGameClock;

CGameClock::CGameClock() { reset(); }

void CGameClock::reset()
{
    delta = 0.01f;
    start = currentMilliseconds();
    lastTick = start;
    frameCount = 0;
    unpausedFrameCount = 0;
    gameTime = start;
}

void CGameClock::tick(bool paused)
{
    ++frameCount;
    const uint32_t now = currentMilliseconds();
    const uint32_t elapsed = now - lastTick; // unsigned, so the timer's wrap gives the right step
    delta = static_cast<float>(elapsed * 0.001);
    lastTick = now;
    if (!paused)
    {
        ++unpausedFrameCount;
        gameTime += elapsed;
    }
}

double CGameClock::currentTime() const
{
    return fixedStep != 0.0 ? frameCount * fixedStep : lastTick * 0.001;
}

double CGameClock::elapsedTime() const
{
    // Subtracting in uint32_t before scaling keeps the interval right across a timer wrap.
    return fixedStep != 0.0 ? frameCount * fixedStep
                            : static_cast<uint32_t>(lastTick - start) * 0.001;
}
