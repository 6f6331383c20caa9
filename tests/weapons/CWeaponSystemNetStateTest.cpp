#include "WeaponTestSupport.h"
#include "core/CGameClock.h"
#include "core/CGameConfig.h"
#include "weapons/CWeaponSystem.h"

#include <cmath>
#include <vector>

namespace
{
// A networked game on a clock of 0.01 s frames.
class CNetStateTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        saved = gGameClock;
        gGameClock.fixedStep = 0.01;
        at(0.0);
        config.networkGame = true;
        gGameConfig = &config;
    }
    void TearDown() override
    {
        gGameConfig = nullptr;
        gGameClock = saved;
    }

    static void at(double seconds)
    {
        gGameClock.frameCount = static_cast<uint32_t>(std::lround(seconds * 100.0));
    }

    CRef<CTestWeapon> add(CWeaponSystem& system, int32_t ammo, int32_t maxAmmo, float interval)
    {
        CRef<CTestWeapon> weapon = CRef<CTestWeapon>::adopt(new CTestWeapon("Gun", 0));
        weapon->maxAmmo = maxAmmo;
        weapon->ammo = ammo;
        weapon->fireInterval = interval;
        system.addWeapon(weapon.get());
        return weapon;
    }

    // Records a shot of the slot's weapon at the given time.
    static void shotAt(CWeaponSystem& system, int slot, double seconds)
    {
        at(seconds);
        system.recordShot(system.weapon(slot));
    }

    static std::vector<uint8_t>
    pack(CWeaponSystem& system, int budget, bool full, const float* latency = nullptr)
    {
        std::vector<uint8_t> buffer(static_cast<size_t>(budget > 0 ? budget : 1), 0xEE);
        const int size = system.packNetState(buffer.data(), budget, full, latency);
        buffer.resize(size < 0 ? 0 : static_cast<size_t>(size));
        return buffer;
    }

    CGameClock saved;
    CGameConfig config;
};

// An activated entity driven from elsewhere: the replica a record is applied to.
CRef<CEntity> replica()
{
    CRef<CEntity> entity = CRef<CEntity>::adopt(new CEntity("replica", nullptr, 0));
    entity->stateFlags |= CEntity::ACTIVATED;
    entity->remoteWord = 1;
    return entity;
}
} // namespace

TEST_F(CNetStateTest, AFullRecordCarriesSpecialsAndAmmunitionUnder255Rounds)
{
    CWeaponSystem system(6, nullptr);
    CRef<CTestWeapon> a = add(system, 7, 10, 0.1f);
    CRef<CTestWeapon> b = add(system, 300, 400, 0.1f);
    CRef<CTestWeapon> c = add(system, 0, 0, 0.1f);
    system.specials[1]->maxCharges = 4;
    system.specials[1]->charges = 3;
    EXPECT_EQ(pack(system, 1, true).size(), 0u); // -1: no room for the header
    EXPECT_EQ(pack(system, 6, true), (std::vector<uint8_t>{0, 1}));
    // 7 of 10 rounds is (7 * 255 + 5) / 10 = 179; without a maximum the fraction is 0.
    EXPECT_EQ(pack(system, 64, true),
              (std::vector<uint8_t>{9, 3, 0, 3, 0, 0, 0, 0x80, 179, 0x82, 0}));
    EXPECT_EQ(pack(system, 9, true), (std::vector<uint8_t>{7, 3, 0, 3, 0, 0, 0, 0x80, 179}));

    // A weapon with 300 rounds is in the first update's ammunition refresh.
    at(10.0);
    EXPECT_EQ(pack(system, 64, false),
              (std::vector<uint8_t>{11, 2, 0, 3, 0, 0, 0, 0x80, 179, 0x81, 191, 0x82, 0}));
    at(12.0); // no refresh within 4 s
    EXPECT_EQ(pack(system, 64, false), (std::vector<uint8_t>{5, 2, 0, 3, 0, 0, 0}));
}

TEST_F(CNetStateTest, ShotsCloseTogetherMergeIntoOneBurst)
{
    CWeaponSystem system(6, nullptr);
    CRef<CTestWeapon> gun = add(system, 30, 30, 0.1f);
    system.lastRefreshTime = 100.0; // no refresh in these packets
    system.lastSpecialTime = 100.0; // nor specials
    for (double t : {0.0, 0.1, 0.2})
    {
        gun->ammo -= 1;
        shotAt(system, 0, 100.0 + t);
    }
    at(100.25);
    // Rounds left at the first shot 29 of 30: 29 * 255 / 30 = 246; age 25; span 0.3 s.
    EXPECT_EQ(pack(system, 64, false), (std::vector<uint8_t>{4, 0, 0, 246, 25, 30}));

    // 0.5 s after the last shot of a gun firing every 0.25 s: a new entry.
    CWeaponSystem slow(6, nullptr);
    CRef<CTestWeapon> mortar = add(slow, 10, 10, 0.25f);
    slow.lastRefreshTime = 200.0;
    slow.lastSpecialTime = 200.0;
    shotAt(slow, 0, 200.0);
    shotAt(slow, 0, 200.5);
    at(200.6);
    EXPECT_EQ(pack(slow, 64, false), (std::vector<uint8_t>{8, 0, 0, 255, 60, 10, 0, 255, 10, 10}));
}

TEST_F(CNetStateTest, TheResendWindowFollowsTheReceiversLatency)
{
    CWeaponSystem system(6, nullptr);
    CRef<CTestWeapon> gun = add(system, 10, 10, 0.1f);
    system.lastRefreshTime = 50.0;
    system.lastSpecialTime = 50.0;
    shotAt(system, 0, 47.9); // 2.1 s old at packing: deleted
    shotAt(system, 0, 49.4); // 0.6 s old: kept, not sent with a window of 0.4889 s
    shotAt(system, 0, 49.8); // 0.2 s old: sent
    at(50.0);
    const float latency = 0.3f;
    EXPECT_EQ(pack(system, 64, false, &latency), (std::vector<uint8_t>{4, 0, 0, 255, 20, 10}));
    ASSERT_EQ(system.shotRecords.size(), 2u);
    EXPECT_NEAR(system.shotRecords[0].time, 49.4, 1e-9);
    // Without a receiver the window is 2 s: both are sent.
    EXPECT_EQ(pack(system, 64, false).size(), 10u);
}

TEST_F(CNetStateTest, UpdatesLeaveTheSpecialsOutForTwoWindowsAfterOneFired)
{
    CWeaponSystem system(6, nullptr);
    system.specials[2]->maxCharges = 3;
    system.specials[2]->charges = 3;
    system.lastRefreshTime = 1000.0;
    at(20.0);
    ASSERT_TRUE(system.fireSpecial(2));
    EXPECT_DOUBLE_EQ(system.lastSpecialTime, 20.0);
    at(23.9);
    EXPECT_EQ(pack(system, 64, false), (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(pack(system, 64, true), (std::vector<uint8_t>{5, 3, 0, 0, 2, 0, 0}));
    at(24.1);
    EXPECT_EQ(pack(system, 64, false), (std::vector<uint8_t>{5, 2, 0, 0, 2, 0, 0}));
}

TEST_F(CNetStateTest, NothingIsRecordedOutsideANetworkGameOrOnAReplica)
{
    CWeaponSystem system(6, nullptr);
    CRef<CTestWeapon> gun = add(system, 10, 10, 0.1f);
    config.networkGame = false;
    system.recordShot(gun.get());
    EXPECT_TRUE(system.shotRecords.empty());
    config.networkGame = true;
    CRef<CEntity> remote = replica();
    CWeaponSystem replicated(6, remote.get());
    CRef<CTestWeapon> other = add(replicated, 10, 10, 0.1f);
    replicated.recordShot(other.get());
    EXPECT_TRUE(replicated.shotRecords.empty());
    system.recordShot(other.get()); // not in this rack
    EXPECT_TRUE(system.shotRecords.empty());
}

TEST_F(CNetStateTest, ReceivedSpecialsFireOnTheReplicaAndSetItsCharges)
{
    CRef<CEntity> remote = replica();
    CWeaponSystem system(6, remote.get());
    for (int i = 0; i < CSpecial::KIND_COUNT; ++i)
    {
        system.specials[i]->maxCharges = 5;
        system.specials[i]->charges = 3;
    }
    at(30.0);
    const uint8_t update[] = {5, 2, 255, 2, 3, 4, 0};
    EXPECT_EQ(system.unpackNetState(update, sizeof update, 30.0), 7);
    const int32_t charges[] = {3, 2, 3, 4, 0};
    for (int i = 0; i < CSpecial::KIND_COUNT; ++i)
    {
        EXPECT_EQ(system.specials[i]->charges, charges[i]) << i;
    }
    EXPECT_DOUBLE_EQ(system.lastUnpackTime, 30.0);
}

TEST_F(CNetStateTest, MalformedRecordsAreRefused)
{
    CWeaponSystem system(6, nullptr);
    CRef<CTestWeapon> a = add(system, 5, 10, 0.1f);
    CRef<CTestWeapon> b = add(system, 5, 10, 0.1f);
    CRef<CTestWeapon> third = add(system, 5, 10, 0.1f);
    CRef<CTestWeapon> fourth = add(system, 5, 10, 0.1f);
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
    } cases[] = {
        {"shorter than the header", {0}, -1},
        {"shorter than its payload", {4, 0, 0x80, 10}, -1},
        {"an empty payload", {0, 0}, 2},
        {"slot 5 of four weapons", {2, 0, 0x85, 10}, -1},
        {"an entry past the payload", {3, 0, 0x80, 10, 0x01}, -1},
        {"specials past the payload", {3, 2, 1, 1, 1}, -1},
        {"a shot entry with its target id cut off", {6, 0, 0x21, 10, 0, 10, 1, 2}, -1},
        {"an ammunition entry", {2, 0, 0x81, 51}, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(system.unpackNetState(c.bytes.data(), static_cast<int>(c.bytes.size()), 1.0),
                  c.result);
    }
    EXPECT_EQ(b->ammo, 2); // 51 * 10 / 255
}

TEST_F(CNetStateTest, AFullRecordRoundTripsTheAmmunitionAndCharges)
{
    CWeaponSystem sender(6, nullptr);
    CRef<CTestWeapon> s0 = add(sender, 17, 40, 0.1f);
    CRef<CTestWeapon> s1 = add(sender, 200, 200, 0.1f);
    sender.specials[4]->maxCharges = 6;
    sender.specials[4]->charges = 5;
    CRef<CEntity> remote = replica();
    CWeaponSystem receiver(6, remote.get());
    CRef<CTestWeapon> r0 = add(receiver, 40, 40, 0.1f);
    CRef<CTestWeapon> r1 = add(receiver, 0, 200, 0.1f);
    receiver.specials[4]->maxCharges = 6;
    const std::vector<uint8_t> record = pack(sender, 64, true);
    EXPECT_EQ(receiver.unpackNetState(record.data(), static_cast<int>(record.size()), 5.0),
              static_cast<int>(record.size()));
    EXPECT_EQ(r0->ammo, 16); // 17 of 40 travels as 108 of 255
    EXPECT_EQ(r1->ammo, 200);
    EXPECT_EQ(receiver.specials[4]->charges, 5);
}

TEST_F(CNetStateTest, TheReplicaReplaysABurstOnceAndSkipsWhatItAlreadyReplayed)
{
    CRef<CEntity> remote = replica();
    CWeaponSystem system(6, remote.get()); // lastUnpackTime 0
    CRef<CTestWeapon> gun = add(system, 30, 30, 0.1f);
    at(10.0);
    // A burst that began 0.25 s before the packet and ended 0.05 s before it.
    const uint8_t first[] = {4, 0, 0, 255, 25, 20};
    EXPECT_EQ(system.unpackNetState(first, sizeof first, 10.0), 6);
    // Replayed from 9.75 to 10.0 in steps of 0.05: shots at 9.80 and 9.90, none after its end.
    EXPECT_EQ(gun->shots, 2);
    EXPECT_EQ(gun->ammo, 28);
    EXPECT_DOUBLE_EQ(system.lastUnpackTime, 10.0);

    // The same burst resent in the next packet lies before what was replayed: nothing fires.
    at(10.5);
    const uint8_t again[] = {4, 0, 0, 255, 75, 20};
    EXPECT_EQ(system.unpackNetState(again, sizeof again, 10.5), 6);
    EXPECT_EQ(gun->shots, 2);
    EXPECT_EQ(gun->ammo, 30); // the record's own count
}

TEST_F(CNetStateTest, ABurstStillRunningGoesOnFromTheFirstShotNotYetReplayed)
{
    CRef<CEntity> remote = replica();
    CWeaponSystem system(6, remote.get());
    CRef<CTestWeapon> gun = add(system, 30, 30, 0.1f);
    at(10.0);
    const uint8_t first[] = {4, 0, 0, 255, 25, 25}; // still firing when packed
    EXPECT_EQ(system.unpackNetState(first, sizeof first, 10.0), 6);
    EXPECT_EQ(gun->shots, 2);
    EXPECT_TRUE(gun->isTriggered()); // goes on firing in the next frame
    at(10.5);
    // Resent, still running: it started at 9.75, so it resumes at 10.05, not at 9.75 again,
    // and fires at 10.1, 10.2, 10.3 and 10.4.
    const uint8_t again[] = {4, 0, 0, 255, 75, 75};
    EXPECT_EQ(system.unpackNetState(again, sizeof again, 10.5), 6);
    EXPECT_EQ(gun->shots, 6);
}

// The packet time comes from the sender: a burst is replayed only from a packet within three
// seconds of now; one from further back, from before the session, far in the future or without
// a number gives its ammunition at once, replays nothing and leaves the replay's start alone.
TEST_F(CNetStateTest, OnlyAPacketWithinTheCatchUpIsReplayed)
{
    const struct
    {
        double packetTime; // the clock stands at 100 s
        int shots;
    } cases[] = {
        {99.0, 2}, {97.0, 2}, {96.5, 0}, {-1.0e6, 0}, {-1.0e17, 0}, {1.0e17, 0}, {std::nan(""), 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.packetTime);
        CRef<CEntity> remote = replica();
        at(90.0);
        CWeaponSystem system(6, remote.get()); // lastUnpackTime 90
        CRef<CTestWeapon> gun = add(system, 30, 30, 0.1f);
        at(100.0);
        // A burst that began 0.25 s before the packet and ended 0.05 s before it.
        const uint8_t burst[] = {4, 0, 0, 255, 25, 20};
        EXPECT_EQ(system.unpackNetState(burst, sizeof burst, c.packetTime), 6);
        EXPECT_EQ(gun->shots, c.shots);
        EXPECT_EQ(gun->ammo, 30 - c.shots);
        EXPECT_DOUBLE_EQ(system.lastUnpackTime, c.shots > 0 ? c.packetTime : 90.0);
    }
}
