/*
 * Fills and tears down the slots of a controls record. The vehicle constructor makes one value per
 * slot, with its kind taken from a table, and the base destructor gives back the reference that
 * each filled slot holds.
 */
#include "input/CControls.h"

namespace
{

constexpr int32_t P = BINDTYPE_PRESS;
constexpr int32_t H = BINDTYPE_HOLD;
constexpr int32_t A = BINDTYPE_ANALOG;

constexpr int32_t VEHICLE_SLOT_KINDS[CONTROL_SLOTS] = {
    A, A, P, H, P, P, P, P, P, P, // 0-9
    P, H, H, P, P, P, P, P, H, H, // 10-19
    H, H, H, H, P, P, P, P, P, P, // 20-29
    P, P, H, H, P, A, H, P, P, H, // 30-39
    0, H, H,                      // 40-42
};

} // namespace

CControls* gPlayerControls = nullptr;

CControls::~CControls()
{
    for (CControlValue* value : slots)
    {
        if (value != nullptr)
        {
            value->release();
        }
    }
}

CVehicleControls::CVehicleControls()
{
    for (int slot = 0; slot < CONTROL_SLOTS; ++slot)
    {
        // Slot 40 stays null; its table entry 0 is no bind type.
        if (slot != UNUSED_CONTROL_SLOT)
        {
            slots[slot] = new CControlValue(VEHICLE_SLOT_KINDS[slot]); // null if the heap is full
        }
    }
}
