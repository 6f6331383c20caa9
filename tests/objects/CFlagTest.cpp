/*
 * Follows a flag from carrier to carrier: by hand-over, by contact with a base, from vehicle to
 * driver, and through network state records. Direct hand-overs go through setCarrier(), which
 * links flag and carrier both ways; records name objects by network id instead, looked up through
 * the game services that SetUp() installs. The sequence number decides which of two records wins,
 * and notice code 1 on an actor is the lock-out that keeps it from taking the flag back. Cases
 * undo the link with detachRider() while flag and carrier both still exist.
 */
#include "objects/CFlag.h"

#include "ActorTestSupport.h"
#include "objects/CCtfBase.h"
#include "objects/CCtfFlag.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
constexpr uint32_t PEDO = typeTag("PEDO");
constexpr uint32_t VHCL = typeTag("VHCL");

class FlagFiles : public CActorFiles
{
  protected:
    void SetUp() override
    {
        CActorFiles::SetUp();
        gGameServices = &services;
    }
    // Unlike base(), this does not enter the flag under its id in the services: the cases call the
    // flag directly, and records are matched against its own networkId.
    CRef<CCtfFlag> flag(int32_t team = 1, uint32_t networkId = 50)
    {
        files({{"rider.six", riderMesh()},
               {"flag.stf", objectFile("CTF_Flag_Object", "rider.six", "CTF_Flag_Data {\n}\n")}});
        CRef<CCtfFlag> made = load<CCtfFlag>("flag.stf");
        made->team = team;
        made->networkId = int32_t(networkId);
        return made;
    }
    CRef<CCtfBase> base(int32_t team, uint32_t networkId)
    {
        files({{"rider.six", riderMesh()},
               {"base.stf", objectFile("CTF_Base_Object", "rider.six", "CTF_Base_Data {\n}\n")}});
        CRef<CCtfBase> made = load<CCtfBase>("base.stf");
        made->team = team;
        made->networkId = int32_t(networkId);
        // Entered under its id so that a lookup through the game services finds this base.
        services.objects[networkId] = made.get();
        return made;
    }
};

// Builds a state record by hand: flag id at byte 4, carrier at 8, last carrier at 12, sequence in
// the single byte 20. The time at byte 0 and the word at 16 stay zero.
std::vector<uint8_t> record(uint32_t flagId, uint32_t carrierId, uint32_t lastId, uint8_t seq)
{
    std::vector<uint8_t> bytes(FLAG_STATE_SIZE, 0);
    putLittle32(&bytes[4], flagId);
    putLittle32(&bytes[8], carrierId);
    putLittle32(&bytes[12], lastId);
    bytes[20] = seq;
    return bytes;
}
} // namespace

TEST_F(FlagFiles, AHandOverLocksTheOldCarrierOutForFiveSecondsLessTheTimer)
{
    for (float t : {0.0f, 2.0f})
    {
        SCOPED_TRACE(t);
        CRef<CCtfFlag> f = flag();
        CRef<CTestActor> old = actor(0, 2, 7);
        CRef<CTestActor> taker = actor(0, 2, 8);
        // This call just gives the flag a first holder. The next one passes true, and the old
        // holder then gets notice 1 for 5 - t seconds: 5 at t = 0, 3 at t = 2.
        f->setCarrier(old.get(), false, 0.0f);
        f->setCarrier(taker.get(), true, t);
        EXPECT_EQ(old->noticeCode, 1);
        EXPECT_EQ(old->noticeTime, 5.0f - t);
        EXPECT_EQ(old->carried, nullptr);
        EXPECT_EQ(taker->carried, f.get());
        EXPECT_EQ(f->carrier, taker.get());
        // The id is the old holder's network id, so the record can name it to other machines.
        EXPECT_EQ(f->lastCarrierId, 7u);
        EXPECT_EQ(f->sequence, 1);
        EXPECT_EQ(f->timer, t);
        EXPECT_TRUE(f->isInPlay());
        taker->detachRider();
    }
}

TEST_F(FlagFiles, GoesOutOfPlayWithoutACarrier)
{
    CRef<CCtfFlag> f = flag();
    CRef<CTestActor> a = actor();
    f->setCarrier(a.get(), false, 0.0f);
    a->detachRider();
    // Undoes by hand the killed state that goes with being detached, so the result below has to
    // come from update() noticing that there is no carrier.
    f->stateFlags &= ~CEntity::KILLED;
    f->update(0.1f);
    EXPECT_FALSE(f->isInPlay());
    EXPECT_EQ(f->parent, nullptr);
}

TEST_F(FlagFiles, SpinsOnceASecondInPlace)
{
    CRef<CCtfFlag> f = flag();
    f->setPosition(CVector3(4.0f, 5.0f, 6.0f));
    f->update(0.25f);
    // At one turn a second, 0.25 s swings the flag's z axis, row 2, onto world x. Three more steps
    // complete the turn and bring it back to z.
    EXPECT_NEAR(f->transform.m[2][0], 1.0f, 1e-5f); // a quarter turn
    for (int i = 0; i < 3; ++i)
    {
        f->update(0.25f);
    }
    EXPECT_NEAR(f->transform.m[2][2], 1.0f, 1e-5f);
    // The spin rewrites the axes but must leave the position in row 3 alone.
    EXPECT_EQ(f->transform.row(3), CVector3(4.0f, 5.0f, 6.0f));
}

TEST_F(FlagFiles, PacksItsStateRecord)
{
    CRef<CCtfFlag> f = flag(1, 0x11223344u);
    CRef<CTestActor> a = actor(0, 2, 0x0A0B0C0Du);
    f->setCarrier(a.get(), false, 0.0f);
    f->lastCarrierId = 0x99;
    // Does not fit the record's one sequence byte, so 0x1FF goes out as its low byte 0xFF.
    f->sequence = 0x1FF;
    f->timer = 2.5f; // at 10 s of game time: the hand-over was at 7500 ms
    uint8_t bytes[FLAG_STATE_SIZE + 1] = {};
    // One byte too little room gives -1 instead of a cut-off record.
    EXPECT_EQ(f->packNetState(bytes, FLAG_STATE_SIZE - 1, 0, 0), -1);
    ASSERT_EQ(f->packNetState(bytes, FLAG_STATE_SIZE, 0, 0), FLAG_STATE_SIZE);
    // Words are little-endian: 10 s less 2.5 s is 7500 ms, or 0x1D4C, hence 4C 1D in front. The
    // word at byte 16 is zero for this kind of flag.
    const uint8_t expected[FLAG_STATE_SIZE] = {0x4C, 0x1D, 0,    0,    0x44, 0x33, 0x22,
                                               0x11, 0x0D, 0x0C, 0x0B, 0x0A, 0x99, 0,
                                               0,    0,    0,    0,    0,    0,    0xFF};
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + FLAG_STATE_SIZE),
              std::vector<uint8_t>(expected, expected + FLAG_STATE_SIZE));
    a->detachRider();
}

TEST_F(FlagFiles, AppliesOnlyNewerOrWinningStateRecords)
{
    // Sequences are compared as wrapping bytes: 0 after 255 gives d = 1 and counts as newer, 2
    // after 3 gives -1 and is older. On a tie the lower carrier id wins, so against the current
    // holder 9 a record for 7 is taken, while 9 and 12 are not. A newer record naming an unknown
    // carrier is refused as well, leaving the holder in place.
    const struct
    {
        int32_t ownSequence;
        uint8_t recordSequence;
        uint32_t carrierId;
        bool applied;
    } cases[] = {
        {255, 0, 7, true}, // d = 1: newer
        {3, 3, 7, true},   // a conflict won by the lower carrier id
        {3, 3, 9, false},  {3, 3, 12, false}, {3, 2, 7, false}, // older
        {3, 4, 99, false},                                      // a carrier nobody has
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.carrierId + c.recordSequence);
        CRef<CCtfFlag> f = flag(1, 50);
        CRef<CTestActor> current = actor(0, 2, 9);
        CRef<CTestActor> seven = actor(0, 2, 7);
        CRef<CTestActor> twelve = actor(0, 2, 12);
        f->setCarrier(current.get(), false, 0.0f);
        f->sequence = c.ownSequence;
        const std::vector<uint8_t> bytes = record(50, c.carrierId, 0, c.recordSequence);
        const int result = f->unpackNetState(bytes.data(), int(bytes.size()), 9.5);
        EXPECT_EQ(result, c.applied ? FLAG_STATE_SIZE : -1);
        CTestActor* expected = !c.applied         ? current.get()
                               : c.carrierId == 7 ? seven.get()
                                                  : twelve.get();
        EXPECT_EQ(f->carrier, expected);
        if (c.applied)
        {
            // Taken from the time passed to unpackNetState(), 10 - 9.5, and not from the record's
            // own time, which is zero here and would give 10.
            EXPECT_EQ(f->timer, 0.5f);
        }
        if (f->carrier != nullptr)
        {
            f->carrier->detachRider();
        }
        // The next pass makes new actors under the same ids, so the entries of this pass go first.
        services.objects.clear();
    }
}

TEST_F(FlagFiles, RefusesShortOrForeignRecords)
{
    CRef<CCtfFlag> f = flag(1, 50);
    CRef<CTestActor> a = actor(0, 2, 7);
    // Sound in itself and with a known carrier, but it speaks of flag 51 while this one is 50.
    const std::vector<uint8_t> foreign = record(51, 7, 0, 1);
    EXPECT_EQ(f->unpackNetState(foreign.data(), FLAG_STATE_SIZE, 10.0), -1);
    const std::vector<uint8_t> good = record(50, 7, 0, 1);
    EXPECT_EQ(f->unpackNetState(good.data(), FLAG_STATE_SIZE - 1, 10.0), -1);
    EXPECT_EQ(f->carrier, nullptr);
}

// Capture the flag: a blue base (team 1) holding the blue flag, red actors of team 2.
TEST_F(FlagFiles, AnEnemyTakesTheFlagFromItsBaseAndIsLockedOutAfterLosingIt)
{
    CRef<CCtfBase> blue = base(1, 100);
    CRef<CCtfFlag> f = flag(1, 50);
    // A base holds its flag as an actor does, through carried and setCarrier(), so taking the flag
    // is an ordinary change of carrier.
    f->setCarrier(blue.get(), false, 0.0f);
    ASSERT_EQ(blue->carried, f.get());
    CRef<CTestActor> friendly = actor(PEDO, 1, 5);
    blue->collisionHook(friendly.get());
    EXPECT_EQ(blue->carried, f.get()); // the flag's own team never takes it

    CRef<CTestActor> red = actor(PEDO, 2, 6);
    blue->collisionHook(red.get());
    EXPECT_EQ(blue->carried, nullptr);
    EXPECT_EQ(red->carried, f.get());
    EXPECT_EQ(f->parent, red.get());

    f->setCarrier(blue.get(), true, 0.0f); // back home
    EXPECT_EQ(red->noticeCode, 1);
    EXPECT_FALSE(f->canBeTakenBy(red.get()));
    // The same contact gave red the flag above; with notice 1 still standing, canBeTakenBy()
    // refuses and the flag stays home.
    blue->collisionHook(red.get());
    EXPECT_EQ(blue->carried, f.get());
    blue->detachRider();
}

TEST_F(FlagFiles, IsCapturedOnlyWhileTheCapturersFlagIsHome)
{
    CRef<CCtfBase> redBase = base(2, 200);
    CRef<CCtfFlag> redFlag = flag(2, 60);
    CRef<CCtfFlag> blueFlag = flag(1, 50);
    CRef<CTestActor> car = actor(VHCL, 2, 7);
    blueFlag->setCarrier(car.get(), false, 0.0f);
    redBase->collisionHook(car.get()); // the red flag is away
    EXPECT_EQ(car->carried, blueFlag.get());
    EXPECT_TRUE(blueFlag->isInPlay());
    // With the red flag on its base the same contact becomes a capture: the car loses the blue
    // flag, which goes out of play and does not move to the red base.
    redFlag->setCarrier(redBase.get(), false, 0.0f);
    redBase->collisionHook(car.get());
    EXPECT_EQ(car->carried, nullptr);
    EXPECT_FALSE(blueFlag->isInPlay());
    redBase->detachRider();
}

TEST_F(FlagFiles, PassesBetweenVehicleAndDriverWithoutALockOut)
{
    // The flag belongs to team 1, so a driver of team 1 may not have it, and neither may a killed
    // one. A refused pass does not leave the flag in the car: it goes out of play.
    const struct
    {
        int32_t driverTeam;
        uint32_t driverFlags;
        bool passed;
    } cases[] = {{2, 0, true}, {1, 0, false}, {2, CEntity::KILLED, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.driverTeam + c.driverFlags);
        CRef<CCtfFlag> f = flag(1, 50);
        CRef<CTestActor> car = actor(VHCL, 2, 7);
        CRef<CTestActor> driver = actor(PEDO, c.driverTeam, 8);
        driver->stateFlags = c.driverFlags;
        // Notice 1 would bar an ordinary take; the first case passes all the same, which shows
        // that this path does not look at the lock-out.
        driver->setNotice(1, 0.0f);
        f->setCarrier(car.get(), false, 0.0f);
        const int32_t sequence = f->sequence;
        f->passFromVehicleTo(driver.get());
        EXPECT_EQ(driver->carried, c.passed ? f.get() : nullptr);
        EXPECT_EQ(f->isInPlay(), c.passed);
        // The pass is not counted as a hand-over, so the sequence must stand still whether or not
        // the driver got the flag.
        EXPECT_EQ(f->sequence, sequence);
        EXPECT_EQ(car->carried, nullptr);
        // After a refused pass the driver carries nothing, and detachRider() simply returns null.
        driver->detachRider();
    }
}
