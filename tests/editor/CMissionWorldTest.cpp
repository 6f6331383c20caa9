/*
 * Checks which globals a mission world sets when it is built or published, which references its
 * lists give back, and how worlds share one camera view. Worlds are built directly or reached
 * through editor views, and they end by release rather than delete. The globals point into live
 * worlds and outlast a test, so the tests that make a display manager clear the camera view
 * globals themselves. Those tests also need an order: platform, scope and drivers first, then the
 * manager, then the world or view, with the manager deleted last.
 */
#include "editor/CMissionWorld.h"

#include "core/CObjectHeader.h"
#include "core/WorldGlobals.h"
#include "display/CCameraManager.h"
#include "display/CCameraView.h"
#include "display/CDisplayManager.h"
#include "editor/CEditorView.h"
#include "meshes/CFogController.h"
#include "objects/CSpawnPointList.h"
#include "platform/SoftwareDriver.h"
#include "platform/headless/CHeadlessPlatform.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

TEST(CMissionWorld, StartsUntitledWithoutWeatherAndPublishesItsLists)
{
    CMissionWorld* first = new CMissionWorld();
    EXPECT_TRUE(first->isAlive());
    EXPECT_STREQ(first->description, "Untitled Mission");
    EXPECT_EQ(first->weather, WEATHER_NONE);
    EXPECT_EQ(first->instantAction, 0);
    EXPECT_EQ(first->underground, 0);
    // The global holds the address of a member, not a copy, so it is good only while this world
    // lives.
    EXPECT_EQ(gDrawList, &first->drawList);
    EXPECT_EQ(gSpawnPointList, first->spawnPoints.get());

    // Each world makes its own spawn-point list; the first keeps its own.
    CMissionWorld* second = new CMissionWorld();
    // Building a world points the global at the newest one, so the first world's list can now be
    // reached only through the world itself.
    EXPECT_EQ(gSpawnPointList, second->spawnPoints.get());
    EXPECT_NE(first->spawnPoints.get(), second->spawnPoints.get());
    EXPECT_TRUE(second->spawnPoints->points.empty());
    second->release();
    first->release();
}

// The count runs 1 from new, 3 after two counted appends, and back to 1 once the world has gone.
TEST(CMissionWorld, ReleasesWhatItsListsHold)
{
    CMissionWorld* world = new CMissionWorld();
    CObjectHeader* object = new CObjectHeader("crate.stf");
    CMissionWorld::appendCounted(world->drawList, object);
    CMissionWorld::appendCounted(world->objectList, object);
    // A plain append takes no reference, so three lists hold the object while the count stays 3.
    // Were the world to release this entry too, the count would end at 0 instead of 1 and the
    // test's own release would come too late.
    world->extraList.append(object); // borrowed
    EXPECT_EQ(object->refCount(), 3);
    world->release();
    EXPECT_EQ(object->refCount(), 1);
    object->release();
}

// Two views are alive together, so a global can match a view's world only if publishGlobals moved
// it there; being initialised last is not enough for the terrain view.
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
            // Removes the mode at whatever colour depth it is offered, so no 640 x 480 variant is
            // left to fall back on.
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
            // Made while the first world still lives: the camera view is common to both, but the
            // camera manager belongs to one world.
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
        // A world that failed to start is still an object with a reference, so both passes release
        // it, and before the manager it was given.
        first->release();
        delete manager;
        // The second pass expects no camera view, so the pointer from the first must not carry
        // over.
        gMainCameraView = nullptr;
        gCameraView = nullptr;
    }
}

// A fog set through the view replaces the older key of its level in the shared camera view's
// controller, so repeated loads and fog changes leave one key per level, and the fog shown is
// what every key kept in the order they came would show.
TEST(CEditorView, ANewFogKeyReplacesTheOlderKeyOfItsLevel)
{
    struct Step
    {
        bool underground;
        FogRecord fog;
    };
    // The three records differ pairwise in their first six values, so a key kept from the wrong
    // step shows up in the comparison.
    const FogRecord a{10.0f, 200.0f, 0.5f, 40, 80, 120, 128, 1.0f};
    const FogRecord b{0.0f, 90.0f, 1.0f, 200, 10, 30, 128, 1.0f};
    const FogRecord d{25.0f, 400.0f, 0.25f, 7, 250, 9, 128, 1.0f};
    const struct
    {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"fog twice", {{false, a}, {false, d}}},
        {"fog, underground, fog", {{false, a}, {true, b}, {false, d}}},
        {"underground twice, then fog", {{true, a}, {true, b}, {false, d}}},
        {"many loads", {{false, a}, {true, b}, {false, d}, {true, d}, {false, b}, {false, a}}},
    };
    CHeadlessPlatform platform;
    CPlatformScope scope(platform);
    platform.graphics().setDrivers({softwareDriver()});
    auto* manager = new CDisplayManager(platform.graphics());
    auto* view = new CTerrainEditorView();
    ASSERT_TRUE(view->init());
    view->world()->underground = 1;
    // This controller is not reset between cases; a case starts with the keys the one before it
    // left.
    CFogController& fog = *view->world()->mainCameraView->fogController;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The yardstick: it starts from the same keys and then gains the new key of each step
        // without dropping one. In "many loads" it gains six keys, four of level 0 and two of
        // level 2, while the view's controller may hold only one of either level.
        CRef<CFogController> every = CRef<CFogController>::adopt(new CFogController());
        every->keys = fog.keys;
        for (const Step& step : c.steps)
        {
            if (step.underground)
            {
                view->setUndergroundFog(&step.fog);
            }
            else
            {
                view->setFog(&step.fog);
            }
            // The key the view just made, kept beside every earlier one.
            const int32_t level = step.underground ? 2 : 0;
            // Taking the first key of the level is enough, because the older one should already
            // have been replaced.
            const auto made =
                std::find_if(fog.keys.begin(), fog.keys.end(),
                             [level](const CRef<CFogKey>& key) { return key->level == level; });
            ASSERT_NE(made, fog.keys.end());
            every->addKey(made->get(), level);
        }
        for (const int32_t level : {0, 2})
        {
            // At most one rather than exactly one: "fog twice" never sets an underground fog, so
            // level 2 may have no key.
            EXPECT_LE(std::count_if(fog.keys.begin(), fog.keys.end(),
                                    [level](const CRef<CFogKey>& key)
                                    { return key->level == level; }),
                      1);
        }
        // Both controllers take the same zero step before they are compared, and the results must
        // be exactly equal, floats included.
        fog.update(0.0f);
        every->update(0.0f);
        EXPECT_EQ(fog.primary.packedColour, every->primary.packedColour);
        EXPECT_EQ(fog.primary.start, every->primary.start);
        EXPECT_EQ(fog.primary.end, every->primary.end);
        EXPECT_EQ(fog.primary.intensity, every->primary.intensity);
        EXPECT_TRUE(std::equal(std::begin(fog.fogTable), std::end(fog.fogTable),
                               std::begin(every->fogTable)));
    }
    view->shutdown();
    view->release();
    delete manager;
    gMainCameraView = nullptr;
    gCameraView = nullptr;
}
