#include "DrivenCarFiles.h"
#include "PedestrianTestSupport.h"
#include "core/CGameClock.h"
#include "core/CList.h"
#include "core/WorldGlobals.h"
#include "display/CCameraManager.h"
#include "objects/CFlag.h"
#include "objects/CScoreBoard.h"
#include "vehicles/NetRecord.h"
#include "weapons/CWeaponSystem.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Cars with the walker "walker.stf" (named Dorvex) at hand as their driver file.
class DrivenCarRecord : public PedestrianFiles
{
  protected:
    CRef<CCar> car()
    {
        files(drivencar::drivenCarFiles(false));
        files({{"rider.six", riderMesh()},
               {"walker.stf", pedestrianFile("  Name = Dorvex\n")},
               {"crate.stf", objectFile("Structure_Object", "rider.six", "")}});
        return load<CCar>("drive.vdf");
    }
};

TEST_F(DrivenCarRecord, GetOrLoadDriverSeatsOnlyAPedestrianOfTheDriverFile)
{
    const struct
    {
        const char* file;
        bool seated;
    } cases[] = {{"walker.stf", true}, {"", false},         {"none", false},
                 {"NONE", false},      {"gone.stf", false}, {"crate.stf", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        CRef<CCar> made = car();
        ASSERT_TRUE(made);
        made->team = 3;
        made->setDriverFile(c.file);
        CPedestrian* driver = made->getOrLoadDriver();
        EXPECT_EQ(driver != nullptr, c.seated);
        if (driver != nullptr)
        {
            EXPECT_EQ(made->driver, driver);
            EXPECT_EQ(driver->targetVehicle, made.get());
            EXPECT_STREQ(driver->name(), "walker.stf");
            EXPECT_EQ(driver->team, 3);
            EXPECT_EQ(made->getOrLoadDriver(), driver); // the seated driver stays
        }
        platform.userInterface().clearMessageBoxes();
    }
}

TEST_F(DrivenCarRecord, ADrivenCarSavesAndReloadsWithItsDriver)
{
    CRef<CCar> from = car();
    CRef<CCar> to = car();
    ASSERT_TRUE(from && to);
    from->setDriverFile("walker.stf");
    CRef<CPedestrian> rider = pedestrian();
    from->takeDriver(rider.get());
    from->driverId = "Joe";
    from->team = 2;
    from->weaponSystem->selectedWeapon = 1;
    ASSERT_TRUE(roundTrip(*from, *to));
    ASSERT_NE(to->driver, nullptr);
    EXPECT_NE(to->driver, rider.get()); // loaded from the driver file
    EXPECT_EQ(to->driverId, "Joe");
    EXPECT_EQ(to->driver->team, 2);
    EXPECT_EQ(to->weaponSystem->selectedWeapon, 1);

    // Without the driver file the seat cannot be filled and the record is refused.
    CRef<CCar> orphan = car();
    files({{"walker.stf", "not an object"}});
    FILE* file = std::tmpfile();
    ASSERT_TRUE(from->save(file));
    std::rewind(file);
    EXPECT_FALSE(orphan->load(file));
    std::fclose(file);
    platform.userInterface().clearMessageBoxes();
}
using CombatVehicle = PedestrianFiles;

TEST_F(CombatVehicle, TargetabilityFollowsTheKillTheEngineTheMaskAndMagma)
{
    const struct
    {
        const char* name;
        bool killed, running;
        int32_t mask, magma;
        bool target, targetable, looseTargetable, visible, looseVisible;
    } cases[] = {
        {"live, engine on", false, true, 0, 0, true, true, true, true, true},
        {"engine off", false, false, 0, 0, false, false, true, false, true},
        {"killed", true, true, 0, 0, false, false, true, false, true},
        {"never targetable", false, true, 4, 0, true, false, false, true, true},
        {"never visible", false, true, 8, 0, true, true, true, false, false},
        {"masked but glowing with magma", true, false, 12, 1, false, true, true, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRef<CCombatVehicle> v = vehicleAt({0.0f, 0.0f, 0.0f});
        v->stateFlags |= c.killed ? CEntity::KILLED : 0;
        v->engine.running = c.running ? 1 : 0;
        v->targetMask = c.mask;
        v->shells[1] = c.magma;
        EXPECT_EQ(v->isTarget(), c.target);
        EXPECT_EQ(v->isTargetableBy(nullptr, 0), c.targetable);
        EXPECT_EQ(v->isTargetableBy(nullptr, 1), c.looseTargetable);
        EXPECT_EQ(v->isVisibleTo(true), c.visible);
        EXPECT_EQ(v->isVisibleTo(false), c.looseVisible);
    }
}

// A boarding record lasts 4 s on the vehicle that simulates it; then its pedestrian gives up.
TEST_F(CombatVehicle, TheUpdateLetsAnOldBoardingRecordGo)
{
    CRef<CCombatVehicle> v = vehicleAt({0.0f, 0.0f, 0.0f});
    CRef<CPedestrian> p = pedestrian();
    p->action = 5;
    v->setBoardingPedestrian(p.get(), true);
    gGameClock.frameCount += 8; // 4.0 s later
    v->update(0.1f);
    EXPECT_EQ(v->boardingPed, p.get());
    gGameClock.frameCount += 1;
    v->update(0.1f);
    EXPECT_EQ(v->boardingPed, nullptr);
    EXPECT_EQ(v->boardingState, 0);
    EXPECT_EQ(p->action, 1);
}

// For the viewed vehicle a splat at 512 loses 51.2 a second, the fractions carried, and the
// shared windshield level follows it.
TEST_F(CombatVehicle, TheViewedVehiclesSplatFadesAtFiftyOnePointTwoASecond)
{
    CRef<CCombatVehicle> v = vehicleAt({0.0f, 0.0f, 0.0f});
    gWindshieldSplatAlpha = 512;
    v->setWindshieldSplat(8.0f);
    v->update(0.1f); // not viewed: only the splat's time runs
    EXPECT_EQ(v->splatAlpha, 512);
    EXPECT_NEAR(v->splatTimeLeft, 7.9f, 1e-5f);
    gViewedObject = v.get();
    const int32_t expected[] = {507, 502, 497, 492, 487, 482, 477, 472, 466};
    for (const int32_t alpha : expected)
    {
        v->update(0.1f);
        EXPECT_EQ(v->splatAlpha, alpha);
        EXPECT_EQ(gWindshieldSplatAlpha, alpha);
    }
    gViewedObject = nullptr;
    gWindshieldSplatAlpha = 0;
}

// The id after the flags: the kill credit of a killed vehicle, else the boarding pedestrian.
TEST_F(CombatVehicle, TheRecordNamesTheKillerOrTheBoardingPedestrian)
{
    gGameServices = &services;
    CRef<CCombatVehicle> v = vehicleAt({0.0f, 0.0f, 0.0f});
    CRef<CPedestrian> p = pedestrian();
    p->networkId = 12;
    CRef<CTestActor> killer = actor(0, 0, 7);
    v->setBoardingPedestrian(p.get(), false);
    uint8_t record[9] = {};
    ASSERT_EQ(v->packNetState(record, 9, 0, 0), 9);
    EXPECT_EQ(netrecord::getU16(record) & 0x07, 0x02); // boarding, refused
    EXPECT_EQ(netrecord::getU32(record + 5), 12u);
    v->setKillCredit(killer.get());
    v->stateFlags |= CEntity::KILLED;
    ASSERT_EQ(v->packNetState(record, 9, 0, 0), 9);
    EXPECT_EQ(netrecord::getU16(record) & 0x47, 0x01); // killed, the engine not reported
    EXPECT_EQ(netrecord::getU32(record + 5), 7u);

    // A boarding record naming what is no pedestrian is refused.
    uint8_t boarding[9] = {0x02, 0, 0, 0, 0, 7, 0, 0, 0};
    CRef<CCombatVehicle> replica = vehicleAt({0.0f, 0.0f, 0.0f});
    replica->remoteWord = 1;
    EXPECT_EQ(replica->unpackNetState(boarding, 9, 0.0), -1);
    netrecord::putU32(boarding + 5, 0);
    EXPECT_EQ(replica->unpackNetState(boarding, 9, 0.0), 9);
    v->setKillCredit(nullptr);
}
} // namespace

namespace
{
// A flag that notes who it was handed to and how.
class CHandedFlag : public CFlag
{
  public:
    CHandedFlag() : CFlag("flag.stf", nullptr) {}
    void passFromPedestrianTo(CActor* vehicle) override { handed.push_back({"in", vehicle}); }
    void passFromVehicleTo(CActor* pedestrian) override { handed.push_back({"out", pedestrian}); }
    std::vector<std::pair<std::string, CActor*>> handed;
};
} // namespace

// A carried flag goes into the vehicle with its driver and comes out with it.
TEST_F(CombatVehicle, ACarriedFlagRidesWithTheDriver)
{
    CRef<CCombatVehicle> v = vehicleAt({0.0f, 0.0f, 0.0f});
    CRef<CPedestrian> p = pedestrian();
    auto flag = CRef<CHandedFlag>::adopt(new CHandedFlag());
    p->carried = flag.get();
    v->takeDriver(p.get());
    p->carried = nullptr; // as the hand-over leaves it
    v->carried = flag.get();
    EXPECT_EQ(v->ejectDriver(0), p.get());
    v->carried = nullptr;
    const std::vector<std::pair<std::string, CActor*>> expected = {{"in", v.get()},
                                                                   {"out", p.get()}};
    EXPECT_EQ(flag->handed, expected);
}

// A vehicle that goes away leaves its driver standing where it was, on foot, with no vehicle to
// return to.
TEST_F(CombatVehicle, AVehicleThatGoesLeavesItsDriverStandingInItsPlace)
{
    CRef<CPedestrian> p = pedestrian();
    {
        CRef<CCombatVehicle> v = vehicleAt({40.0f, 2.0f, -7.0f});
        v->takeDriver(p.get());
        p->action = 20;
        gWorldObjects->remove(v.get()); // the world list's reference
    }
    EXPECT_EQ(p->targetVehicle, nullptr);
    EXPECT_EQ(p->vehicle, nullptr);
    EXPECT_EQ(p->inVehicle, 0);
    EXPECT_EQ(p->action, 1);
    EXPECT_EQ(p->transform.row(3).x, 40.0f);
    EXPECT_EQ(p->transform.row(3).z, -7.0f);
}

// The player getting in while the camera watches a target goes back to the chase camera.
TEST_F(CombatVehicle, ThePlayerGettingInTakesTheCameraOffTheTarget)
{
    const struct
    {
        bool player;
        int32_t before, after;
    } cases[] = {{true, 2, 1}, {true, 3, 3}, {false, 2, 2}};
    auto cameras = CRef<CCameraManager>::adopt(new CCameraManager());
    gCameraManager = cameras.get();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.player << " " << c.before);
        CRef<CCombatVehicle> v = vehicleAt({0.0f, 0.0f, 0.0f});
        CRef<CPedestrian> p = pedestrian();
        gUserEntity = c.player ? p.get() : nullptr;
        cameras->mode = c.before;
        v->takeDriver(p.get());
        EXPECT_EQ(cameras->mode, c.after);
        v->ejectDriver(0);
    }
    gUserEntity = nullptr;
    gCameraManager = nullptr;
}

// A seated driver is no object of the world: taking the seat takes it out of the world's object
// and update lists (with their references); getting out of the seat puts an activated driver
// back into both.
TEST_F(CombatVehicle, ASeatedDriverLeavesTheWorldsListsAndComesBackOnLeaving)
{
    CPtrList<CObjectHeader> objects;
    CList<CObjectHeader> updates;
    CPtrList<CObjectHeader>* const savedObjects = std::exchange(gMissionObjects, &objects);
    CList<CObjectHeader>* const savedUpdates = std::exchange(gUpdateList, &updates);
    CRef<CCombatVehicle> vehicle = vehicleAt(CVector3(10.0f, 0.0f, 10.0f));
    CRef<CPedestrian> walker = standing(CVector3(12.0f, 0.0f, 10.0f));
    walker->activate(); // in the world: out of any vehicle
    const auto listed = [&](auto& list)
    {
        int count = 0;
        for (CObjectHeader* o = list.first(); o != nullptr; o = list.next())
        {
            count += o == walker.get() ? 1 : 0;
        }
        return count;
    };
    walker->addRef();
    objects.append(walker.get());
    walker->addRef();
    updates.append(walker.get());
    const int32_t before = walker->refCount();
    ASSERT_EQ(walker->inVehicle, 0);
    vehicle->takeDriver(walker.get());
    EXPECT_EQ(listed(objects), 0);
    EXPECT_EQ(listed(updates), 0);
    EXPECT_EQ(walker->refCount(), before - 1); // two lists' references gone, the seat's taken
    EXPECT_EQ(walker->inVehicle, 1);
    ASSERT_EQ(vehicle->ejectDriver(0), walker.get());
    EXPECT_EQ(listed(objects), 1);
    EXPECT_EQ(listed(updates), 1);
    EXPECT_EQ(walker->refCount(), before);
    EXPECT_EQ(walker->inVehicle, 0);
    for (CObjectHeader* o = objects.first(); o != nullptr; o = objects.next())
    {
        o->release();
    }
    objects.removeAll();
    for (CObjectHeader* o = updates.first(); o != nullptr; o = updates.next())
    {
        o->release();
    }
    updates.removeAll();
    gMissionObjects = savedObjects;
    gUpdateList = savedUpdates;
}
