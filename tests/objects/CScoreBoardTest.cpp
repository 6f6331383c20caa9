/*
 * Checks how a record's three counters become a score, how the board sorts its records and whom a
 * kill is credited to. The counters are 32-bit words that some modes read as floats. In a
 * single-player game onKill() works on the board's local record and looks at gViewedObject; in a
 * network game, marked by gGameConfig, it finds the records through the network ids of killer and
 * victim. Both globals are therefore set before the call and cleared afterwards.
 */
#include "objects/CScoreBoard.h"

#include "core/CGameConfig.h"
#include "core/CObjectHeader.h"
#include "core/WorldGlobals.h"
#include "objects/CActor.h"

#include <bit>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Keeps the bits of the float; a plain conversion would turn 7.9 into 7 before computeScore() saw
// it.
uint32_t asWord(float value) { return std::bit_cast<uint32_t>(value); }

// The names of the board's records from head to tail.
std::string order(CScoreBoard& board)
{
    // A space follows each name, the last one too, so the expected strings end in a space.
    std::string names;
    for (CCursorList::Node* node = board.scores.head(); node != nullptr; node = node->next)
    {
        names += static_cast<CPlayerScore*>(node->item)->name;
        names += ' ';
    }
    return names;
}
} // namespace

TEST(CScoreBoard, ScoresEachModeFromItsCounters)
{
    // Cash is cut towards zero, so -0.5 scores 0. Hot potato gives 4 - 6 = -2. The race rows fit
    // (first + 1) x 4194304 less 100 for each second: 3 x 4194304 = 12582912, minus 1250 for 12.5
    // s, is 12581662. Mode 6, which has no rule of its own, scores 0 like MODE_NONE.
    const struct
    {
        int32_t mode;
        uint32_t first, second, third;
        int32_t score;
    } cases[] = {
        {MODE_CASH, asWord(7.9f), 3, 1, 7},
        {MODE_CASH, asWord(-0.5f), 0, 0, 0},
        {MODE_KILLS, 0, 5, 2, 5},
        {MODE_HOT_POTATO, 4, 6, 1, -2},
        {MODE_CAPTURE_THE_FLAG, 3, 9, 9, 3},
        {MODE_NONE, 3, 9, 9, 0},
        {MODE_RACE, 2, asWord(12.5f), 0, 12581662},
        {MODE_RACE, 3, asWord(0.0f), 0, 16777216},
        {6, 3, 9, 9, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(computeScore(c.mode, c.first, c.second, c.third), c.score);
    }
    // One more progress step beats any race time.
    EXPECT_GT(computeScore(MODE_RACE, 3, asWord(1000.0f), 0),
              computeScore(MODE_RACE, 2, asWord(0.0f), 0));
}

TEST(CScoreBoard, CashNeverFallsBelowTheCreditAllowance)
{
    CScoreBoard board;
    CPlayerScore player;
    board.addRecord(player);
    player.addCash(3.0f);
    // 3 - 10 would be -7; the cash stops at 0.
    player.addCash(-10.0f);
    EXPECT_EQ(player.cash(), 0.0f);
    EXPECT_EQ(player.getScore(), 0);
    player.addKills(1);
    player.addCaptures(1); // not counted in mode 0
    EXPECT_EQ(player.second, 1u);
    EXPECT_EQ(player.cash(), 0.0f);
}

TEST(CScoreBoard, KeepsItsRecordsInScoreOrder)
{
    CScoreBoard board;
    board.gameMode = MODE_KILLS;
    CPlayerScore beta, alpha, gamma;
    beta.name = "Beta";
    alpha.name = "alpha";
    gamma.name = "gamma";
    board.addRecord(beta);
    board.addRecord(alpha);
    board.addRecord(gamma);
    EXPECT_EQ(order(board), "alpha Beta gamma "); // equal scores: by name, case ignored
    gamma.addKills(1);
    EXPECT_TRUE(board.resort(&gamma));
    EXPECT_EQ(order(board), "gamma alpha Beta ");
    beta.addKills(1);
    EXPECT_TRUE(board.resort(&beta));
    // Beta and gamma are level at one kill, so the name decides again.
    EXPECT_EQ(order(board), "Beta gamma alpha ");
    CPlayerScore stranger;
    // A record that was never added is refused.
    EXPECT_FALSE(board.resort(&stranger));
}

TEST(CScoreBoard, PaysTheBountyOfASinglePlayerKill)
{
    // The killer's team is 1 throughout, and expected is the change from 1000. A victim of team 0
    // costs its cash, one of another team pays it, and the unset -1 is added as it is, leaving
    // 999.
    const struct
    {
        float cash;
        int32_t victimTeam;
        float expected;
    } cases[] = {
        {-1.0f, 2, -1.0f}, // cash never set, another team
        {500.0f, 0, -500.0f},
        {200.0f, 1, 0.0f}, // the killer's own team
        {200.0f, 3, 200.0f},
    };
    for (const auto& c : cases)
    {
        // The sum differs in each row (1, 500, 201, 203), so it can label the case.
        SCOPED_TRACE(c.cash + float(c.victimTeam));
        CScoreBoard board;
        CPlayerScore player;
        board.addRecord(player);
        board.local = &player;
        player.addCash(1000.0f);
        CEntity killer("killer", nullptr, 0);
        killer.team = 1;
        CEntity victim("victim", nullptr, 0);
        victim.team = c.victimTeam;
        victim.cash = c.cash;
        gViewedObject = &killer;
        board.onKill(&victim, &killer, nullptr, nullptr);
        EXPECT_EQ(player.cash(), 1000.0f + c.expected);
        EXPECT_EQ(player.second, 1u); // the viewed object's kill
        gViewedObject = nullptr;
    }
}

TEST(CScoreBoard, NetworkedKillsCountOnThePlayersPedestrians)
{
    // Answers to the pedestrian's type tag and carries a network id, which onKill() matches with
    // the playerId of a record.
    class CPedestrianStandIn : public CActor
    {
      public:
        explicit CPedestrianStandIn(int32_t id) : CActor("ped", nullptr, 0) { networkId = id; }
        bool isKindOf(uint32_t tag) const override
        {
            return tag == typeTag("PEDO") || CActor::isKindOf(tag);
        }
    };
    CGameConfig config;
    config.networkGame = true;
    gGameConfig = &config;
    CScoreBoard board;
    board.gameMode = MODE_KILLS;
    CPlayerScore killerRecord, victimRecord;
    killerRecord.playerId = 1;
    victimRecord.playerId = 2;
    board.addRecord(killerRecord);
    board.addRecord(victimRecord);
    CPedestrianStandIn killer(1);
    CPedestrianStandIn victim(2);
    killer.team = victim.team = 4; // teammates count like anyone
    board.onKill(&victim, &killer, nullptr, nullptr);
    EXPECT_EQ(killerRecord.second, 1u);
    EXPECT_EQ(victimRecord.third, 1u);
    board.onKill(&victim, &victim, nullptr, nullptr); // a suicide
    // A suicide takes one kill away: 0 - 1 wraps to 4294967295 in the unsigned counter.
    EXPECT_EQ(victimRecord.second, uint32_t(-1));
    EXPECT_EQ(victimRecord.third, 2u);
    board.gameMode = MODE_NONE;
    board.onKill(&victim, &killer, nullptr, nullptr);
    EXPECT_EQ(killerRecord.second, 1u);
    gGameConfig = nullptr;
}
