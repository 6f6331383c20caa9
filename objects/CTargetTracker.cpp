/*
 * Keeps the shared list of objects that can be targeted and, for each actor, chooses a target and
 * builds up a weapon lock on it. update() drives this: it finds a target for the player when there
 * is none, drops one that is no longer valid and raises lockProgress while the selected weapon can
 * lock. getLockedTarget() hands out the target's vehicle once the lock is complete. The trackers
 * share the list and its change stamp, which tells setTarget() when its remembered position has to
 * be checked again.
 */
#include "objects/CTargetTracker.h"

#include "core/ArchiveStream.h"
#include "core/CEntity.h"
#include "core/CGameClock.h"
#include "core/CGameConfig.h"
#include "display/CCameraManager.h"
#include "display/CameraGlobals.h"
#include "objects/CActor.h"
#include "objects/CCtfBase.h"
#include "objects/CPedestrian.h"
#include "objects/CScoreBoard.h"
#include "vehicles/CBunker.h"
#include "vehicles/CCombatVehicle.h"
#include "weapons/CWeapon.h"
#include "weapons/CWeaponSystem.h"

namespace
{
constexpr uint32_t PEDESTRIAN_TAG = typeTag("PEDO");
constexpr float NEAREST_LIMIT = 1e10f;      // squared distance beyond which nobody is nearest
constexpr float AUTO_CHOICE_SECONDS = 1.8f; // in camera mode 2, lost targets wait this long
constexpr float CAMERA_RESET_SECONDS = 3.0f;
constexpr float FRIEND_LOST_TIMER = -30.0f;
constexpr int REAR_MOUNT = 3;

// Null for a missing object, one that is not a pedestrian, a pedestrian on foot and one in some
// other kind of vehicle, so callers need only one test.
CCombatVehicle* seatOf(CObjectHeader* object)
{
    if (object == nullptr || !object->isKindOf(PEDESTRIAN_TAG))
    {
        return nullptr;
    }
    CEntity* seat = static_cast<CPedestrian*>(object)->vehicle;
    return seat != nullptr && seat->isKindOf(CCombatVehicle::TAG)
               ? static_cast<CCombatVehicle*>(seat)
               : nullptr;
}

bool engineRuns(const CCombatVehicle& vehicle)
{
    return vehicle.engine.running != 0 && vehicle.engine.disabled == 0;
}

bool isKilledEntity(CObjectHeader* object)
{
    return object->isKindOf(CEntity::TAG) &&
           (static_cast<CEntity*>(object)->stateFlags & CEntity::KILLED) != 0;
}

// Objects that are not entities count as team 0, which isEnemy() takes as belonging to no side.
int32_t teamOf(CObjectHeader* object)
{
    return object->isKindOf(CEntity::TAG) ? static_cast<CEntity*>(object)->team : 0;
}
} // namespace

CPtrList<CObjectHeader>* gTargetableList = nullptr;
int32_t gTargetableCount = 0;
// Frame of the last removal or reordering, or -1 before the first. Adding an object does not stamp
// it.
int32_t gTargetableListChanged = -1;

void registerTargetable(CObjectHeader* object)
{
    if (gTargetableList == nullptr)
    {
        gTargetableList = new CPtrList<CObjectHeader>();
    }
    gTargetableList->append(object);
    ++gTargetableCount;
}

void unregisterTargetable(CObjectHeader* object)
{
    if (gTargetableList == nullptr)
    {
        return;
    }
    for (CObjectHeader* item = gTargetableList->first(); item != nullptr;
         item = gTargetableList->next())
    {
        if (item == object)
        {
            gTargetableList->removeCurrent();
            gTargetableListChanged = int32_t(gGameClock.frameCount);
            // The list exists only while it has entries: the last one out deletes it and the next
            // registration makes a new one. Hence the null tests before it is walked, and the
            // return straight after the removal.
            if (--gTargetableCount == 0)
            {
                delete gTargetableList;
                gTargetableList = nullptr;
            }
            return;
        }
    }
}

CTargetTracker::CTargetTracker(CActor* trackerOwner) : owner(trackerOwner)
{
    registerTargetable(owner);
}

CTargetTracker::~CTargetTracker()
{
    // Gives back the reference held on the target.
    clearTarget();
    if (owner != nullptr)
    {
        unregisterTargetable(owner);
    }
}

void CTargetTracker::clearTarget()
{
    if (target != nullptr)
    {
        target->release();
        target = nullptr;
    }
    cursorNode = nullptr;
    lockProgress = 0.0f;
}

namespace
{
// Moves the object's entry to the tail (or the head) of the targetable list: a change of it.
void reinsertTargetable(CObjectHeader* object, bool atTail)
{
    // The caller has made sure that the list exists. An object that is not in it is left out, and
    // the stamp stays unchanged.
    for (CObjectHeader* item = gTargetableList->first(); item != nullptr;
         item = gTargetableList->next())
    {
        if (item == object)
        {
            gTargetableList->removeCurrent();
            if (atTail)
            {
                gTargetableList->append(object);
            }
            else
            {
                gTargetableList->pushFront(object);
            }
            gTargetableListChanged = int32_t(gGameClock.frameCount);
            return;
        }
    }
}

bool isListed(const CObjectHeader* object)
{
    if (gTargetableList == nullptr)
    {
        return false;
    }
    for (CObjectHeader* item = gTargetableList->first(); item != nullptr;
         item = gTargetableList->next())
    {
        if (item == object)
        {
            return true;
        }
    }
    return false;
}
} // namespace

// A vehicle is targeted through its driver; only pedestrians are targets.
void CTargetTracker::setTarget(CEntity* object, bool reorder)
{
    if (object != nullptr)
    {
        // May change the object or leave none, so the kind test and the comparison with the
        // current target have to come after it.
        object = object->getOperator();
    }
    if (object != nullptr && !object->isKindOf(PEDESTRIAN_TAG))
    {
        object = nullptr;
    }
    if (target != nullptr && !target->isAlive())
    {
        clearTarget();
    }
    if (object == target)
    {
        return;
    }
    // Equal stamps are checked too, because a second change in the same frame carries the same
    // number. A target that has left the list is dropped here.
    if (gTargetableListChanged >= cursorStamp)
    {
        cursorNode = target != nullptr && isListed(target) ? target : nullptr;
        if (target != nullptr && cursorNode == nullptr)
        {
            clearTarget();
        }
        cursorStamp = gTargetableListChanged;
    }
    // With a current target the new one goes to the tail of the list, without one to the head.
    // clearTarget() resets cursorNode, so this has to come before it.
    if (object != nullptr && reorder && cursorNode != object && gTargetableList != nullptr)
    {
        reinsertTargetable(object, cursorNode != nullptr);
    }
    clearTarget();
    if (object == nullptr)
    {
        return;
    }
    // The tracker holds one reference on its target until clearTarget() releases it.
    object->addRef();
    target = object;
    cursorNode = object;
    static_cast<CActor*>(object)->resetHoldTimer();
    lockProgress = 0.0f;
}

// Sets the lock outright instead of letting it build up: full or empty for kinds 1 and 2. Any
// other kind empties it and leaves lockKind as it was.
void CTargetTracker::setLockState(bool locked, int32_t kind)
{
    if (kind == 1 || kind == 2)
    {
        lockProgress = locked ? 1.0f : 0.0f;
        lockKind = kind;
        return;
    }
    lockProgress = 0.0f;
}

bool CTargetTracker::transfer(FILE* stream, bool writing, bool text)
{
    if (writing)
    {
        saveEntityRef(stream, target, text);
    }
    else
    {
        // Only the index is kept while reading; resolveAfterLoad() turns it into an entity later.
        pendingTarget = loadEntityIndex(stream, text);
    }
    if (!serializeFloat(stream, range, writing, text) ||
        !serializeFloat(stream, lockProgress, writing, text))
    {
        return false;
    }
    if (!writing)
    {
        noTargetTimer = 0.0f;
        // Derived rather than stored: a range of 200 gives 0.005, and a range of 0 gives 0 instead
        // of a division by zero.
        inverseRange = range != 0.0f ? 1.0f / range : 0.0f;
    }
    return true;
}

bool CTargetTracker::resolveAfterLoad()
{
    // -1 means that there is no target to restore. The index is used up below, so a second call
    // would clear the target that the first one set.
    if (pendingTarget == -1)
    {
        clearTarget();
        return true;
    }
    CEntity* object = entityFromIndex(pendingTarget);
    pendingTarget = -1;
    setTarget(object, true);
    return object != nullptr;
}

// Measures from carrier to carrier, so for seated pedestrians it is the position of what carries
// them that counts. The owner is cast without a test and has to be a pedestrian.
CVector3 CTargetTracker::getTargetOffset(CObjectHeader* object)
{
    CMatrix43 from;
    static_cast<CPedestrian*>(owner)->getCarrierTransform(from);
    CVector3 to = object->transform.row(3);
    if (object->isKindOf(PEDESTRIAN_TAG))
    {
        CMatrix43 carrier;
        to = static_cast<CPedestrian*>(object)->getCarrierTransform(carrier).row(3);
    }
    return vectorSubtract(to, from.row(3));
}

bool CTargetTracker::isInRange(CObjectHeader* object)
{
    const CVector3 offset = getTargetOffset(object);
    // Height is ignored and squares are compared: with range 100, an offset of (60, 500, 70) gives
    // 8500 against 10000 and is in range.
    return offset.x * offset.x + offset.z * offset.z < range * range;
}

bool CTargetTracker::isEnemy(CObjectHeader* object)
{
    const int32_t team = teamOf(object);
    if (team == 0)
    {
        return false;
    }
    // In a network game anyone with a team counts as an enemy, the owner's own team included.
    if (gGameConfig != nullptr && gGameConfig->networkGame)
    {
        return true;
    }
    return team != owner->team;
}

bool CTargetTracker::isValidTarget(CObjectHeader* object)
{
    if (object == nullptr || object == owner || !object->isKindOf(PEDESTRIAN_TAG))
    {
        return false;
    }
    CCombatVehicle* seat = seatOf(object);
    if (seat == nullptr || (seat->stateFlags & CEntity::KILLED))
    {
        return false;
    }
    // The player's opponents see every seated pedestrian, near or far.
    CCombatVehicle* ownSeat = seatOf(owner);
    if ((gUserEntity == nullptr || owner->team != gUserEntity->team) && ownSeat != nullptr &&
        ownSeat->weaponSystem && ownSeat->weaponSystem->kinds[0] != 0)
    {
        return true;
    }
    // For the player's side the target's engine has to be running and the target within range.
    return engineRuns(*seat) && isInRange(object);
}

// Widens isValidTarget() for two network modes: hot potato also accepts pedestrians without a
// combat vehicle, and capture the flag accepts bases, both only within range. Everything else
// falls through to the ordinary test.
bool CTargetTracker::isEligible(CObjectHeader* object)
{
    const int32_t mode = gScoreBoard != nullptr ? gScoreBoard->gameMode : MODE_NONE;
    if (gGameConfig == nullptr || !gGameConfig->networkGame)
    {
        return isValidTarget(object);
    }
    if (mode == MODE_HOT_POTATO)
    {
        if (object == nullptr || object == owner || isKilledEntity(object))
        {
            return false;
        }
        if (object->isKindOf(PEDESTRIAN_TAG) && seatOf(object) == nullptr)
        {
            return isInRange(object);
        }
    }
    else if (mode == MODE_CAPTURE_THE_FLAG)
    {
        if (object == nullptr || isKilledEntity(object))
        {
            return false;
        }
        if (object->isKindOf(CCtfBase::TAG))
        {
            return isInRange(object);
        }
    }
    return isValidTarget(object);
}

CWeapon* CTargetTracker::getLockingWeapon()
{
    CCombatVehicle* seat = seatOf(owner);
    if (target == nullptr || !isEligible(target) || seat == nullptr || !engineRuns(*seat) ||
        !seat->weaponSystem || !seat->weaponSystem->canAimSelectedWeapon())
    {
        return nullptr;
    }
    CWeapon* selected = seat->weaponSystem->weapon(seat->weaponSystem->selectedWeapon);
    if (selected == nullptr)
    {
        return nullptr;
    }
    const CVector3 offset = getTargetOffset(target);
    const float d = offset.length();
    CMatrix43 carrier;
    static_cast<CPedestrian*>(owner)->getCarrierTransform(carrier);
    // Splits the offset into parts along the carrier's forward, up and side axes. For a rear mount
    // the forward part changes sign, so that the same tests cover what lies behind.
    float f = offset.dot(carrier.row(2));
    const float u = offset.dot(carrier.row(1));
    const float s = offset.dot(carrier.row(0));
    if (selected->mountKind == REAR_MOUNT)
    {
        f = -f;
    }
    // The first test keeps f from being negative, which the squares alone would not notice. Kind 1
    // is narrower sideways: with f = 10 and u = 0, a side offset of 3 locks (100 > 67.5) but 4
    // does not (100 < 120), while the other kinds still accept 4 (100 > 48).
    const bool locks = selected->lockKind == 1
                           ? f >= 0.7071f * d && f * f > u * u && f * f > 7.5f * s * s
                           : f >= 0.832f * d && f * f > 3.0f * u * u && f * f > 3.0f * s * s;
    return locks ? selected : nullptr;
}

void CTargetTracker::update(float dt)
{
    if (target == nullptr)
    {
        noTargetTimer += dt;
    }
    else
    {
        noTargetTimer = target->team == owner->team ? FRIEND_LOST_TIMER : 0.0f;
    }
    const bool cameraMode2 = gCameraManager != nullptr && gCameraManager->mode == 2;
    // Only the player's tracker looks for a target by itself. selectNext() sits inside the
    // condition, so it runs only when the tests before it pass, and camera mode 2 is left only
    // after it has found nothing and three seconds have gone by.
    if (owner == gUserEntity && target == nullptr &&
        (!cameraMode2 || noTargetTimer > AUTO_CHOICE_SECONDS) && !selectNext(1, true, true) &&
        noTargetTimer > CAMERA_RESET_SECONDS && cameraMode2)
    {
        gCameraManager->setMode(1);
        noTargetTimer = 0.0f;
    }
    // Also true without a target, so the code below can rely on having one.
    if (!isValidTarget(target))
    {
        clearTarget();
        return;
    }
    const CWeapon* weapon = getLockingWeapon();
    if (weapon == nullptr)
    {
        lockProgress = 0.0f;
        return;
    }
    // A lock built for one kind does not carry over to another, so changing weapon kind starts
    // again from zero.
    if (weapon->lockKind != lockKind)
    {
        lockProgress = 0.0f;
        lockKind = weapon->lockKind;
    }
    // The cap lands on exactly 1.0, which getLockedTarget() compares for equality.
    lockProgress = std::min(lockProgress + dt * LOCK_RATE, 1.0f);
}

bool CTargetTracker::selectNext(int, bool enemies, bool commit)
{
    return selectTarget(enemies, commit);
}

bool CTargetTracker::selectTarget(bool enemies, bool commit)
{
    if (gTargetableList == nullptr)
    {
        return false;
    }
    // Steps through the list only when the current target is on the side asked for; otherwise the
    // nearest candidate is taken.
    const bool cycling = target != nullptr && isEnemy(target) == enemies;
    CObjectHeader* firstCycling = nullptr;
    CObjectHeader* nextCycling = nullptr;
    CObjectHeader* nearest = nullptr;
    float nearestDistance = NEAREST_LIMIT;
    bool passedTarget = false;
    std::vector<CObjectHeader*> walk;
    for (CObjectHeader* item = gTargetableList->first(); item != nullptr;
         item = gTargetableList->next())
    {
        walk.push_back(item); // the checks below may walk the list themselves
    }
    for (CObjectHeader* item : walk)
    {
        if (item == target)
        {
            passedTarget = true;
            continue;
        }
        if (!isValidTarget(item) || isEnemy(item) != enemies)
        {
            continue;
        }
        // Candidates whose hold timer is still within its limit are taken in list order instead of
        // by distance. With A, T and B all held, T gives way to B, and from B the choice wraps
        // round to A.
        if (cycling && static_cast<CActor*>(item)->holdTimerWithin())
        {
            firstCycling = firstCycling != nullptr ? firstCycling : item;
            if (passedTarget)
            {
                nextCycling = item;
                break;
            }
            continue;
        }
        const CVector3 offset = getTargetOffset(item);
        const float distance = offset.dot(offset);
        if (distance < nearestDistance)
        {
            nearestDistance = distance;
            nearest = item;
        }
    }
    // The next held candidate after the target comes first, then the nearest of the others, then
    // the first held one.
    CObjectHeader* result = nextCycling != nullptr ? nextCycling
                            : nearest != nullptr   ? nearest
                                                   : firstCycling;
    if (commit && result != nullptr)
    {
        // The list is reordered only for a choice made by distance; stepping through it has to
        // leave the order alone, or the cycle would change under way.
        setTarget(static_cast<CEntity*>(result), nextCycling == nullptr && result == nearest);
    }
    return result != nullptr;
}

CEntity* CTargetTracker::getLockedTarget(CEntity* shooter, int32_t kind)
{
    // The lock has to be complete and of the kind asked for. The result is the target's vehicle,
    // subject to a last test that depends on the kind.
    if (seatOf(owner) == nullptr || target == nullptr || lockProgress != 1.0f || lockKind != kind)
    {
        return nullptr;
    }
    CEntity* vehicle = target->getVehicle();
    if (kind == 1)
    {
        return vehicle->isTargetableBy(shooter, 0) ? vehicle : nullptr;
    }
    if (kind == 2)
    {
        return vehicle->isVisibleTo(true) ? vehicle : nullptr;
    }
    return nullptr;
}
