#pragma once

#include "core/CList.h"

#include <cstdint>
#include <cstdio>

class CActor;
class CEntity;
class CObjectHeader;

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

    // Takes a reference on the object; null only drops the current target.
    void setTarget(CEntity* object, bool reorder);
    void clearTarget();
    // Kind 1 or 2: the lock is complete (locked) or gone; any other kind drops the lock.
    void setLockState(bool locked, int32_t kind);
    // The target, the range and the lock progress; true when both floats were transferred.
    bool transfer(FILE* stream, bool writing, bool text);
    // A loaded target index becomes the target again; false when no object has that index.
    bool resolveAfterLoad();

    CEntity* getTarget() const { return target; }

    int32_t cursorStamp = 0;
    CEntity* target = nullptr; // counted
    CActor* owner;
    float range = 300.0f;
    float inverseRange = 1.0f / 300.0f;
    float noTargetTimer = 0.0f; // seconds
    float lockProgress = 0.0f;  // 0 to 1; a lock takes two seconds
    int32_t lockKind = 0;       // the aim kind of the locking weapon, 0 for none
    int32_t pendingTarget = -1; // index in gMissionObjects read by a load
};
