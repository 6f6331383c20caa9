/*
 * Turns one control record per step into the bunker's commands. applyControls picks the player's
 * record or the AI controller's, or builds a weakened one while effect A lasts, and hands it to
 * driveFrom. That sets steering and pedal for the turret step, handles the keys and, with the
 * engine running, pulls the weapon triggers. For an AI-driven bunker fireAtTarget first lets the
 * weapons judge the shared target. endEffectA restarts the engine once the effect is over.
 */
#include "ai/CVehicleAI.h"
#include "core/WorldGlobals.h"
#include "input/CInputSystem.h"
#include "vehicles/CBunker.h"
#include "vehicles/VehicleControls.h"
#include "weapons/CWeapon.h"
#include "weapons/CWeaponSystem.h"

using namespace vehiclecontrols;

namespace
{
constexpr float HOLD_OFF_DONE = 0.001f;
constexpr float FIRE_RANGE_SQUARED = 40000.0f; // 200 units across the ground
constexpr float DAZED_STEERING = 0.2f;
constexpr float PLAYER_DAZED_DRIVE = -0.1f; // effect A
constexpr float AI_DAZED_DRIVE = -0.2f;
} // namespace

// Auto-aim is cleared even if leaveBy yields no pedestrian; without an exit action nothing is
// changed here.
CPedestrian* CBunker::ejectDriver(int force)
{
    const int32_t exitAction = exitActionFor(force != 0);
    if (exitAction == 0)
    {
        return nullptr;
    }
    CPedestrian* pedestrian = leaveBy(exitAction);
    autoAim = 0;
    return pedestrian;
}

void CBunker::applyControls(int32_t, int32_t, int32_t)
{
    CVehicleAI* ai = vehicleAIOf(*this);
    const CControls* record = nullptr;
    const bool player = gViewedObject == this;
    bool aiDriven = false;
    float dazedDrive = PLAYER_DAZED_DRIVE;
    if (player)
    {
        if (ai != nullptr && ai->aiActive)
        {
            // The AI holds the bunker, so in a network game the player's own keys reach the
            // overlays here and nothing else.
            if (networkGame() && gPlayerControls != nullptr)
            {
                toggleOverlays(*gPlayerControls);
            }
            record = ai->controls.get();
        }
        else
        {
            record = gPlayerControls;
        }
    }
    else
    {
        if (ai != nullptr)
        {
            ai->step(*this);
        }
        // Tested after the step, so a change made while thinking counts at once. Without an active
        // AI the commands are zeroed, or the turret would go on with the last ones.
        if (ai == nullptr || !ai->aiActive)
        {
            steering = 0.0f;
            setPedal(0.0f);
            return;
        }
        record = ai->controls.get();
        aiDriven = true;
        dazedDrive = AI_DAZED_DRIVE;
    }
    if (record == nullptr)
    {
        return;
    }
    if (shells[0] == 0)
    {
        driveFrom(*record, player, aiDriven);
        return;
    }
    // Effect A: a slow pull on the barrel and a fifth of the steering; the AI does not aim.
    auto dazed = CRef<CVehicleControls>::adopt(new CVehicleControls());
    // Steering of 0.5 becomes 0.1 here; slots not set keep what a new record holds.
    dazed->slots[SLOT_DRIVE]->setValue(dazedDrive);
    dazed->slots[SLOT_STEER]->setValue(DAZED_STEERING * valueOf(*record, SLOT_STEER));
    driveFrom(*dazed, player, false);
}

void CBunker::driveFrom(const CControls& controls, bool player, bool aiDriven)
{
    if ((stateFlags & KILLED) != 0 || driverAbsent(driver))
    {
        return;
    }
    // Taken before the start key is handled: an engine started in this step gives steering from
    // the next one, while the weapon block below asks again and answers at once.
    const bool running = engine.isRunning();
    steering = running ? valueOf(controls, SLOT_STEER) : 0.0f;
    setPedal(running ? valueOf(controls, SLOT_DRIVE) : 1.0f);
    if (player)
    {
        steering = analogResponse(steering);
        setPedal(analogResponse(getPedal()));
    }
    if (pressed(controls, SLOT_START_ENGINE))
    {
        engine.toggleEngine(false);
    }
    toggleOverlays(controls);
    driver->handleTargetKeys(controls);
    handlePoetryKey(controls);

    if (engine.isRunning() && holdByte == 0)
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
        if (pressed(controls, SLOT_FIRE) && rack.weapon(rack.selectedWeapon) != nullptr)
        {
            rack.setTrigger(true, -1);
        }
        if (aiDriven)
        {
            fireAtTarget();
        }
        for (int slot = 0; slot < CWeaponSystem::MAX_WEAPONS; ++slot)
        {
            if ((pressed(controls, SLOT_HARDPOINT_1 + slot) || fireNow) &&
                rack.weapon(slot) != nullptr)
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

    // The order matters: ejectDriver has effects and must not run before the hold-off is over, and
    // the engine is switched off only once someone has got out.
    if (pressed(controls, SLOT_ENTER_EXIT) && countdown <= HOLD_OFF_DONE &&
        ejectDriver(0) != nullptr && engine.running != 0)
    {
        engine.toggleEngine(false);
    }
}

// The first weapon of each run of one group decides for the weapons of that group that follow.
void CBunker::fireAtTarget()
{
    if (target == nullptr || (target->stateFlags & KILLED) != 0)
    {
        return;
    }
    const CVector3 d = vectorSubtract(target->transform.row(3), transform.row(3));
    // Height is left out, and the limit itself is out of range: 120 along x and 160 along z give
    // 14400 + 25600 = 40000, so no shot.
    if (d.x * d.x + d.z * d.z >= FIRE_RANGE_SQUARED)
    {
        return;
    }
    const auto* viewed = dynamic_cast<const CEntity*>(gViewedObject);
    const bool sameTeam = viewed != nullptr && viewed->team == team;
    int32_t previousGroup = -1;
    bool previousDecision = false;
    for (int slot = 0; slot < CWeaponSystem::MAX_WEAPONS; ++slot)
    {
        CWeapon* weapon = weaponSystem->weapon(slot);
        if (weapon == nullptr)
        {
            continue;
        }
        const int32_t group = weapon->groupId;
        // Groups 2, 2, 5, 2 ask slots 0, 2 and 3; slot 1 copies slot 0. A weapon of group -1
        // decides for itself. Empty slots leave previousGroup alone and so do not break a run.
        if (group == -1 || group != previousGroup)
        {
            previousDecision = weapon->trackTarget(target, fireEagerness, aimAccuracy, sameTeam);
        }
        if (previousDecision)
        {
            weaponSystem->setTrigger(true, slot);
        }
        previousGroup = group;
    }
}

void CBunker::endEffectA()
{
    CCombatVehicle::endEffectA();
    // The base call comes first because the shell count tested here has to be the one it leaves.
    if (shells[0] >= 1)
    {
        return;
    }
    const CVehicleAI* ai = vehicleAIOf(*this);
    if ((ai != nullptr && ai->aiActive) || driver != nullptr)
    {
        engine.startIfStopped(false);
    }
}
