#pragma once

#include <cstdint>

// The program's own shift-register generator: one 32-bit state, starting at 0xACDC3494 and never
// reseeded. Effects, weapons, vehicles, structures, sounds, denting and damage draw from it.
constexpr uint32_t RANDOM_START_STATE = 0xACDC3494u;
extern uint32_t gRandomState;

int16_t randomSigned16(); // -32768 to 32767
int random15();           // 0 to 32767

// The generator that takes the place of the C run-time's rand: 0 to 32767 from a linear
// congruential state that can be seeded, so runs and tests repeat exactly.
class CCrtRandom
{
  public:
    static constexpr int MAX_VALUE = 32767;

    explicit CCrtRandom(uint32_t seed = 1) : m_state(seed) {}
    void seed(uint32_t seed) { m_state = seed; }
    int next();

  private:
    uint32_t m_state;
};

// The one instance the game draws from where it used rand (the program entry seeds it from
// the time).
extern CCrtRandom gCrtRandom;

inline int crtRand() { return gCrtRandom.next(); }
