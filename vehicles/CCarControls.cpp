/*
 * Turns one control record into the car's steering, throttle, brake, lights, weapon triggers, horn
 * and exit. applyControls picks the record: the player's for a viewed car without an active AI,
 * otherwise the AI controller's. It then hands it to driveFrom, directly or, while Havik shells
 * cling to the car, through a weakened substitute. driveFrom works in a fixed order, since the
 * engine key affects the throttle shaping and weapons after it, and leaving the car comes last.
 */
#include "ai/CVehicleAI.h"
#include "core/CGameConfig.h"
#include "core/CRefCounted.h"
#include "core/WorldGlobals.h"
#include "display/CPlayerFeedback.h"
#include "input/CControls.h"
#include "input/CInputSystem.h"
#include "objects/CPedestrian.h"
#include "physics/CRigidBody.h"
#include "sound/CSoundInstance.h"
#include "sound/CSoundManager.h"
#include "vehicles/CCar.h"
#include "vehicles/VehicleControls.h"
#include "weapons/CWeaponSystem.h"

#include <cmath>

using namespace vehiclecontrols;

namespace
{
constexpr float HARD_BRAKE = 0.4f;  // brake outputs up to it release the brake
constexpr float EXIT_SPEED = 10.0f; // the driver gets out only below it
constexpr float HOLD_OFF_DONE = 0.001f;
constexpr float LOOK_ASIDE = 0.5f; // the player looking further aside does not fire
constexpr float ENGINE_OFF_STEERING = 0.2f;
constexpr float DAZED_ACCELERATE = -0.1f; // effect A: the car rolls back slowly
constexpr float DAZED_STEERING = 0.2f;
} // namespace

CPedestrian* CCar::ejectDriver(int force)
{
    // An exit action of 0 means no exit: nothing has changed yet, so the dead driver's horn keeps
    // its timer.
    const int32_t exitAction = exitActionFor(force != 0);
    if (exitAction == 0)
    {
        return nullptr;
    }
    hornTimer = 0.0f;
    hornStarted = 0;
    CPedestrian* pedestrian = leaveBy(exitAction);
    if (pedestrian != nullptr && pintoSound != nullptr)
    {
        pintoSound->setPosition(position()); // the door
        CSoundManager::playSound(pintoSound, -1);
    }
    return pedestrian;
}

float CCar::brakesFactor(int32_t level)
{
    // Levels 0 to 4 give 0, 0.25, 0.5, 0.75 and 1; a level outside that range counts as full
    // brakes.
    return level >= 0 && level <= 4 ? 0.25f * float(level) : 1.0f;
}

void CCar::applyControls(int32_t, int32_t, int32_t)
{
    CVehicleAI* ai = vehicleAIOf(*this);
    const CControls* record = nullptr;
    bool local = false;
    if (isViewed())
    {
        if (ai == nullptr || !ai->aiActive)
        {
            record = gPlayerControls;
            local = true;
        }
        else
        {
            // The AI's record drives this car, so the player's overlay keys must be read
            // separately here.
            if (networkGame() && gPlayerControls != nullptr)
            {
                toggleOverlays(*gPlayerControls);
            }
            record = ai->controls.get();
        }
    }
    else
    {
        if (ai == nullptr)
        {
            return;
        }
        ai->step(*this);
        // Tested after the AI's step, so a change made by that step counts at once. The record is
        // then ignored and the car brakes fully.
        if (!ai->aiActive || driverAbsent(driver))
        {
            steering = 0.0f;
            throttle = 0.0f;
            setBrake(1.0f);
            return;
        }
        record = ai->controls.get();
    }
    // Steering, throttle and brake keep their last values on this path.
    if (record == nullptr || (stateFlags & KILLED) != 0 || driverAbsent(driver))
    {
        return;
    }
    if (shells[0] == 0)
    {
        driveFrom(*record, local);
        return;
    }
    // Effect A: the car crawls backwards with weak steering; only the exit control still works.
    auto dazed = CRef<CVehicleControls>::adopt(new CVehicleControls());
    // Slots not set here keep their initial values, so the driver's weapon, horn and light keys
    // don't get through. The steering is shaped here and again in driveFrom.
    dazed->slots[SLOT_DRIVE]->setValue(DAZED_ACCELERATE);
    dazed->slots[SLOT_STEER]->setValue(
        analogResponse(DAZED_STEERING * valueOf(*record, SLOT_STEER)));
    dazed->slots[SLOT_ENTER_EXIT]->setValue(valueOf(*record, SLOT_ENTER_EXIT));
    driveFrom(*dazed, local);
}

// Uses driver without a test; applyControls has already returned when the driver is absent.
void CCar::driveFrom(const CControls& controls, bool local)
{
    const bool running = engine.isRunning();
    const float axis = valueOf(controls, SLOT_STEER);
    // The square keeps its sign: an AI axis of -0.5 steers -0.25.
    steering = local ? analogResponse(axis) : std::fabs(axis) * axis;
    if (!running)
    {
        steering *= ENGINE_OFF_STEERING;
    }
    toggleOverlays(controls);
    driver->handleTargetKeys(controls);
    handlePoetryKey(controls);
    if (pressed(controls, SLOT_START_ENGINE))
    {
        engine.toggleEngine(false);
    }

    CVector3 velocity;
    getVelocity(velocity);
    // The engine is asked again because the start key above may have just switched it; the
    // steering used the earlier state. The dot product is the speed along the car's forward axis.
    driveInput.shape(local ? 1 : 0, pressed(controls, SLOT_REVERSE), engine.isRunning(),
                     velocity.dot(transform.row(2)), valueOf(controls, SLOT_DRIVE));
    driveDirection = driveInput.direction;
    float brakeOutput = driveInput.brake;
    const int32_t brakesLevel = damage.componentLevel("BRAKES__");
    // Damage is applied before the threshold is tested again: a full brake at level 2 gives 0.5
    // and brakes, at level 1 gives 0.25 and releases.
    if (brakeOutput > HARD_BRAKE && brakesLevel >= 0)
    {
        brakeOutput *= brakesFactor(brakesLevel);
    }
    throttle = driveInput.throttle;
    brakeOutput > HARD_BRAKE ? setBrake(brakeOutput) : releaseBrake();
    updateBrakeLights();

    eBrake = pressed(controls, SLOT_E_BRAKE) ? 1 : 0;
    if (pressed(controls, SLOT_HEADLIGHTS))
    {
        toggleLights();
    }

    if (engine.isRunning() && weaponSystem->weaponCount != 0)
    {
        CWeaponSystem& rack = *weaponSystem;
        if (pressed(controls, SLOT_WEAPON_CYCLE))
        {
            rack.selectNextWeapon(false, true);
        }
        if (pressed(controls, SLOT_SPECIAL_CYCLE))
        {
            rack.selectNextSpecial(false, true);
        }
        if (pressed(controls, SLOT_WEAPON_LINK))
        {
            rack.grouping = rack.grouping != 0 ? 0 : 1;
        }
        // The look axis comes from the player even when an AI drives the viewed car. It holds back
        // the fire key alone; the hardpoint keys below ignore it.
        const float look =
            isViewed() && gPlayerControls != nullptr ? valueOf(*gPlayerControls, SLOT_LOOK) : 0.0f;
        if (pressed(controls, SLOT_FIRE) && std::fabs(look) <= LOOK_ASIDE &&
            rack.weapon(rack.selectedWeapon) != nullptr)
        {
            rack.setTrigger(true, -1);
        }
        for (int slot = 0; slot < CWeaponSystem::MAX_WEAPONS; ++slot)
        {
            if (pressed(controls, SLOT_HARDPOINT_1 + slot) && rack.weapon(slot) != nullptr)
            {
                rack.setTrigger(true, slot);
            }
        }
        if (pressed(controls, SLOT_SPECIAL_USE))
        {
            rack.fireSpecial(rack.selectedSpecial);
        }
        for (int n = 0; n < 5; ++n)
        {
            if (pressed(controls, SLOT_SPECIAL_1 + n))
            {
                rack.fireNthSpecial(n);
            }
        }
    }

    if (!pressed(controls, SLOT_HORN))
    {
        hornHeld = 0;
    }
    else
    {
        // hornHeld limits the siren to one toggle per press, while the horn sound is requested on
        // every step the key is down.
        if (!hornHeld)
        {
            hornHeld = 1;
            sirenRequest = sirenRequest != 0 ? 0 : 1;
            engine.setSiren(sirenRequest != 0, false);
        }
        if (!hasBeacons)
        {
            CSoundManager::playSound(hornSound, -1);
            hornSounded = 1;
        }
    }

    // The order matters: ejectDriver acts as it is evaluated, so the hold-off and speed tests come
    // first, and the engine is switched off only once the driver is out.
    if (pressed(controls, SLOT_ENTER_EXIT) && countdown <= HOLD_OFF_DONE &&
        getSpeed() < EXIT_SPEED && ejectDriver(0) != nullptr && engine.isRunning())
    {
        engine.toggleEngine(false);
    }
}

void CCar::endEffectA()
{
    CCombatVehicle::endEffectA();
    const CVehicleAI* ai = vehicleAIOf(*this);
    // The shell count is read after the base class has done its part; an inactive AI leaves the
    // engine as it is.
    if (shells[0] <= 0 && ai != nullptr && ai->aiActive)
    {
        engine.startIfStopped(false);
    }
}
