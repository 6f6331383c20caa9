#pragma once

#include <cstdint>

// A millisecond tick that wraps after about 49.7 days, like the multimedia timer.
class CClock
{
  public:
    virtual ~CClock() = default;
    virtual uint32_t milliseconds() = 0;
};

// Milliseconds of the system's monotonic clock.
class CSystemClock : public CClock
{
  public:
    uint32_t milliseconds() override;
};

// A clock that moves only when told to; tests inject it to make time exact.
class CManualClock : public CClock
{
  public:
    explicit CManualClock(uint32_t start = 0) : m_now(start) {}
    uint32_t milliseconds() override { return m_now; }
    void set(uint32_t now) { m_now = now; }
    void advance(uint32_t elapsed) { m_now += elapsed; }

  private:
    uint32_t m_now;
};
