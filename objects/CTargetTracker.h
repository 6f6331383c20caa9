#pragma once

#include "core/CList.h"
#include "core/CVector3.h"

#include <cstdint>
#include <cstdio>

class CActor;
class CEntity;
class CObjectHeader;
class CWeapon;

// The objects that target trackers choose from: every pedestrian with a tracker and every
// capture-the-flag base. The list exists while anything is registered.
extern CPtrList<CObjectHeader>* gTargetableList;
extern int32_t gTargetableCount;
extern int32_t gTargetableListChanged; // frame count of the last change, -1 at start

void registerTargetable(CObjectHeader* object);
void unregisterTargetable(CObjectHeader* object);

// A pedestrian's choice of target and the weapon lock it builds on it.
class CTargetTracker
{
  public:
    explicit CTargetTracker(CActor* trackerOwner);
    ~CTargetTracker();
    CTargetTracker(const CTargetTracker&) = delete;
    CTargetTracker& operator=(const CTargetTracker&) = delete;

    static constexpr float DEFAULT_RANGE = 300.0f;
    static constexpr float LOCK_RATE = 0.5f; // progress per second: a lock takes two seconds

    // Once per frame: the no-target timer, the user's automatic choice, dropping a target that
    // stopped being valid and building the lock.
    void update(float dt);
    // The first argument is not used; every caller passes 1.
    bool selectNext(int first, bool enemies, bool commit);
    // Cycles on from the current target through the wanted side, else takes the nearest one.
    bool selectTarget(bool enemies, bool commit);
    // Takes a reference on the object (a vehicle is taken through its driver); null only drops
    // the current target. Reorder moves a newly chosen object's entry in the targetable list.
    void setTarget(CEntity* object, bool reorder);
    void clearTarget();
    // Kind 1 or 2: the lock is complete (locked) or gone; any other kind drops the lock.
    void setLockState(bool locked, int32_t kind);
    // The target's vehicle once the lock of that kind is complete and the vehicle answers the
    // kind's question; else null.
    CEntity* getLockedTarget(CEntity* shooter, int32_t kind);
    bool isEligible(CObjectHeader* object);
    bool isValidTarget(CObjectHeader* object);
    bool isEnemy(CObjectHeader* object);
    // Horizontal distance strictly below the range; height does not count.
    bool isInRange(CObjectHeader* object);
    CVector3 getTargetOffset(CObjectHeader* object);
    // The selected weapon of the owner's vehicle when the target lies in its locking cone.
    CWeapon* getLockingWeapon();
    // The target, the range and the lock progress; true when both floats were transferred.
    bool transfer(FILE* stream, bool writing, bool text);
    // A loaded target index becomes the target again; false when no object has that index.
    bool resolveAfterLoad();

    CEntity* getTarget() const { return target; }

    CObjectHeader* cursorNode = nullptr; // the targetable entry of the current target
    int32_t cursorStamp = 0;
    CEntity* target = nullptr; // counted
    CActor* owner;
    float range = DEFAULT_RANGE;
    float inverseRange = 1.0f / DEFAULT_RANGE;
    float noTargetTimer = 0.0f; // seconds
    float lockProgress = 0.0f;  // 0 to 1; a lock takes two seconds
    int32_t lockKind = 0;       // the aim kind of the locking weapon, 0 for none
    int32_t pendingTarget = -1; // index in gMissionObjects read by a load
};
