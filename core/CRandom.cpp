#include "core/CRandom.h"

uint32_t gRandomState = RANDOM_START_STATE;
CCrtRandom gCrtRandom;

namespace
{

// Sixteen steps; each shifts left and feeds in bit 30 XOR bit 29 (bit 31 is never a tap), so
// the new upper half is the old lower half.
uint32_t advanceRandomState()
{
    uint32_t state = gRandomState;
    for (int i = 0; i < 16; ++i)
    {
        state = (state << 1) | (((state >> 30) ^ (state >> 29)) & 1u);
    }
    gRandomState = state;
    return state;
}

} // namespace

int16_t randomSigned16() { return static_cast<int16_t>(advanceRandomState() & 0xFFFFu); }

int random15() { return static_cast<int>(advanceRandomState() & 0x7FFFu); }

int CCrtRandom::next()
{
    m_state = m_state * 214013u + 2531011u;
    return static_cast<int>((m_state >> 16) & 0x7FFFu);
}
