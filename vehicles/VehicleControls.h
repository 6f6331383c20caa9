/*
 * Reads a vehicle's control record by slot number, as a value or as a press, with an empty slot
 * counting as 0 or not pressed. The overlay toggles build on the press test and on the shared
 * player feedback object, and do nothing without it. The remaining helpers tell whether a network
 * game runs and whether a vehicle lacks a living driver.
 */
#pragma once

#include "core/CGameConfig.h"
#include "display/CPlayerFeedback.h"
#include "input/CControls.h"
#include "objects/CPedestrian.h"

#include <cstdint>

// The control slots that the vehicles read and the small questions they ask of a record.
namespace vehiclecontrols
{
enum Slot : int
{
    SLOT_DRIVE = 0,
    SLOT_STEER = 1,
    SLOT_REVERSE = 2,
    SLOT_FIRE = 3,
    SLOT_WEAPON_CYCLE = 4,
    SLOT_WEAPON_LINK = 5,
    SLOT_START_ENGINE = 6,
    SLOT_SHOW_MAP = 7,
    SLOT_SHOW_SCORES = 8,
    SLOT_HORN = 11,
    SLOT_E_BRAKE = 12,
    SLOT_HEADLIGHTS = 13,
    SLOT_HARDPOINT_1 = 18,
    SLOT_SPECIAL_USE = 24,
    SLOT_SPECIAL_CYCLE = 25,
    SLOT_SPECIAL_1 = 26,
    SLOT_ENTER_EXIT = 34,
    SLOT_LOOK = 35,
};

inline float valueOf(const CControls& controls, int slot)
{
    return controls.slots[slot] != nullptr ? controls.slots[slot]->getValue() : 0.0f;
}

inline bool pressed(const CControls& controls, int slot)
{
    return controls.slots[slot] != nullptr && controls.slots[slot]->isPressed();
}

inline bool networkGame() { return gGameConfig != nullptr && gGameConfig->networkGame; }

// The overlay of mode, or back to none when it shows already.
inline void toggleOverlay(int32_t mode)
{
    if (gPlayerFeedback)
    {
        // Asking for 1 gives 0 when 1 shows, but 1 when 0 or 2 shows, so one overlay replaces the
        // other directly.
        gPlayerFeedback->setMode(gPlayerFeedback->mode != mode ? mode : 0);
    }
}

inline void toggleOverlays(const CControls& controls)
{
    if (pressed(controls, SLOT_SHOW_MAP))
    {
        toggleOverlay(1);
    }
    if (pressed(controls, SLOT_SHOW_SCORES) && networkGame())
    {
        toggleOverlay(2);
    }
}
inline bool driverAbsent(const CPedestrian* driver)
{
    return driver == nullptr || (driver->stateFlags & CEntity::KILLED) != 0;
}
} // namespace vehiclecontrols
