/*
 * Seats pedestrians in running vehicles and drives one owner's target tracker through range, team,
 * selection, locking and saving. A test seats the owner first, places others around it, then calls
 * selectNext, setTarget or update and reads back the target and the lock. The outcome also hangs
 * on globals: the order of gTargetableList, the player's pedestrian in gUserEntity and the saved
 * indices into gMissionObjects. The last test follows a complete lock from the driver's tracker
 * into a newly built missile.
 */
#include "objects/CTargetTracker.h"

#include "PedestrianTestSupport.h"
#include "core/CList.h"
#include "core/WorldGlobals.h"
#include "objects/CScoreBoard.h"
#include "weapons/CIRMissile.h"
#include "weapons/CRadarMissile.h"
#include "weapons/CWeapon.h"
#include "weapons/CWeaponSystem.h"

#include <gtest/gtest.h>

namespace
{
// Pedestrians seated in running vehicles, all in one targetable list.
class TrackerFiles : public PedestrianFiles
{
  protected:
    CPedestrian* seated(const CVector3& at, int32_t team)
    {
        // The newest vehicle belongs to the pedestrian seated last, so tests reach it through
        // vehicles.back() right after this call.
        vehicles.push_back(vehicleAt(at));
        pedestrians.push_back(standing(at, team));
        seat(*pedestrians.back(), *vehicles.back());
        return pedestrians.back().get();
    }
    void TearDown() override
    {
        // Targets are let go while all the pedestrians still exist, so no tracker is left pointing
        // at one that the clear below destroys.
        for (CRef<CPedestrian>& p : pedestrians)
        {
            p->tracker->clearTarget();
        }
        pedestrians.clear();
        vehicles.clear();
        PedestrianFiles::TearDown();
    }
    std::vector<CRef<CCombatVehicle>> vehicles;
    std::vector<CRef<CPedestrian>> pedestrians;
};
} // namespace

TEST_F(TrackerFiles, RangeIsHorizontalAndStrict)
{
    CPedestrian* owner = seated(CVector3(), 1);
    // Height doesn't count: the first case is about 583 away in a straight line but 299 on the
    // ground, so it is in range. Exactly 300 is already out.
    const struct
    {
        CVector3 at;
        bool inRange;
    } cases[] = {{{299.0f, 500.0f, 0.0f}, true},
                 {{300.0f, 0.0f, 0.0f}, false},
                 {{0.0f, 0.0f, -299.9f}, true}};
    for (const auto& c : cases)
    {
        CPedestrian* other = seated(c.at, 2);
        EXPECT_EQ(owner->tracker->isInRange(other), c.inRange);
    }
}

TEST_F(TrackerFiles, TeamZeroIsNeverAnEnemy)
{
    CPedestrian* owner = seated(CVector3(), 1);
    EXPECT_FALSE(owner->tracker->isEnemy(seated(CVector3(10, 0, 0), 0)));
    EXPECT_FALSE(owner->tracker->isEnemy(seated(CVector3(10, 0, 0), 1)));
    EXPECT_TRUE(owner->tracker->isEnemy(seated(CVector3(10, 0, 0), 3)));
}

TEST_F(TrackerFiles, EnemyTargetCyclesInListOrderAndWraps)
{
    // The candidates are seated in the order a, b, c, and that order, not their distance, decides
    // the cycling below.
    CPedestrian* owner = seated(CVector3(), 1);
    CPedestrian* a = seated(CVector3(50, 0, 0), 2);
    CPedestrian* b = seated(CVector3(10, 0, 0), 2);
    CPedestrian* c = seated(CVector3(90, 0, 0), 2);
    owner->tracker->setTarget(a, false);
    // Written after setTarget, because a newly set target is expected to have a hold timer of
    // zero.
    a->holdTimer = 3.0f; // every hold timer within 3.0
    ASSERT_TRUE(owner->tracker->selectNext(1, true, true));
    EXPECT_EQ(owner->tracker->getTarget(), b);
    // c is last in the list, so the search wraps round, passes the owner and stops at a, 50 away,
    // although b is only 10 away.
    owner->tracker->setTarget(c, false);
    b->holdTimer = 3.0f;
    c->holdTimer = 3.0f;
    ASSERT_TRUE(owner->tracker->selectNext(1, true, true));
    EXPECT_EQ(owner->tracker->getTarget(), a);
}

TEST_F(TrackerFiles, WithoutATargetTheNearestIsChosen)
{
    CPedestrian* owner = seated(CVector3(), 1);
    // The nearest enemy, 20 away, is seated after the one at 50, so taking the first enemy in the
    // list would give the wrong answer. The pedestrian at 30 is on the owner's own team.
    seated(CVector3(50, 0, 0), 2);
    CPedestrian* near = seated(CVector3(0, 0, -20), 2);
    seated(CVector3(30, 0, 0), 1);
    ASSERT_TRUE(owner->tracker->selectNext(1, true, true));
    EXPECT_EQ(owner->tracker->getTarget(), near);
    EXPECT_EQ(gTargetableList->first(), near); // a nearest choice moves to the list's head
}

TEST_F(TrackerFiles, ThePlayersTrackerPicksTheNearestEnemyByItself)
{
    CPedestrian* owner = seated(CVector3(), 1);
    CPedestrian* enemy = seated(CVector3(40, 0, 0), 2);
    CPedestrian* other = seated(CVector3(10, 0, 0), 3);
    // The owner isn't the player yet, so this step chooses nothing but still adds its 0.1 to
    // noTargetTimer. The next step adds another 0.1 and makes the choice, hence 0.2 below.
    owner->tracker->update(0.1f);
    EXPECT_EQ(owner->tracker->getTarget(), nullptr); // only for the player's own pedestrian
    gUserEntity = owner;
    owner->tracker->update(0.1f);
    EXPECT_EQ(owner->tracker->getTarget(), other);
    EXPECT_FLOAT_EQ(owner->tracker->noTargetTimer, 0.2f); // grown while there was none
    owner->tracker->setTarget(enemy, false);
    EXPECT_EQ(enemy->holdTimer, 0.0f);
    // The global would otherwise still name the owner after teardown has let it go.
    gUserEntity = nullptr;
}

TEST_F(TrackerFiles, FriendlyTargetWhileAnEnemyIsTargetedPicksTheNearestFriend)
{
    CPedestrian* owner = seated(CVector3(), 1);
    CPedestrian* enemy = seated(CVector3(5, 0, 0), 2);
    seated(CVector3(60, 0, 0), 1);
    CPedestrian* friendly = seated(CVector3(20, 0, 0), 1);
    // The current target is on the wrong side for a friendly search, so it gives no place to cycle
    // from. The friend at 20 wins over the one at 60 that was seated earlier.
    owner->tracker->setTarget(enemy, false);
    ASSERT_TRUE(owner->tracker->selectNext(1, false, true));
    EXPECT_EQ(owner->tracker->getTarget(), friendly);
}

TEST_F(TrackerFiles, FindsNothingWithoutCandidates)
{
    CPedestrian* owner = seated(CVector3(), 1);
    // The walker goes straight into the vector without a vehicle. Its team and distance would
    // suit, so being on foot is what rules it out.
    CPedestrian* walker = pedestrians.emplace_back(standing(CVector3(5, 0, 0), 2)).get();
    EXPECT_FALSE(owner->tracker->isValidTarget(walker)); // on foot
    EXPECT_FALSE(owner->tracker->selectNext(1, true, true));
    EXPECT_EQ(owner->tracker->getTarget(), nullptr);
}

TEST_F(TrackerFiles, ATargetWhoseEngineStopsIsDropped)
{
    CPedestrian* owner = seated(CVector3(), 1);
    CPedestrian* enemy = seated(CVector3(5, 0, 0), 2);
    gUserEntity = owner; // the player's side sees only running vehicles in range
    owner->tracker->setTarget(enemy, false);
    // A partial lock is set by hand so that its return to zero shows when the target is dropped.
    owner->tracker->lockProgress = 0.5f;
    // With the engine running the target survives an update, which ties the later drop to the
    // engine alone.
    owner->tracker->update(0.1f);
    EXPECT_EQ(owner->tracker->getTarget(), enemy);
    vehicles.back()->engine.running = 0;
    owner->tracker->update(0.1f);
    EXPECT_EQ(owner->tracker->getTarget(), nullptr);
    EXPECT_EQ(owner->tracker->lockProgress, 0.0f);
    gUserEntity = nullptr;
}

TEST_F(TrackerFiles, ALockTakesTwoSecondsAndRestartsForAnotherAimKind)
{
    CPedestrian* owner = seated(CVector3(), 1);
    CCombatVehicle* mount = vehicles.back().get();
    mount->weaponSystem = std::make_unique<CWeaponSystem>(6, mount);
    CWeapon* gun = new CWeapon("TEST", 0);
    gun->ammo = 10;
    gun->lockKind = 1;
    mount->weaponSystem->addWeapon(gun);
    // Gives up the creator's reference. The test goes on using the raw pointer, which stays good
    // because the weapon system holds the gun.
    gun->release();
    CPedestrian* enemy = seated(CVector3(0, 0, 50), 2); // straight ahead
    owner->tracker->setTarget(enemy, false);
    // Progress grows by half the elapsed seconds: 1.0 s gives 0.5, and an incomplete lock yields
    // no locked target. The next 1.5 s would make 1.25, but progress stops at 1.0.
    owner->tracker->update(1.0f);
    EXPECT_FLOAT_EQ(owner->tracker->lockProgress, 0.5f);
    EXPECT_EQ(owner->tracker->getLockedTarget(owner, 1), nullptr);
    owner->tracker->update(1.5f);
    EXPECT_FLOAT_EQ(owner->tracker->lockProgress, 1.0f);
    EXPECT_EQ(owner->tracker->lockKind, 1);
    gun->lockKind = 2;
    // The other kind starts again from zero instead of keeping the full lock, so 0.5 s gives 0.25.
    owner->tracker->update(0.5f);
    EXPECT_FLOAT_EQ(owner->tracker->lockProgress, 0.25f);
    EXPECT_EQ(owner->tracker->lockKind, 2);
    enemy->transform.m[3][0] = 40.0f; // out of the cone
    // The vehicle is moved along with its passenger, since both transforms are set by hand here.
    // At 40 across and 50 ahead the target is about 39 degrees off straight ahead.
    vehicles.back()->transform.m[3][0] = 40.0f;
    owner->tracker->update(0.5f);
    EXPECT_EQ(owner->tracker->lockProgress, 0.0f);
}

TEST_F(TrackerFiles, ALoadedTargetComesBackByItsIndexOrNotAtAll)
{
    CPtrList<CObjectHeader> objects;
    gMissionObjects = &objects;
    CPedestrian* owner = seated(CVector3(), 1);
    // On foot, so that the reference names the pedestrian, not a vehicle.
    CPedestrian* enemy = pedestrians.emplace_back(standing(CVector3(5, 0, 0), 2)).get();
    // The append order fixes the saved index: the owner is 0 and the enemy 1, the value expected
    // in pendingTarget.
    objects.append(owner);
    objects.append(enemy);
    owner->tracker->setTarget(enemy, false);
    FILE* file = std::tmpfile();
    ASSERT_TRUE(owner->tracker->transfer(file, true, false));
    std::rewind(file);
    CTargetTracker& copy = *pedestrians.emplace_back(pedestrian())->tracker;
    // Loading stores just the index. The pointer comes from resolveAfterLoad, which needs
    // gMissionObjects to be filled by then.
    ASSERT_TRUE(copy.transfer(file, false, false));
    EXPECT_EQ(copy.pendingTarget, 1);
    EXPECT_TRUE(copy.resolveAfterLoad());
    EXPECT_EQ(copy.getTarget(), enemy);
    // The same saved bytes are read again, so the emptied list is the sole difference from the
    // successful load.
    std::rewind(file);
    ASSERT_TRUE(copy.transfer(file, false, false));
    objects.removeAll(); // the saved index no longer names an object
    EXPECT_FALSE(copy.resolveAfterLoad());
    EXPECT_EQ(copy.getTarget(), nullptr);
    EXPECT_EQ(copy.pendingTarget, -1);
    std::fclose(file);
    gMissionObjects = nullptr;
}

// An IR or radar missile takes as its first target the vehicle on which the firing vehicle's
// driver holds a complete lock of its own kind; without one it flies unguided.
TEST_F(TrackerFiles, MissilesTakeTheirFirstTargetFromTheDriversCompleteLock)
{
    CPedestrian* owner = seated(CVector3(), 1);
    CCombatVehicle* launcher = vehicles.back().get();
    CPedestrian* enemy = seated(CVector3(0, 0, 50), 2);
    CCombatVehicle* enemyVehicle = vehicles.back().get();
    launcher->driver = owner; // the seat's own bookkeeping, without its reference
    // Kind 1 serves the IR missile and kind 2 the radar missile. A full lock of the other kind, or
    // a 0.9 lock of the right one, leaves the missile without a target.
    const struct
    {
        float lock;
        int32_t lockKind;
        bool radar;
        bool guided;
    } cases[] = {
        {1.0f, 1, false, true}, {0.5f, 1, false, false}, {1.0f, 2, false, false},
        {1.0f, 2, true, true},  {0.9f, 2, true, false},  {1.0f, 1, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.lock << " kind " << c.lockKind << " radar " << c.radar);
        // The target is set first, so the progress and kind written after it are what the
        // missile's constructor finds.
        owner->tracker->setTarget(enemy, false);
        owner->tracker->lockProgress = c.lock;
        owner->tracker->lockKind = c.lockKind;
        // The cast gives both branches of the conditional one common pointer type; adopt takes
        // over the reference made by new.
        CRef<CGuidedMissile> missile = CRef<CGuidedMissile>::adopt(
            c.radar ? static_cast<CGuidedMissile*>(
                          new CRadarMissile(launcher, nullptr, 60.0f, 5.0f, 100.0f))
                    : new CIRMissile(launcher, nullptr, 60.0f, 5.0f, 100.0f));
        EXPECT_EQ(missile->getTarget(), c.guided ? enemyVehicle : nullptr);
    }
    launcher->driver = nullptr;
    // A missile from a vehicle nobody drives has no lock to take.
    owner->tracker->lockKind = 1;
    // The owner's lock is complete and of the right kind, so the missing driver is what leaves
    // this missile unguided.
    owner->tracker->lockProgress = 1.0f;
    CRef<CCombatVehicle> empty = vehicleAt(CVector3(5, 0, 0));
    CRef<CGuidedMissile> unguided =
        CRef<CGuidedMissile>::adopt(new CIRMissile(empty.get(), nullptr, 60.0f, 5.0f, 100.0f));
    EXPECT_EQ(unguided->getTarget(), nullptr);
}
