/*
 * Gets pedestrians into and out of vehicles and lets them work switches and right overturned cars.
 * useNearby() looks for something in reach and, for a vehicle, stores it as targetVehicle and
 * starts action 16. seatInTarget() then carries the boarding through its stages until the vehicle
 * takes its driver, unless cancelBoarding() ends it first. exitVehicle() puts the pedestrian back
 * at a door and clears the target.
 */
#include "core/CGameClock.h"
#include "core/CList.h"
#include "core/WorldGlobals.h"
#include "objects/CGate.h"
#include "objects/CPedestrian.h"
#include "physics/CRigidBody.h"
#include "sound/CSoundInstance.h"
#include "sound/CSoundManager.h"
#include "vehicles/CBunker.h"
#include "vehicles/CCar.h"
#include "vehicles/CCombatVehicle.h"
#include "weapons/CMapWallContact.h"

namespace
{
constexpr float USE_COOLDOWN = 0.2f; // seconds
constexpr float REACH_SQUARED = 100.0f;
constexpr float DOOR_REACH_SQUARED = 3.24f; // 1.8 units, heights counted at a tenth
constexpr float FACING = 0.3f;
constexpr float SWITCH_REACH_SQUARED = 4.0f;
constexpr float SWITCH_FACING = -0.5f;
constexpr float BOARDABLE_SPEED = 5.0f;
constexpr double REMOTE_BOARDING_SECONDS = 4.0;

CMatrix43 doorTransform(const CCombatVehicle& vehicle, float side)
{
    CMatrix43 door;
    return side > 0.0f ? vehicle.getDoorTransformPositive(door)
                       : vehicle.getDoorTransformNegative(door);
}

CCombatVehicle* asVehicle(CEntity* entity)
{
    return entity != nullptr && entity->isKindOf(CCombatVehicle::TAG)
               ? static_cast<CCombatVehicle*>(entity)
               : nullptr;
}
} // namespace

bool CPedestrian::useNearby()
{
    if (countdown > 0.001f)
    {
        return false;
    }
    // Started before the search, so a press that finds nothing also costs the 0.2 seconds.
    countdown = USE_COOLDOWN;
    if (gMissionObjects == nullptr)
    {
        return false;
    }
    // The list keeps its own place for first() and next(), so it is copied before any action runs
    // that might walk or change it.
    std::vector<CObjectHeader*> objects;
    for (CObjectHeader* item = gMissionObjects->first(); item != nullptr;
         item = gMissionObjects->next())
    {
        objects.push_back(item);
    }
    // The first match in list order wins, not the nearest. Righting a car does not end the search,
    // so another object may still be used by the same press.
    for (CObjectHeader* item : objects)
    {
        if (item->isKindOf(CCombatVehicle::TAG))
        {
            CEntity* candidate = static_cast<CEntity*>(item);
            bool pushed = false;
            if (canBoard(this, candidate, pushed))
            {
                boarding = 1;
                boardingStart = gGameClock.elapsedTime();
                setTargetVehicle(candidate);
                setAction(16, 1);
                return true;
            }
            if (pushed)
            {
                pushTarget = candidate;
            }
        }
        else if (item->isKindOf(CSwitch::TAG))
        {
            CSwitch* lever = static_cast<CSwitch*>(item);
            const CVector3 apart = vectorSubtract(lever->transform.row(3), transform.row(3));
            // Within 2 units and roughly face to face: opposite headings give -1 and pass, while
            // headings at a right angle give 0 and fail.
            if (apart.dot(apart) < SWITCH_REACH_SQUARED &&
                lever->transform.row(2).dot(transform.row(2)) < SWITCH_FACING)
            {
                // Chosen from the state before the switch changes, so it has to come before
                // toggle().
                setAction(lever->on ? 27 : 26, 1);
                lever->toggle();
                return true;
            }
        }
    }
    return false;
}

// Besides answering, this may act: an overturned car in reach is pushed, which sets pushed and
// returns false so that the caller does not board it.
bool CPedestrian::canBoard(CPedestrian* pedestrian, CEntity* entity, bool& pushed)
{
    pushed = false;
    CCombatVehicle* vehicle = asVehicle(entity);
    if (vehicle == nullptr || (vehicle->stateFlags & KILLED) || !vehicle->boardable ||
        vehicle->getSpeed() > BOARDABLE_SPEED)
    {
        return false;
    }
    const CVector3 from = pedestrian->transform.row(3);
    CVector3 d = vectorSubtract(vehicle->transform.row(3), from);
    if (d.x * d.x + d.z * d.z > REACH_SQUARED)
    {
        return false;
    }
    const float length = d.length();
    d = length > 0.0f ? vectorScale(1.0f / length, d) : d;
    // A value above 0.3 allows the vehicle to lie up to about 72 degrees off the pedestrian's
    // heading.
    const bool faces = pedestrian->transform.row(2).dot(d) > FACING;
    for (const float side : {1.0f, -1.0f})
    {
        CVector3 e = vectorSubtract(doorTransform(*vehicle, side).row(3), from);
        // A door 1 unit away on the ground and 5 units higher counts as 1 + 0.25 = 1.25, well
        // within 3.24.
        e.y *= 0.1f;
        if (e.dot(e) < DOOR_REACH_SQUARED && faces)
        {
            // The y part of the up axis is negative when the vehicle lies upside down. Vehicles
            // that are not a CCar are boarded even then.
            if (vehicle->transform.m[1][1] < 0.0f && vehicle->isKindOf(CCar::TAG))
            {
                pedestrian->flipCar(vehicle, -side);
                pushed = true;
                return false;
            }
            return true;
        }
    }
    return false;
}

void CPedestrian::flipCar(CEntity* car, float side)
{
    // Just the machine that simulates the car moves it, but the sound plays either way.
    if (car->remoteWord == 0)
    {
        // An overturned car's up axis points down, so the negative factor lifts it: (0, -1, 0)
        // becomes 4.5 upward.
        const CVector3 push = vectorAdd(vectorScale(2.0f * side, car->transform.row(0)),
                                        vectorScale(-4.5f, car->transform.row(1)));
        car->setBodyTransform(car->transform, push, CVector3(0.0f, 0.0f, 3.0f * side));
    }
    if (pushSound != nullptr)
    {
        pushSound->setPosition(transform.row(3));
        CSoundManager::playSound(pushSound, -1);
    }
}

// Returns true only when a boarding of this very seat was ended and its target kept. False can
// mean that nothing matched or that the boarding was undone, with the target dropped and action 1
// set.
bool CPedestrian::cancelBoarding(CEntity* seat, bool keep)
{
    if (!boarding || seat == nullptr || seat != targetVehicle)
    {
        return false;
    }
    boarding = 0;
    if (keep)
    {
        return true;
    }
    setTargetVehicle(nullptr);
    setAction(1, 1);
    return false;
}

CMatrix43& CPedestrian::getCarrierTransform(CMatrix43& out)
{
    // For a bunker the seat's own transform is used instead of the whole structure's; on foot it
    // is the pedestrian's.
    out = vehicle == nullptr                ? transform
          : vehicle->isKindOf(CBunker::TAG) ? static_cast<CBunker*>(vehicle)->seatTransform()
                                            : vehicle->transform;
    return out;
}

// Boarding (16), reaching the vehicle (17) and taking the seat (20).
void CPedestrian::seatInTarget()
{
    if (action == 16)
    {
        if (remoteWord != 0)
        {
            return; // a remote pedestrian waits for its state
        }
        if (targetVehicle == nullptr)
        {
            boarding = 0;
            // The target is gone, so the pedestrian returns to action 1 instead of waiting.
            setAction(1, 1);
        }
        else if (targetVehicle->remoteWord == 0)
        {
            setAction(17, 1);
        }
        else if (gGameClock.elapsedTime() > boardingStart + REMOTE_BOARDING_SECONDS)
        {
            cancelBoarding(targetVehicle, false);
        }
        return;
    }
    if (action == 17)
    {
        // A remote pedestrian need not wait for the vehicle to be simulated here.
        if (targetVehicle != nullptr && (remoteWord != 0 || targetVehicle->remoteWord == 0))
        {
            setAction(ACTION_DRIVING, 1);
        }
        return;
    }
    CCombatVehicle* seat = asVehicle(targetVehicle);
    if (seat == nullptr)
    {
        return;
    }
    // The lamp and the visible body are switched off while the pedestrian is still in the world's
    // lists, before takeDriver() removes it.
    switchHeadLamp(false);
    setHidden(true, false);
    boarding = 0;
    seat->takeDriver(this); // out of the world's lists and in the vehicle
    if (enterVehicleSound != nullptr)
    {
        enterVehicleSound->setPosition(seat->transform.row(3));
        CSoundManager::playSound(enterVehicleSound, -1);
    }
}

// Leaving through the positive (14) or negative (15) door, diving clear with a roll.
void CPedestrian::exitVehicle(int32_t exitAction)
{
    const float side = exitAction == 14 ? 1.0f : -1.0f;
    CCombatVehicle* seat = asVehicle(targetVehicle);
    // Without a vehicle the pedestrian stays where it is, but the target is still cleared and the
    // action still set.
    if (seat != nullptr)
    {
        transform = doorTransform(*seat, side);
        if (wallContact)
        {
            wallContact->setup(MASS, transform.row(3));
        }
        // The height is reset to the door, so a drop is not measured from where the pedestrian
        // last touched the ground.
        referenceHeight = transform.m[3][1];
        const int32_t slot = exitAction == 14 ? 5 : 6;
        setAnimSequence(animationTable[slot], 0, false);
        // The roll is entered at time 0.5 instead of at its beginning.
        setAnimTime(0.5f, false);
        animationSlot = slot;
        groundState = 0;
        velocity = CVector3();
        acceleration = CVector3(0.0f, -9.8f, 0.0f);
        if (rigidBody != nullptr)
        {
            rigidBody->setState(transform, velocity, CVector3());
            rigidBody->savePreviousState();
        }
        if (seat->isKindOf(CCar::TAG))
        {
            // The head lamp takes over the state of the car's lights.
            switchHeadLamp(static_cast<CCar*>(seat)->lightsOn != 0);
        }
    }
    setTargetVehicle(nullptr);
    // Written directly and not through setAction(), because the matching animation slot, 5 or 6,
    // was already started above.
    action = exitAction == 14 ? 4 : 5;
}
