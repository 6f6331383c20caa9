#include "editor/CMissionWorld.h"

#include "core/CObjectHeader.h"
#include "core/WorldGlobals.h"
#include "display/CPlayerFeedback.h"
#include "objects/CSpawnPointList.h"

CMissionWorld* gCurrentWorld = nullptr;

namespace
{

template <typename List> void releaseAll(List& list)
{
    for (CObjectHeader* object = list.first(); object != nullptr; object = list.next())
    {
        object->release();
    }
    list.removeAll();
}

} // namespace

CMissionWorld::CMissionWorld() : CNamedObject(nullptr)
{
    if (!init())
    {
        setAlive(false);
    }
}

// Each world makes its spawn-point list and publishes it and its lists at once; the view that
// owns the world publishes them again whenever it becomes current.
bool CMissionWorld::init()
{
    spawnPoints = std::make_unique<CSpawnPointList>();
    gSpawnPointList = spawnPoints.get();
    gDrawList = &drawList;
    gUpdateList = &updateList;
    gMissionObjects = &objectList;
    if (!gPlayerFeedback)
    {
        gPlayerFeedback = std::make_unique<CPlayerFeedback>(); // shared by both views' worlds
    }
    return true;
}

CMissionWorld::~CMissionWorld()
{
    extraList.removeAll();
    releaseAll(objectList);
    releaseAll(drawList);
    releaseAll(updateList);
    if (gSpawnPointList == spawnPoints.get())
    {
        gSpawnPointList = nullptr;
    }
    if (gCurrentWorld == this)
    {
        gCurrentWorld = nullptr;
        gDrawList = nullptr;
        gUpdateList = nullptr;
        gMissionObjects = nullptr;
    }
}

void CMissionWorld::appendCounted(CList<CObjectHeader>& list, CObjectHeader* object)
{
    object->addRef();
    list.append(object);
}

void CMissionWorld::appendCounted(CPtrList<CObjectHeader>& list, CObjectHeader* object)
{
    object->addRef();
    list.append(object);
}
