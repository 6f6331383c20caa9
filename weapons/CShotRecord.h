#pragma once

#include <cstdint>

// One shot a locally driven vehicle fired, kept for its weapon-system network record until it
// is too old to resend.
struct CShotRecord
{
    static constexpr int EXTRA_STATE_SIZE = 20;

    int32_t slot = 0;
    double time = 0.0; // clock seconds
    int32_t reserved = 0;
    int32_t ammo = 0; // rounds left when it fired
    uint8_t extraState[EXTRA_STATE_SIZE] = {};
    int32_t extraSize = 0; // bytes used in extraState
    int32_t targetId = 0;  // network id of the target vehicle, 0 for none
    uint8_t locked = 0;    // the driver's lock on that target was complete
};
