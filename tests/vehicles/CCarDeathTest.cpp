/*
 * Destroys cars in a networked game and checks what follows: the kill event, the thrown wreckage,
 * the tumble, the revival and the caption. The fixture publishes an update list, a game
 * configuration and an event log through globals and the session service; die() puts chunks into
 * the list and events into the log, where the tests read them back. Further tests feed a car a
 * kill record as if from another machine, or call the tumble and announcement steps directly. A
 * car has to be activated before its death throws anything.
 */
#include "DrivenCarFiles.h"
#include "PedestrianTestSupport.h"
#include "core/CGameConfig.h"
#include "core/CList.h"
#include "core/TextTable.h"
#include "core/WorldGlobals.h"
#include "objects/CScoreBoard.h"
#include "vehicles/CChunk.h"
#include "vehicles/NetRecord.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
constexpr float PI = 3.1415927f;

// Cars in a networked game whose update list takes what a wreck throws.
class CarDeath : public PedestrianFiles
{
  protected:
    // The base fixture comes up first, since it provides the services that the log is hooked into.
    // The network flag is set before any car is loaded.
    void SetUp() override
    {
        PedestrianFiles::SetUp();
        gUpdateList = &updates;
        config.networkGame = true;
        gGameConfig = &config;
        services.session.session = &log;
    }
    void TearDown() override
    {
        services.session.session = nullptr;
        gGameConfig = nullptr;
        // Each listed object carries a reference that is given back here, and removeAll then drops
        // the leftover pointers. This happens before the base fixture goes down, so the chunks are
        // released while its services still stand.
        for (CObjectHeader* o = updates.first(); o != nullptr; o = updates.next())
        {
            o->release();
        }
        updates.removeAll();
        gUpdateList = nullptr;
        PedestrianFiles::TearDown();
    }
    // Returns a car that has been through activateDriven, unlike a bare load. The flag picks the
    // file set that includes a hulk and chunks to throw.
    CRef<CCar> car(bool wreckage = false)
    {
        files(drivencar::drivenCarFiles(wreckage));
        return drivencar::activateDriven(load<CCar>("drive.vdf"));
    }
    // Picks the chunks out of the update list and keeps list order, which the wreck test relies on
    // when it indexes them. The pointers are borrowed and stay good until TearDown releases the
    // objects.
    std::vector<CChunk*> chunks()
    {
        std::vector<CChunk*> found;
        for (CObjectHeader* o = updates.first(); o != nullptr; o = updates.next())
        {
            if (auto* chunk = dynamic_cast<CChunk*>(o))
            {
                found.push_back(chunk);
            }
        }
        return found;
    }

    // These are members rather than locals of a test because globals and the session point to them
    // until TearDown has run.
    CList<CObjectHeader> updates;
    CGameConfig config;
    CEventLog log;
};

// Ids go into the event lowest byte first, so the car's 0x01020304 appears as 4, 3, 2, 1. The
// killer's id starts at byte 5 and the driver's at byte 9, the same offsets that the kill record
// test fills in, and both stay zero when there is no killer or driver.
TEST_F(CarDeath, DiesOnceAndSendsItsKillEvent)
{
    CRef<CTestActor> killer = actor(0, 2, 0x0a0b0c0d);
    const struct
    {
        bool credit, driven, viewed;
        std::vector<uint8_t> event;
    } cases[] = {
        {false, false, false,
         std::vector<uint8_t>{0, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {true, true, true,
         std::vector<uint8_t>{1, 4, 3, 2, 1, 0xd, 0xc, 0xb, 0xa, 0x21, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        log.events.clear();
        CRef<CCar> made = car();
        ASSERT_TRUE(made);
        made->networkId = 0x01020304;
        made->setKillCredit(c.credit ? killer.get() : nullptr);
        CRef<CPedestrian> driver = pedestrian();
        driver->networkId = 0x21;
        if (c.driven)
        {
            made->takeDriver(driver.get());
        }
        gViewedObject = c.viewed ? made.get() : nullptr;
        made->die();
        // The second call must add no event, which the count below verifies.
        made->die();
        // Cleared before the assertions, because a failed ASSERT returns at once and would leave
        // the global naming a destroyed car.
        gViewedObject = nullptr;
        EXPECT_NE(made->stateFlags & CEntity::KILLED, 0u);
        // The driver's own death follows the car's.
        ASSERT_EQ(log.events.size(), c.driven ? 2u : 1u);
        EXPECT_EQ(log.events[0].first, KILL_EVENT);
        EXPECT_EQ(log.events[0].second, c.event);
        EXPECT_EQ((driver->stateFlags & CEntity::KILLED) != 0, c.driven);
        made->setKillCredit(nullptr);
    }
}

TEST_F(CarDeath, AnActivatedWreckThrowsItsHulkWheelsAndChunks)
{
    CRef<CCar> made = car(true);
    ASSERT_TRUE(made);
    made->die();
    EXPECT_TRUE(made->isHidden());
    for (const CWheel* wheel : made->wheels)
    {
        EXPECT_TRUE(wheel->isHidden());
    }
    const std::vector<CChunk*> thrown = chunks();
    ASSERT_EQ(thrown.size(), 7u); // hulk, four wheels, two chunks
    // Everything thrown starts from the car's own velocity, so the checks below subtract it and
    // look at the added part alone.
    CVector3 carVelocity;
    made->getVelocity(carVelocity);
    const CChunk& hulk = *thrown[0];
    EXPECT_EQ(hulk.lifetime, 15.0f);
    EXPECT_EQ(hulk.emitter, nullptr);
    EXPECT_FLOAT_EQ(hulk.velocity.y, carVelocity.y + 5.0f);
    for (int i = 1; i <= 4; ++i)
    {
        SCOPED_TRACE(i);
        const CChunk& wheel = *thrown[size_t(i)];
        EXPECT_EQ(wheel.lifetime, 5.0f);
        EXPECT_NE(wheel.emitter, nullptr);
        EXPECT_TRUE(wheel.flying);
        // Left wheels first, thrown to the car's right row; the right wheels the other way.
        const float side = wheel.velocity.x - carVelocity.x;
        // The added sideways speed is random between 0 and 5, so the test checks its sign and
        // range. Wheels 1 and 2 must go one way, 3 and 4 the other.
        EXPECT_TRUE(i <= 2 ? side >= 0.0f && side <= 5.0f : side <= 0.0f && side >= -5.0f);
        EXPECT_GE(wheel.velocity.y - carVelocity.y, 0.0f);
        EXPECT_LE(wheel.velocity.y - carVelocity.y, 7.5f);
        EXPECT_LE(std::fabs(wheel.spin.x), 2.0f * PI);
    }
    // CHNK1 sits 2 to the right: it leaves at 5 that way, give or take the jitter of 4.
    const CVector3 out = vectorAdd(thrown[5]->velocity, vectorScale(-1.0f, carVelocity));
    // The push of 5 with a jitter of up to 4 either way leaves between 1 and 9.
    EXPECT_GE(out.x, 1.0f);
    EXPECT_LT(out.x, 9.0f);
    EXPECT_EQ(thrown[5]->lifetime, 10.0f);
    // CHNK2 at the origin has no direction: the jitter alone.
    const CVector3 still = vectorAdd(thrown[6]->velocity, vectorScale(-1.0f, carVelocity));
    EXPECT_LT(std::fabs(still.x), 4.0f + 1e-5f);
    EXPECT_LT(std::fabs(still.z), 4.0f + 1e-5f);
}

TEST_F(CarDeath, ACarNotActivatedIsOnlyMarked)
{
    files(drivencar::drivenCarFiles(true));
    // Loaded without activateDriven. The death still sets the KILLED flag, but hides nothing and
    // throws nothing, even though the files include wreckage.
    CRef<CCar> made = load<CCar>("drive.vdf");
    ASSERT_TRUE(made);
    made->die();
    EXPECT_NE(made->stateFlags & CEntity::KILLED, 0u);
    EXPECT_FALSE(made->isHidden());
    EXPECT_TRUE(chunks().empty());
}

// The tumble adds a random 6 to 9 to the upward speed and then caps it at 20. From 0 that gives 6
// to 9 and from -10 it gives -4 to -1, while 15 would reach at least 21 and so ends at exactly 20.
// Sideways speed is kept.
TEST_F(CarDeath, TheWreckTumblesUpwardAtMostTwenty)
{
    const struct
    {
        float upBefore, lowest, highest;
    } cases[] = {{0.0f, 6.0f, 9.0f}, {15.0f, 20.0f, 20.0f}, {-10.0f, -4.0f, -1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.upBefore);
        CRef<CCar> made = car();
        ASSERT_TRUE(made);
        made->setBodyTransform(made->transform, CVector3(1.0f, c.upBefore, 0.0f), CVector3());
        made->startWreckTumble();
        CVector3 v;
        made->rigidBody->getVelocity(v);
        EXPECT_EQ(v.x, 1.0f);
        EXPECT_GE(v.y, c.lowest);
        EXPECT_LE(v.y, c.highest);
        CVector3 w;
        made->rigidBody->getAngularVelocity(w);
        // The spin about x is twice that about z, and either may be negative, so sizes are
        // compared. For x they run from 2/8 to 3/8 of PI, about 0.79 to 1.18.
        EXPECT_NEAR(std::fabs(w.x), 2.0f * std::fabs(w.z), 1e-5f);
        EXPECT_EQ(w.y, 0.0f);
        EXPECT_GE(std::fabs(w.x), PI / 8.0f * 2.0f - 1e-5f);
        EXPECT_LE(std::fabs(w.x), PI / 8.0f * 3.0f + 1e-5f);
    }
}

TEST_F(CarDeath, ARevivedCopyShowsAgain)
{
    CRef<CCar> made = car();
    ASSERT_TRUE(made);
    // The car is credited with its own death so that there is a credit for afterNetUpdate to
    // clear, together with the KILLED flag and the hiding of body and wheels.
    made->setKillCredit(made.get());
    made->die();
    made->afterNetUpdate();
    EXPECT_EQ(made->stateFlags & CEntity::KILLED, 0u);
    EXPECT_EQ(made->getKillCredit(), nullptr);
    EXPECT_FALSE(made->isHidden());
    for (const CWheel* wheel : made->wheels)
    {
        EXPECT_FALSE(wheel->isHidden());
    }
}

TEST_F(CarDeath, CheckDestroyedStartsTheLeavingStagesOnce)
{
    CRef<CCar> made = car();
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->checkDestroyed());
    EXPECT_EQ(made->regenPhase, 1);
    // A value of the test's own, so that a second call that restarted the stage would overwrite it
    // and be noticed.
    made->regenTimer = 0.3f;
    EXPECT_FALSE(made->checkDestroyed());
    EXPECT_EQ(made->regenTimer, 0.3f);
}

// An id of 0 means that nobody is named and is accepted, but an id that is named has to be found.
// Id 5 is unknown in either place, and 8 exists but is no pedestrian, so it cannot be the driver.
// A record of 16 bytes is one short and is ignored. A refused record leaves the car alive and
// without a credit.
TEST_F(CarDeath, AKillRecordKillsOnlyWhenAllItNamesIsFound)
{
    CRef<CTestActor> killer = actor(0, 2, 7);
    CRef<CTestActor> notPedestrian = actor(0, 0, 8);
    CRef<CPedestrian> rider = pedestrian();
    services.objects = {{7, killer.get()}, {8, notPedestrian.get()}, {9, rider.get()}};
    const struct
    {
        int remote, size;
        uint32_t killerId, driverId;
        bool killed;
        CEntity* credit;
    } cases[] = {
        {1, 17, 0, 0, true, nullptr},  {1, 17, 7, 9, true, killer.get()},
        {1, 16, 0, 0, false, nullptr}, {1, 17, 0, 8, false, nullptr},
        {1, 17, 0, 5, false, nullptr}, {1, 17, 5, 0, false, nullptr},
        {0, 17, 0, 0, false, nullptr}, // a car of this machine dies by its own damage only
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.killerId << " " << c.driverId);
        CRef<CCar> made = car();
        ASSERT_TRUE(made);
        // Nonzero marks a car that belongs to another machine, the kind that accepts a kill
        // record.
        made->remoteWord = c.remote;
        uint8_t record[KILL_RECORD_SIZE] = {};
        netrecord::putU32(record + 5, c.killerId);
        netrecord::putU32(record + 9, c.driverId);
        made->applyKillEvent(record, c.size);
        EXPECT_EQ((made->stateFlags & CEntity::KILLED) != 0, c.killed);
        EXPECT_EQ(made->getKillCredit(), c.credit);
        made->setKillCredit(nullptr);
    }
    // The table holds plain pointers to actors local to this test, so it is emptied while they are
    // still alive.
    services.objects.clear();
}

TEST_F(CarDeath, AnnouncesTheWreckFromTheLabels)
{
    files({{"simtext.txt", "22:is wrecked\n24:wrecked\n25:for good\n126:You are wrecked\n"
                           "127:You wrecked\n132:wrecked you\n"}});
    loadSimText("simtext.txt");
    MessageDisplay caption;
    CScoreBoard board;
    // The board keeps the address of caption, so assigning a fresh MessageDisplay to it later
    // clears the text without breaking the link.
    board.messages = &caption;
    board.gameMode = MODE_KILLS;
    gScoreBoard = &board;
    CRef<CCar> victim = car();
    ASSERT_TRUE(victim);
    CRef<CPedestrian> killer = pedestrian();
    killer->setDriverLabel("Kay");
    const struct
    {
        const char* victimLabel;
        CEntity* user;
        bool byItself;
        const char* message;
    } cases[] = {
        {"Vic", nullptr, false, "Kay wrecked Vic for good"},
        {"Vic", killer.get(), false, "You wrecked Vic for good"},
        {"Vic", victim.get(), false, "Kay wrecked you"},
        {"", nullptr, false, ""},
        {"Vic", nullptr, true, "Vic is wrecked"},
        {"Vic", victim.get(), true, "You are wrecked"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Without this reset, the row with an empty victim label, which announces nothing, would
        // see the text of the row before.
        caption = MessageDisplay();
        victim->setDriverLabel(c.victimLabel);
        gUserEntity = c.user;
        // The four numbers pick the wording. A killing user gets 127, the victim's label and 25; a
        // killed user gets the killer's label and 132; anyone else gets the killer, 24, the victim
        // and 25. With no killer these are not used, and the text comes from 22, or from 126 when
        // the user is the victim.
        victim->announceDeath(c.byItself ? nullptr : killer.get(), {127, 132, 24, 25});
        EXPECT_EQ(caption.text, c.message);
    }
    // A networked kills game announces the death itself.
    caption = MessageDisplay();
    // With no user entity the announcement takes the third-person wording, and the killer's name
    // comes from the kill credit.
    gUserEntity = nullptr;
    victim->setDriverLabel("Vic");
    victim->setKillCredit(killer.get());
    victim->die();
    EXPECT_EQ(caption.text, "Kay wrecked Vic for good");
    victim->setKillCredit(nullptr);
    // The board and its caption are locals, so the global must not outlast them.
    gScoreBoard = nullptr;
    freeSimText();
}
} // namespace
