/*
 * Follows a pedestrian through death, revival, the kill record sent to or taken from other
 * machines, and the message a kill puts on the score board. The network session is replaced by a
 * log that keeps the events posted, so both the bytes and the absence of an event can be checked.
 * Globals and the session point at locals and are reset within each test.
 */
#include "PedestrianTestSupport.h"
#include "core/CGameConfig.h"
#include "core/TextTable.h"
#include "objects/CFlag.h"
#include "objects/CScoreBoard.h"

#include <gtest/gtest.h>

TEST_F(PedestrianFiles, DiesOnceAndFallsOnFoot)
{
    CRef<CPedestrian> p = standing(CVector3(100.0f, 0.0f, 100.0f));
    // A new pedestrian counts as seated, and a seated one does not fall when it dies.
    p->inVehicle = 0;
    p->die();
    EXPECT_TRUE(p->stateFlags & CEntity::KILLED);
    EXPECT_EQ(p->hitPoints, -1);
    EXPECT_EQ(p->action, 22);
    // Moves the action away from 22, so a second fall would show.
    p->setAction(1, 1);
    p->die(); // a second death changes nothing
    EXPECT_EQ(p->action, 1);
}

TEST_F(PedestrianFiles, ADriverDiesInItsSeat)
{
    CRef<CCombatVehicle> car = vehicleAt(CVector3());
    CRef<CPedestrian> p = pedestrian();
    seat(*p, *car);
    p->die();
    EXPECT_EQ(p->action, 1); // in vehicle: no fall
    EXPECT_EQ(p->targetVehicle, car.get());
}

TEST_F(PedestrianFiles, RevivesAtFullHitPoints)
{
    CRef<CPedestrian> p = standing(CVector3(100.0f, 0.0f, 100.0f));
    p->inVehicle = 0;
    // Any credit will do here; it gives revive() something to clear.
    p->setKillCredit(p.get());
    p->die();
    p->revive();
    EXPECT_FALSE(p->stateFlags & CEntity::KILLED);
    EXPECT_EQ(p->hitPoints, 10);
    EXPECT_EQ(p->action, 1);
    EXPECT_EQ(p->getKillCredit(), nullptr);
}

TEST_F(PedestrianFiles, ALocalDeathInANetworkedGameSendsTheKillRecord)
{
    CEventLog log;
    services.session.session = &log;
    CRef<CPedestrian> p = standing(CVector3(100.0f, 0.0f, 100.0f));
    CRef<CTestActor> killer = actor(0, 2, 0x0a0b0c0d);
    p->networkId = 0x01020304;
    p->inVehicle = 0;
    p->setKillCredit(killer.get());
    CGameConfig config;
    config.networkGame = true;
    gGameConfig = &config;
    p->die();
    // Reset before the assertion, which leaves the function when it fails and would otherwise
    // leave the global pointing at a dead local.
    gGameConfig = nullptr;
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].first, KILL_EVENT);
    // Both ids are stored lowest byte first: the victim's 0x01020304 in bytes 1 to 4, then the
    // killer's in 5 to 8. The vehicle id at byte 9 is zero, as no vehicle took part.
    const std::vector<uint8_t> expected = {0, 0x04, 0x03, 0x02, 0x01, 0x0d, 0x0c, 0x0b, 0x0a,
                                           0, 0,    0,    0,    0,    0,    0,    0};
    EXPECT_EQ(log.events[0].second, expected);
    p->setKillCredit(nullptr);
    services.session.session = nullptr;
}

TEST_F(PedestrianFiles, ASinglePlayerDeathSendsNothing)
{
    CEventLog log;
    services.session.session = &log;
    CRef<CPedestrian> p = standing(CVector3(100.0f, 0.0f, 100.0f));
    p->die();
    EXPECT_TRUE(log.events.empty());
    services.session.session = nullptr;
}

TEST_F(PedestrianFiles, AKillRecordNamingNoVehicleIsDropped)
{
    CRef<CPedestrian> p = standing(CVector3(100.0f, 0.0f, 100.0f));
    p->remoteWord = 1;
    uint8_t record[KILL_RECORD_SIZE] = {};
    putLittle32(record + 9, 77); // no object has this id
    p->applyKillEvent(record);
    EXPECT_FALSE(p->stateFlags & CEntity::KILLED);
    // A vehicle id of zero means none and is accepted, unlike 77, which names something that
    // cannot be found.
    std::fill(std::begin(record), std::end(record), uint8_t(0));
    p->applyKillEvent(record);
    EXPECT_TRUE(p->stateFlags & CEntity::KILLED);
}

TEST_F(PedestrianFiles, AnnouncesAKillFromTheLabelsAndTheTextTable)
{
    // The messages are pieced together: "Kay got Vic for good" is a label, entry 20, a label and
    // entry 136. The wording changes when the user is the killer or the victim.
    files({{"simtext.txt", "20:got\n22:is gone\n124:You got\n126:You are gone\n"
                           "131:got you\n136:for good\n"}});
    loadSimText("simtext.txt");
    MessageDisplay caption;
    CScoreBoard board;
    board.messages = &caption;
    gScoreBoard = &board;
    CRef<CPedestrian> victim = pedestrian();
    CRef<CPedestrian> killer = pedestrian();
    killer->setDriverLabel("Kay");
    const struct
    {
        const char* victimLabel;
        CPedestrian* user;
        bool suicide;
        const char* message;
    } cases[] = {
        {"Vic", nullptr, false, "Kay got Vic for good"},
        {"Vic", killer.get(), false, "You got Vic for good"},
        {"Vic", victim.get(), false, "Kay got you"},
        {"", nullptr, false, ""},
        {"Vic", nullptr, true, "Vic is gone"},
        {"Vic", victim.get(), true, "You are gone"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        caption = MessageDisplay();
        victim->setDriverLabel(c.victimLabel);
        gUserEntity = c.user;
        victim->announceKill(c.suicide ? nullptr : killer.get());
        EXPECT_EQ(caption.text, c.message);
        EXPECT_EQ(caption.show, c.message[0] != '\0');
    }
    gUserEntity = nullptr;
    gScoreBoard = nullptr;
    freeSimText();
}
