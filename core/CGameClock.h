#pragma once

#include <cstdint>

// The frame clock on the platform's millisecond timer. The main loop resets it once and ticks it
// at the start of every pass; the rest of the program reads it.
class CGameClock
{
  public:
    CGameClock(); // performs a reset

    void reset();
    // One frame: the delta is the time since the last tick, however long; paused ticks leave the
    // game time and the unpaused frame count alone.
    void tick(bool paused);

    // Seconds on the timer's own origin, for time stamps compared with each other.
    double currentTime() const;
    // Seconds since the reset, for intervals.
    double elapsedTime() const;

    uint32_t start = 0;    // ms, timer value at the last reset
    uint32_t lastTick = 0; // ms, timer value at the last tick
    float delta = 0.01f;   // seconds, length of the last frame
    uint32_t frameCount = 0;
    double fixedStep = 0.0; // seconds per frame when non-zero: time then counts frames
    uint32_t gameTime = 0;  // ms, from the reset's timer value, unpaused frames only
    uint32_t unpausedFrameCount = 0;
};

extern CGameClock gGameClock;
