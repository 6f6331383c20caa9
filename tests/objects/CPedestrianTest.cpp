/*
 * Covers loading a pedestrian, its hold timer, label and target tracker, and the two ways its
 * state travels: the archive record and the compact network record. The network tests pack a
 * sender's state into a byte buffer, sometimes alter a byte, and unpack it into a second
 * pedestrian, so both halves are checked against each other as well as against fixed bytes. The
 * clock stands at 10 s, so a record's age is 10 minus its time.
 */
#include "objects/CPedestrian.h"

#include "PedestrianTestSupport.h"
#include "objects/CFlag.h"
#include "objects/CTargetTracker.h"

#include <gtest/gtest.h>

// The name picks the character's number, and a name that is not known gives 0 but is still kept.
// The last row has 31 characters, which with the closing zero fill 32 bytes, and none is lost.
TEST_F(PedestrianFiles, ReadsItsCharactersName)
{
    const struct
    {
        const char* data;
        const char* name;
        int32_t id;
    } cases[] = {
        {"  Name = zZH\n", "zZH", 6},
        {"  Name = Vesko\n", "Vesko", 7},
        {"  Name = Mirel\n  Walk_speed = 9.0\n", "Mirel", 2},
        {"  Name = Nobody In Particular\n", "Nobody In Particular", 0},
        {"  Name = abcdefghijklmnopqrstuvwxyzABCDE\n", "abcdefghijklmnopqrstuvwxyzABCDE", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.data);
        CRef<CPedestrian> p = pedestrian(c.data);
        ASSERT_TRUE(p);
        EXPECT_STREQ(p->characterName, c.name);
        EXPECT_EQ(p->character, c.id);
        EXPECT_EQ(p->hitPoints, 10);
        EXPECT_EQ(p->action, 1);
        EXPECT_EQ(p->inVehicle, 1);
    }
}

TEST_F(PedestrianFiles, PassesOverTheFirstKeywordOfItsBlock)
{
    files({{"rider.six", riderMesh()},
           {"walker.stf", "Pedestrian_Object\nEntity_Data {\n  Geometry_Files {\n    Files = 1\n"
                          "    \"rider.six\" 0\n  }\n  Damages {\n    Points = 10\n  }\n}\n"
                          "Pedestrian_Data {\n  Name = Dorvex\n}\n"}});
    // Name is the first keyword in its block here, the place that is passed over, so the character
    // stays 0.
    CRef<CPedestrian> p = load<CPedestrian>("walker.stf");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->character, 0);
}

TEST_F(PedestrianFiles, HoldsForThreeSeconds)
{
    CRef<CPedestrian> p = pedestrian();
    EXPECT_TRUE(p->holdTimerWithin());
    p->setHoldState(0, true, 0.0f);
    // The limit is inclusive: a timer of exactly 3.0 is still within the time.
    p->setHoldState(0, false, 3.0f);
    EXPECT_TRUE(p->holdTimerWithin());
    EXPECT_EQ(p->setHoldState(1, false, 0.5f), 0);
    EXPECT_EQ(p->holdTimer, 0.0f); // held within the time: restarted
    // Counts from the restart at zero, so the timer reaches 3.5 and is out of time.
    p->setHoldState(0, false, 3.5f);
    EXPECT_FALSE(p->holdTimerWithin());
}

TEST_F(PedestrianFiles, KeepsItsDriverLabelBufferForShorterLabels)
{
    CRef<CPedestrian> p = pedestrian();
    EXPECT_EQ(p->getDriverLabel(), nullptr);
    p->setDriverLabel("Long label");
    const char* first = p->getDriverLabel();
    p->setDriverLabel("Short");
    // The same buffer is used again, so a pointer taken earlier stays valid but now shows the new
    // text. For a longer label only the text is checked, as the buffer may have moved.
    EXPECT_EQ(p->getDriverLabel(), first);
    EXPECT_STREQ(p->getDriverLabel(), "Short");
    p->setDriverLabel("A much longer label");
    EXPECT_STREQ(p->getDriverLabel(), "A much longer label");
}

TEST_F(PedestrianFiles, AnswersItsTargetsVehicle)
{
    CRef<CPedestrian> p = pedestrian();
    CRef<CPedestrian> other = pedestrian();
    EXPECT_EQ(p->getPedVehicle(), nullptr);
    p->tracker->setTarget(other.get(), false);
    EXPECT_EQ(p->getPedVehicle(), other.get()); // on foot: the pedestrian itself
    EXPECT_EQ(p->getPedRecord(), p->tracker.get());
    EXPECT_EQ(gTargetableCount, 2);
    // A tracker holds a reference to its target, so it is let go before the test ends.
    p->tracker->clearTarget();
}

TEST_F(PedestrianFiles, RoundTripsItsArchiveRecord)
{
    CRef<CPedestrian> p = pedestrian("  Name = Torbin\n");
    CRef<CPedestrian> copy = pedestrian();
    ASSERT_TRUE(p && copy);
    // The fields are written directly, with values that differ from a new pedestrian's, so a field
    // the record left out would show up in the copy.
    p->action = 12;
    p->animationSlot = 7;
    p->turnInput = -0.5f;
    p->forwardInput = 0.25f;
    p->velocity = CVector3(1.0f, 2.0f, 3.0f);
    p->actionTimer = 1.5f;
    p->leanTimer = 0.75f;
    p->playerId = 44;
    ASSERT_TRUE(roundTrip(*p, *copy));
    EXPECT_EQ(copy->action, 12);
    EXPECT_EQ(copy->animationSlot, 7);
    EXPECT_EQ(copy->turnInput, -0.5f);
    EXPECT_EQ(copy->forwardInput, 0.25f);
    EXPECT_EQ(copy->velocity, CVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(copy->actionTimer, 1.5f);
    EXPECT_EQ(copy->leanTimer, 0.75f);
    EXPECT_EQ(copy->playerId, 44);
    EXPECT_STREQ(copy->characterName, "Torbin");
    EXPECT_EQ(copy->character, 3);
    EXPECT_EQ(copy->rigidBody, nullptr);
    // Loading is done in two steps: the record is read first, and links to other objects are
    // resolved afterwards.
    EXPECT_TRUE(copy->resolveReferences());
    FILE* file = streamOf("5\n");
    EXPECT_FALSE(copy->load(file)); // another version
    std::fclose(file);
}

TEST_F(PedestrianFiles, PacksItsInputsAsSignedBytes)
{
    const struct
    {
        float turn, forward, look;
        int8_t turnByte, forwardByte, lookByte;
    } cases[] = {
        {-1.0f, 0.999f, 0.3f, -127, 126, 1},
        {0.5f, -0.5f, -0.3f, 63, -63, -1},
        {0.0f, 0.0f, 0.1f, 0, 0, 0},
    };
    CRef<CPedestrian> p = pedestrian();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.turn);
        p->turnInput = c.turn;
        p->forwardInput = c.forward;
        p->lookInput = c.look;
        uint8_t record[64] = {};
        const int length = p->packNetState(record, sizeof record, 0, 0);
        // Six bytes of head (state bits, action and a four-byte vehicle id) come first, then the
        // three input bytes, then the motion state.
        ASSERT_EQ(length, 6 + 3 + NET_STATE_SIZE);
        EXPECT_EQ(record[0], 0);
        EXPECT_EQ(record[1], 1);
        EXPECT_EQ(int8_t(record[6]), c.turnByte);
        EXPECT_EQ(int8_t(record[7]), c.forwardByte);
        EXPECT_EQ(int8_t(record[8]), c.lookByte);
    }
}

TEST_F(PedestrianFiles, ADriversRecordCarriesNoInputsOrState)
{
    CRef<CPedestrian> p = pedestrian();
    CRef<CTestActor> car = actor(typeTag("VHCL"), 0, 0x01020304u);
    p->action = ACTION_DRIVING;
    p->setTargetVehicle(car.get());
    uint8_t record[64] = {};
    ASSERT_EQ(p->packNetState(record, sizeof record, 0, 0), 6);
    // Action 20 is the driving action, and the car's id follows lowest byte first. The record
    // stops there, without inputs or motion state.
    const uint8_t expected[6] = {CPedestrian::STATE_DRIVING, 20, 4, 3, 2, 1};
    EXPECT_EQ(std::vector<uint8_t>(record, record + 6),
              std::vector<uint8_t>(expected, expected + 6));
    // One byte less than the record needs is refused with -1, not filled with a part of it.
    EXPECT_EQ(p->packNetState(record, 5, 0, 0), -1);
}

TEST_F(PedestrianFiles, ReportsComingToRestAfterFiveSeconds)
{
    CEventLog log;
    services.session.session = &log;
    CRef<CPedestrian> p = pedestrian();
    uint8_t record[64] = {};
    p->awake = 0;
    // At 4.9 s the ordinary record is still written. At 5.1 s the call posts the event instead and
    // returns 0, and later calls neither write nor post again.
    p->awakeReportTime = 10.0 - 4.9; // the clock stands at 10 s
    EXPECT_GT(p->packNetState(record, sizeof record, 0, 0), 0);
    EXPECT_TRUE(log.events.empty());
    p->awakeReportTime = 10.0 - 5.1;
    EXPECT_EQ(p->packNetState(record, sizeof record, 0, 0), 0);
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].first, AT_REST_EVENT);
    const std::vector<uint8_t>& event = log.events[0].second;
    ASSERT_EQ(event.size(), 11u + 6u + 3u + NET_STATE_SIZE);
    // The event starts with the time in milliseconds, 10 s being 10000. Byte 10 holds the length
    // of the pedestrian record that follows from byte 11, marked as at rest.
    EXPECT_EQ(getLittle32(event.data()), 10000u);
    EXPECT_EQ(event[10], 6 + 3 + NET_STATE_SIZE);
    EXPECT_EQ(event[11] & CPedestrian::STATE_AT_REST, CPedestrian::STATE_AT_REST);
    EXPECT_EQ(p->packNetState(record, sizeof record, 0, 0), 0); // at rest and reported
    EXPECT_EQ(log.events.size(), 1u);
}

TEST_F(PedestrianFiles, UnpacksTheInputsAndRefusesANonVehicleTarget)
{
    CRef<CPedestrian> sender = pedestrian();
    CRef<CPedestrian> copy = pedestrian();
    sender->turnInput = -1.0f;
    sender->forwardInput = 0.5f;
    uint8_t record[64] = {};
    const int length = sender->packNetState(record, sizeof record, 1, 0);
    ASSERT_GT(length, 0);
    EXPECT_EQ(copy->unpackNetState(record, length, 9.0), length);
    EXPECT_FLOAT_EQ(copy->turnInput, -1.0f);
    // Packing cuts 0.5 x 127 = 63.5 to 63, so the copy gets about 0.496, while -1 survives
    // exactly.
    EXPECT_FLOAT_EQ(copy->forwardInput, 63.0f / 127.0f);
    CRef<CTestActor> notAVehicle = actor(0, 0, 77);
    // Bytes 2 to 5 hold the vehicle id. It now names an object that exists but is no vehicle, and
    // the whole record is refused.
    putLittle32(record + 2, 77);
    EXPECT_EQ(copy->unpackNetState(record, length, 9.0), -1);
    EXPECT_EQ(copy->unpackNetState(record, 5, 9.0), -1);
}

TEST_F(PedestrianFiles, TrackersTargetPedestriansAndDriversOnly)
{
    CRef<CPedestrian> p = pedestrian();
    CRef<CPedestrian> driver = pedestrian();
    CRef<CTestActor> car = actor(typeTag("VHCL"));
    CRef<CTestActor> crate = actor();
    // A crate is neither a pedestrian nor a vehicle with a driver, so the tracker stays without a
    // target.
    p->tracker->setTarget(crate.get(), false);
    EXPECT_EQ(p->tracker->getTarget(), nullptr);
    car->driver = driver.get();
    p->tracker->setTarget(car.get(), false);
    // Aiming at a car targets the person in it, not the car.
    EXPECT_EQ(p->tracker->getTarget(), driver.get());
    p->tracker->setLockState(true, 2);
    EXPECT_EQ(p->tracker->lockProgress, 1.0f);
    p->tracker->setLockState(true, 3);
    EXPECT_EQ(p->tracker->lockProgress, 0.0f);
    p->tracker->clearTarget();
    // Shows that clearTarget gave back the reference the tracker took.
    EXPECT_EQ(driver->refCount(), 2); // the creator's and the world list's, no tracker's
}

TEST_F(PedestrianFiles, ATrackerSavesItsRangeAndLock)
{
    CRef<CPedestrian> p = pedestrian();
    CRef<CPedestrian> copy = pedestrian();
    p->tracker->range = 150.0f;
    p->tracker->lockProgress = 0.5f;
    FILE* file = std::tmpfile();
    ASSERT_TRUE(p->tracker->transfer(file, true, false));
    // The same file is written and then read, so it has to go back to the start in between.
    std::rewind(file);
    ASSERT_TRUE(copy->tracker->transfer(file, false, false));
    std::fclose(file);
    EXPECT_EQ(copy->tracker->range, 150.0f);
    // The inverse has to match the range that was loaded, not the one the copy had before.
    EXPECT_EQ(copy->tracker->inverseRange, 1.0f / 150.0f);
    EXPECT_EQ(copy->tracker->lockProgress, 0.5f);
    EXPECT_EQ(copy->tracker->pendingTarget, -1);
    EXPECT_TRUE(copy->tracker->resolveAfterLoad());
}

// A remote copy steps through the time its record spent on the way, a twentieth of a second a
// step and at most 20 steps; an at-rest record, or one not from the past, is not caught up, nor
// one from more than three seconds back or from before the session.
TEST_F(PedestrianFiles, CatchesUpWithTheSendersClock)
{
    const struct
    {
        double recordTime; // the clock stands at 10 s
        bool atRest;
        // Two seconds of free fall make 0.5 x 9.8 x 4 = 19.6. In 20 steps of 0.1 s the sum comes
        // to about 18.6 or 20.6, depending on whether a step moves before or after the speed
        // changes, and the band admits both. Three seconds make about 44.
        float minFall, maxFall;
    } cases[] = {
        {8.0, false, 18.0f, 21.0f}, // 20 steps of 0.1 s in the air
        {9.99, false, 0.0f, 0.01f}, // one step of 0.01 s
        {8.0, true, 0.0f, 0.0f},      {10.0, false, 0.0f, 0.0f},
        {7.0, false, 18.0f, 100.0f}, // three seconds: 20 steps of 0.15 s
        {6.5, false, 0.0f, 0.0f},     {-1.0e6, false, 0.0f, 0.0f},
        {-1.0e17, false, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.recordTime << " " << c.atRest);
        CRef<CPedestrian> sender = standing(CVector3(1000.0f, 100.0f, 1000.0f));
        sender->activate();
        uint8_t record[64] = {};
        const int length = sender->packNetState(record, sizeof record, 1, 0);
        ASSERT_GT(length, 0);
        if (c.atRest)
        {
            // The sender is awake, so the bit is set by hand in the packed bytes.
            record[0] |= CPedestrian::STATE_AT_REST;
        }
        CRef<CPedestrian> copy = standing(CVector3(1000.0f, 100.0f, 1000.0f));
        copy->activate();
        // Marks the copy as a remote one, whose motion follows the records it receives.
        copy->remoteWord = 1;
        EXPECT_EQ(copy->unpackNetState(record, length, c.recordTime), length);
        const float fall = 100.0f - copy->transform.m[3][1];
        EXPECT_GE(fall, c.minFall);
        EXPECT_LE(fall, c.maxFall);
    }
}

// A record that takes a remote driver out of its seat puts it out; one that then turns out to be
// short seats it again, as if nothing had come.
TEST_F(PedestrianFiles, ARecordThatFailsAfterPuttingTheDriverOutSeatsItAgain)
{
    CRef<CCombatVehicle> car = vehicleAt(CVector3(10.0f, 0.0f, 10.0f));
    car->networkId = 55;
    // Registers the car under its network id, so that a lookup of 55 finds it.
    services.objects[55] = car.get();
    CRef<CPedestrian> sender = standing(CVector3(12.0f, 0.0f, 10.0f));
    uint8_t onFoot[64] = {};
    const int length = sender->packNetState(onFoot, sizeof onFoot, 1, 0);
    ASSERT_GT(length, 0);
    // A killed state with no vehicle id, which takes the driver out, but cut off after the head:
    // the data that should follow is missing, so unpacking fails only once the driver is already
    // out.
    const uint8_t shortKill[6] = {CPedestrian::STATE_KILLED, 1, 0, 0, 0, 0};
    const struct
    {
        const uint8_t* record;
        int size;
        int result;
        bool seated;
    } cases[] = {{shortKill, 6, -1, true}, {onFoot, length, length, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        CRef<CPedestrian> copy = pedestrian();
        copy->activate();
        copy->remoteWord = 1;
        // Seating needs both sides to agree: the car must know its driver, and the pedestrian its
        // vehicle and the driving action.
        car->takeDriver(copy.get());
        copy->setTargetVehicle(car.get());
        copy->setVehicle(car.get());
        copy->action = ACTION_DRIVING;
        ASSERT_EQ(car->driver, copy.get());
        EXPECT_EQ(copy->unpackNetState(c.record, c.size, 10.0), c.result);
        EXPECT_EQ(car->driver == copy.get(), c.seated);
        if (!c.seated)
        {
            EXPECT_EQ(copy->action, 1);
            EXPECT_EQ(copy->inVehicle, 0);
        }
        // Both rows share the car, and the first leaves its driver seated, so the seat is emptied
        // for the next one.
        if (car->driver != nullptr)
        {
            car->ejectDriver(1);
        }
    }
}
