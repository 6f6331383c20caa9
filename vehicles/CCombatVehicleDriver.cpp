/*
 * Moves a pedestrian between the world and the driver's seat, and finds out by which door it can
 * leave. takeDriver pulls it out of the world's lists and ties team, carried flag and countdowns
 * to the vehicle; releaseDriver undoes this. The seat's counted reference keeps the pedestrian
 * alive while the lists give up theirs. To get out, exitActionFor tests the doors and leaveBy
 * turns its answer into an ejection and an action.
 */
#include "ai/CVehicleAI.h"
#include "core/CGameClock.h"
#include "core/CList.h"
#include "core/WorldGlobals.h"
#include "display/CCameraManager.h"
#include "objects/CFlag.h"
#include "objects/CPedestrian.h"
#include "objects/CScoreBoard.h"
#include "physics/CCollisionVolume.h"
#include "physics/CCollisionWorld.h"
#include "terrain/CTerrain.h"
#include "terrain/SegmentHit.h"
#include "vehicles/CCombatVehicle.h"

namespace
{
constexpr float EXIT_REACH = 1.5;  // the exit point lies this far out, in door offsets
constexpr float EXIT_CLIMB = 0.8f; // the steepest rise the exit point climbs onto
const CVector3 EXIT_LIFT(0.0f, 0.25f, 0.0f);
constexpr int CAMERA_MODE_CHASE = 1;
constexpr int CAMERA_MODE_TARGET = 2;

// A seated driver is no object of the world: out of its object and update lists (each giving
// up the reference it held), the collision world and the terrain's lists.
void leaveWorld(CPedestrian& pedestrian)
{
    if (gMissionObjects != nullptr)
    {
        // The entry is unlinked before its reference is released, and the walk stops there, as the
        // list has just changed under it.
        for (CObjectHeader* o = gMissionObjects->first(); o != nullptr; o = gMissionObjects->next())
        {
            if (o == &pedestrian)
            {
                gMissionObjects->removeCurrent();
                pedestrian.release();
                break;
            }
        }
    }
    bool listed = false;
    if (gUpdateList != nullptr)
    {
        gUpdateList->remove(&pedestrian, &listed);
    }
    // Only a pedestrian that was in the update list has a reference there to give up; releasing
    // regardless would take away one held by somebody else.
    if (listed)
    {
        pedestrian.release();
    }
    if (gCollisionWorld != nullptr && pedestrian.collisionTree)
    {
        gCollisionWorld->removeMovingVolume(pedestrian.collisionTree.get());
    }
    if (gTerrain != nullptr)
    {
        gTerrain->removeObject(&pedestrian, true);
    }
}

// A driver getting out becomes an object of the world again, each list holding a reference.
void joinWorld(CPedestrian& pedestrian)
{
    if (gMissionObjects != nullptr)
    {
        // The reference is taken before the list gets the pointer, matching the release in
        // leaveWorld.
        pedestrian.addRef();
        gMissionObjects->append(&pedestrian);
    }
    if (gUpdateList != nullptr)
    {
        pedestrian.addRef();
        gUpdateList->append(&pedestrian);
    }
    if (gCollisionWorld != nullptr && pedestrian.collisionTree)
    {
        gCollisionWorld->addVolume(pedestrian.collisionTree.get());
    }
    if (gTerrain != nullptr)
    {
        gTerrain->insertObject(&pedestrian, true);
    }
}
} // namespace

// The pedestrian must not be null; it is used without a check.
void CCombatVehicle::takeDriver(CPedestrian* pedestrian)
{
    // The player's view of a target goes back to following the player's own vehicle.
    if (pedestrian == gUserEntity && gCameraManager != nullptr &&
        gCameraManager->mode == CAMERA_MODE_TARGET)
    {
        gCameraManager->setMode(CAMERA_MODE_CHASE);
    }
    if (driver != nullptr)
    {
        driver->release();
        driver = nullptr;
    }
    // The seat's reference comes first, so that leaving the world's lists cannot end the
    // pedestrian.
    pedestrian->addRef();
    // A pedestrian already marked as seated is not taken out of the lists a second time.
    if (!pedestrian->inVehicle)
    {
        leaveWorld(*pedestrian);
        pedestrian->inVehicle = 1;
        pedestrian->setHidden(true, true);
        // This element is 1 on an upright vehicle and drops below 0 once it has tipped by more
        // than 90 degrees, so an overturned vehicle is put back on the ground.
        if (transform.m[1][1] < 0.0f)
        {
            placeOnGround(transform, 0.0f);
        }
    }
    driver = pedestrian;
    stateFlags &= ~DRIVERLESS;
    pedestrian->setTargetVehicle(this);
    pedestrian->setVehicle(this);
    const int32_t driverTeam = pedestrian->team;
    // A driver of team 2 makes both values 2. A driver without a team entering a vehicle of team 1
    // leaves lastTeam at 1 while team becomes 0.
    lastTeam = driverTeam != 0 ? driverTeam : team;
    team = driverTeam;
    if (pedestrian->getPlayerId() != 0)
    {
        engine.setSiren(true, true);
    }
    if (pedestrian->carried != nullptr)
    {
        pedestrian->carried->passFromPedestrianTo(this);
    }
    // releaseDriver sets these the other way round: 0.5 for the pedestrian, 0 for the vehicle.
    countdown = 0.5f;
    pedestrian->countdown = 0.0f;
    awake = 1;
    // Drops the record's own reference, which is harmless to the new driver because the seat holds
    // another, and closes the record to further requests.
    setBoardingPedestrian(nullptr, false);
}

CPedestrian* CCombatVehicle::ejectDriver(int) { return releaseDriver(true); }

CPedestrian* CCombatVehicle::releaseDriver(bool intoWorld)
{
    if (driver == nullptr)
    {
        return nullptr;
    }
    CPedestrian* pedestrian = driver;
    // Cleared first, so that the calls below already find the seat empty. The seat's reference
    // lives on in the local pointer until the last line.
    driver = nullptr;
    if (pedestrian->inVehicle)
    {
        if (intoWorld && pedestrian->isActivated())
        {
            joinWorld(*pedestrian);
        }
        pedestrian->inVehicle = 0;
        pedestrian->setHidden(false, true);
    }
    stateFlags |= DRIVERLESS;
    pedestrian->setVehicle(nullptr);
    lastTeam = team;
    team = 0;
    if (CVehicleAI* ai = vehicleAIOf(*this))
    {
        ai->setTarget(nullptr); // an empty vehicle chases nobody
    }
    pedestrian->countdown = 0.5f;
    countdown = 0.0f;
    // The flag goes back to the pedestrian while the seat's reference still keeps it alive.
    if (carried != nullptr)
    {
        carried->passFromVehicleTo(pedestrian);
    }
    // A count of 0 means that this was the last reference and the pedestrian is gone, so callers
    // get null instead of a dangling pointer.
    return pedestrian->release() == 0 ? nullptr : pedestrian;
}

CMatrix43& CCombatVehicle::getDoorTransform(CMatrix43& out, float side) const
{
    const CMatrix43& base = doorBase();
    out = base;
    CVector3 turned;
    // With the default offset, side -1 turns (-2, 0.3, 0) by the base frame; the result is then
    // added to the frame's position in row 3. The indexing below needs x, y and z to lie next to
    // each other.
    base.rotateVector(turned, CVector3(side * doorOffset.x, doorOffset.y, doorOffset.z));
    for (int i = 0; i < 3; ++i)
    {
        out.m[3][i] += (&turned.x)[i];
    }
    return out;
}

bool CCombatVehicle::isDoorClear(float side)
{
    CMatrix43 door;
    const CVector3 at = transform.row(3);
    const CVector3 d = vectorSubtract(getDoorTransform(door, side).row(3), at);
    CVector3 exit = vectorAdd(at, vectorScale(EXIT_REACH, d));
    const float h = groundHeightAt(exit.x, exit.y, exit.z, nullptr, nullptr, false);
    const float reach = d.length();
    // On a level vehicle with the default offset, reach is about 2.02, so ground up to about 1.6
    // above the exit point lifts it. Behind a steeper rise the point stays under the ground. The
    // check on reach prevents a division by zero.
    if (h > exit.y && reach > 0.0f && (h - exit.y) / reach < EXIT_CLIMB)
    {
        exit.y = h;
    }
    if (gTerrain == nullptr)
    {
        return true;
    }
    SegmentHit hit;
    // The segment starts at the vehicle itself, which would otherwise block its own door.
    hit.ignoreObject = this;
    return !gTerrain->intersectSegment(vectorAdd(at, EXIT_LIFT), vectorAdd(exit, EXIT_LIFT), &hit,
                                       2);
}

void CCombatVehicle::setBoardingPedestrian(CPedestrian* pedestrian, bool accepted)
{
    if (pedestrian == nullptr)
    {
        if (boardingPed != nullptr)
        {
            boardingPed->release();
        }
        boardingPed = nullptr;
        boardingState = -1;
        return;
    }
    // 1 is accepted and -1 closed, and both turn new requests away. A refused record (2) may be
    // replaced by a later request.
    if (boardingState == 1 || boardingState == -1)
    {
        return;
    }
    if (boardingPed != nullptr)
    {
        boardingPed->release();
    }
    pedestrian->addRef();
    boardingPed = pedestrian;
    boardingState = accepted ? 1 : 2;
    boardingTime = gGameClock.elapsedTime();
}

int32_t CCombatVehicle::exitActionFor(bool force)
{
    if (isDoorClearPositive())
    {
        return 14;
    }
    if (isDoorClearNegative())
    {
        return 15;
    }
    return force ? 14 : 0;
}

CPedestrian* CCombatVehicle::leaveBy(int32_t exitAction)
{
    if (exitAction == 0)
    {
        return nullptr;
    }
    // The qualified name calls this class's version even where a derived class overrides
    // ejectDriver.
    CPedestrian* pedestrian = CCombatVehicle::ejectDriver(1);
    if (pedestrian != nullptr)
    {
        pedestrian->setAction(exitAction, 1);
    }
    return pedestrian;
}
