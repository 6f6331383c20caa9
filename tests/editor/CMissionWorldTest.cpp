#include "editor/CMissionWorld.h"

#include "core/CObjectHeader.h"
#include "core/WorldGlobals.h"
#include "display/CCameraManager.h"
#include "display/CDisplayManager.h"
#include "editor/CEditorView.h"
#include "objects/CSpawnPointList.h"
#include "platform/SoftwareDriver.h"
#include "platform/headless/CHeadlessPlatform.h"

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

// The first world opens the display's 640 x 480 x 16 mode and makes the camera view every world
// shares; a display without that mode leaves no camera view, and the world fails with its box.
TEST(CMissionWorld, MakesTheSharedCameraViewOnTheDisplaysMode)
{
    for (const bool offered : {true, false})
    {
        SCOPED_TRACE(offered);
        CHeadlessPlatform platform;
        CPlatformScope scope(platform);
        GraphicsDriver driver = softwareDriver();
        if (!offered)
        {
            std::erase_if(driver.displayModes, [](const DriverDisplayMode& mode)
                          { return mode.width == 640 && mode.height == 480; });
        }
        platform.graphics().setDrivers({driver});
        auto* manager = new CDisplayManager(platform.graphics());
        CMissionWorld* first = new CMissionWorld(manager);
        EXPECT_EQ(first->isAlive(), offered);
        EXPECT_EQ(gMainCameraView != nullptr, offered);
        if (offered)
        {
            EXPECT_EQ(manager->displays[0]->width, 640u);
            EXPECT_EQ(first->mainCameraView, gMainCameraView);
            CMissionWorld* second = new CMissionWorld(manager);
            EXPECT_EQ(second->mainCameraView, gMainCameraView); // shared, not made again
            EXPECT_NE(second->cameraManager.get(), first->cameraManager.get());
            second->release();
            EXPECT_TRUE(platform.userInterface().messageBoxes().empty());
        }
        else
        {
            EXPECT_EQ(platform.userInterface().messageBoxes(),
                      (std::vector<RecordedMessageBox>{{"Init Camera: Unable to create main camera",
                                                        "Quorvantle Groundsmith *BETA* v0.9",
                                                        MessageButtons::OK_CANCEL}}));
        }
        first->release();
        delete manager;
        gMainCameraView = nullptr;
        gCameraView = nullptr;
    }
}
