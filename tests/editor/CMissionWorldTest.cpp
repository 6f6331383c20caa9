#include "editor/CMissionWorld.h"

#include "core/CObjectHeader.h"
#include "core/WorldGlobals.h"
#include "editor/CEditorView.h"
#include "objects/CSpawnPointList.h"

#include <gtest/gtest.h>

TEST(CMissionWorld, StartsUntitledWithoutWeatherAndPublishesItsLists)
{
    CMissionWorld* first = new CMissionWorld();
    EXPECT_TRUE(first->isAlive());
    EXPECT_STREQ(first->description, "Untitled Mission");
    EXPECT_EQ(first->weather, WEATHER_NONE);
    EXPECT_EQ(first->instantAction, 0);
    EXPECT_EQ(first->underground, 0);
    EXPECT_EQ(gDrawList, &first->drawList);
    EXPECT_EQ(gSpawnPointList, first->spawnPoints.get());

    // Each world makes its own spawn-point list; the first keeps its own.
    CMissionWorld* second = new CMissionWorld();
    EXPECT_EQ(gSpawnPointList, second->spawnPoints.get());
    EXPECT_NE(first->spawnPoints.get(), second->spawnPoints.get());
    EXPECT_TRUE(second->spawnPoints->points.empty());
    second->release();
    first->release();
}

TEST(CMissionWorld, ReleasesWhatItsListsHold)
{
    CMissionWorld* world = new CMissionWorld();
    CObjectHeader* object = new CObjectHeader("crate.stf");
    CMissionWorld::appendCounted(world->drawList, object);
    CMissionWorld::appendCounted(world->objectList, object);
    world->extraList.append(object); // borrowed
    EXPECT_EQ(object->refCount(), 3);
    world->release();
    EXPECT_EQ(object->refCount(), 1);
    object->release();
}

TEST(CEditorView, TheCurrentViewPublishesItsWorld)
{
    CTerrainEditorView* terrain = new CTerrainEditorView();
    CObjectEditorView* objects = new CObjectEditorView();
    ASSERT_TRUE(terrain->init());
    ASSERT_TRUE(objects->init());
    terrain->publishGlobals(true);
    EXPECT_EQ(gCurrentWorld, terrain->world());
    EXPECT_EQ(gMissionObjects, &terrain->world()->objectList);
    EXPECT_EQ(gSpawnPointList, terrain->world()->spawnPoints.get());
    objects->publishGlobals(true);
    EXPECT_EQ(gUpdateList, &objects->world()->updateList);
    objects->shutdown();
    objects->release();
    terrain->shutdown();
    terrain->release();
}
