#pragma once

#include "input/CControlValue.h"

constexpr int CONTROL_SLOTS = 43;
constexpr int UNUSED_CONTROL_SLOT = 40; // empty in every record

// The controls an actor obeys, by slot: 0 throttle (+) against brake (-), 1 steer left (+) against
// right (-), 2 reverse, 3 weapon fire ... 35 look left (+) against right (-) ... 42 track distance
// minus. Each non-empty slot holds one reference to its value.
class CControls : public CRefCounted
{
  public:
    NAMED_HEAP_ALLOCATION(gControlsHeap)

    CControls() = default;
    ~CControls() override;

    CControlValue* slots[CONTROL_SLOTS] = {}; // null when empty; readers test before use
};

// A vehicle's own record: a plain value of the slot's kind in every slot but the unused one.
class CVehicleControls : public CControls
{
  public:
    CVehicleControls();
};

extern CControls* gPlayerControls; // the player's record, made by every input set-up
