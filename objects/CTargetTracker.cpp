#include "objects/CTargetTracker.h"

#include "core/ArchiveStream.h"
#include "core/CEntity.h"
#include "core/CGameClock.h"
#include "objects/CActor.h"

namespace
{
constexpr uint32_t PEDESTRIAN_TAG = typeTag("PEDO");
} // namespace

CPtrList<CObjectHeader>* gTargetableList = nullptr;
int32_t gTargetableCount = 0;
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
    lockProgress = 0.0f;
}

// A vehicle is targeted through its driver; only pedestrians are targets.
void CTargetTracker::setTarget(CEntity* object, bool)
{
    if (object != nullptr)
    {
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
    clearTarget();
    if (object == nullptr)
    {
        return;
    }
    object->addRef();
    target = object;
    if (object->isKindOf(CActor::TAG))
    {
        static_cast<CActor*>(object)->resetHoldTimer();
    }
}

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
        inverseRange = range != 0.0f ? 1.0f / range : 0.0f;
    }
    return true;
}

bool CTargetTracker::resolveAfterLoad()
{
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
