/*
 * Keeps the players' score records in order and changes them when something is destroyed or a flag
 * changes hands. Each record has three raw counters whose meaning depends on the board's game
 * mode, and computeScore turns them into the one number used for sorting. onKill and onFlagEvent
 * find records by network id, change counters, call resort where the order may change and post
 * texts. In a network game these handlers change counters only on records that isLocal accepts.
 * Other games take a shorter path that touches the local record alone.
 */
#include "objects/CScoreBoard.h"

#include "core/CGameConfig.h"
#include "core/TextTable.h"
#include "core/WorldGlobals.h"
#include "objects/CActor.h"
#include "objects/CFlag.h"

#include <bit>
#include <cmath>
#include <strings.h>

CScoreBoard* gScoreBoard = nullptr;
float gCreditAllowance = 0.0f;
CEntity* gUserEntity = nullptr;

namespace
{
constexpr uint32_t PEDESTRIAN_TAG = typeTag("PEDO");
constexpr uint32_t VEHICLE_TAG = typeTag("VHCL");

bool isNetworkGame() { return gGameConfig != nullptr && gGameConfig->networkGame; }

// a goes ahead of b: a higher score, or an equal one and a name first without regard to case.
bool goesAhead(const CPlayerScore& a, const CPlayerScore& b)
{
    const int32_t sa = a.getScore();
    const int32_t sb = b.getScore();
    return sa > sb || (sa == sb && strcasecmp(a.name, b.name) < 0);
}
} // namespace

int32_t computeScore(int32_t mode, uint32_t first, uint32_t second, uint32_t third)
{
    switch (mode)
    {
    case MODE_CASH:
        // The word holds the bits of a float, which is cut toward zero: 99.9 scores 99.
        return int32_t(std::bit_cast<float>(first));
    case MODE_KILLS:
        return int32_t(second);
    case MODE_HOT_POTATO:
        // The unsigned difference wraps and the cast restores the sign: 2 survivals and 5 losses
        // score -3.
        return int32_t(first - second);
    case MODE_CAPTURE_THE_FLAG:
        return int32_t(first);
    case MODE_RACE:
        // One more in first is worth 2^22 = 4194304, which outweighs any time below 41943.04 s at
        // 100 points per second. With first = 2 and 12.5 s the score is 3 * 4194304 - 1250 =
        // 12581662, and a quicker time scores higher. The product fits int32_t while first is at
        // most 510.
        return int32_t(((first + 1u) << 22) -
                       uint32_t(int32_t(std::bit_cast<float>(second) * 100.0f)));
    default:
        (void)third;
        return 0;
    }
}

// A record not yet on a board reports MODE_NONE, so the add methods ignore it and its score is 0.
int32_t CPlayerScore::mode() const { return board != nullptr ? board->gameMode : MODE_NONE; }

float CPlayerScore::cash() const { return std::bit_cast<float>(first); }

// The three words are reused between modes: second holds kills here but losses in hot potato, and
// third holds deaths, receptions or flag kills. The mode test keeps a call from spoiling a word
// that currently means something else.
void CPlayerScore::addKills(int32_t n)
{
    if (mode() == MODE_CASH || mode() == MODE_KILLS || mode() == MODE_CAPTURE_THE_FLAG)
    {
        // A negative n wraps and so subtracts: adding -1 to 3 leaves 2.
        second += uint32_t(n);
    }
}

void CPlayerScore::addDeaths(int32_t n)
{
    if (mode() == MODE_CASH || mode() == MODE_KILLS)
    {
        third += uint32_t(n);
    }
}

void CPlayerScore::addCash(float amount)
{
    if (mode() == MODE_CASH)
    {
        // With an allowance of 500 and cash of 100, an amount of -1000 leaves -500, not -900.
        first = std::bit_cast<uint32_t>(std::max(cash() + amount, -gCreditAllowance));
    }
}

void CPlayerScore::addSurvivals(int32_t n)
{
    if (mode() == MODE_HOT_POTATO)
    {
        first += uint32_t(n);
    }
}

void CPlayerScore::addLosses(int32_t n)
{
    if (mode() == MODE_HOT_POTATO)
    {
        second += uint32_t(n);
    }
}

void CPlayerScore::addReceptions(int32_t n)
{
    if (mode() == MODE_HOT_POTATO)
    {
        third += uint32_t(n);
    }
}

void CPlayerScore::addCaptures(int32_t n)
{
    if (mode() == MODE_CAPTURE_THE_FLAG)
    {
        first += uint32_t(n);
    }
}

void CPlayerScore::addFlagKills(int32_t n)
{
    if (mode() == MODE_CAPTURE_THE_FLAG)
    {
        third += uint32_t(n);
    }
}

int32_t CPlayerScore::getScore() const { return computeScore(mode(), first, second, third); }

bool CPlayerScore::isLocal() const
{
    // Without a session each record counts as local. With one, the null test on the entry below
    // keeps a record without an entry from matching a null local player.
    if (board == nullptr || board->session == nullptr)
    {
        return true;
    }
    return link != nullptr && link->sessionEntry != nullptr &&
           link->sessionEntry == board->session->getLocalPlayer();
}

void CScoreBoard::addRecord(CPlayerScore& record)
{
    // The board must be set before resort, because getScore takes the game mode from it. The list
    // holds the record's address, so the record has to outlive its place there.
    record.board = this;
    scores.append(&record);
    resort(&record);
}

CCursorList::Node* CScoreBoard::nodeOf(const CPlayerScore* record) const
{
    for (CCursorList::Node* node = scores.head(); node != nullptr; node = node->next)
    {
        if (node->item == record)
        {
            return node;
        }
    }
    return nullptr;
}

CPlayerScore* CScoreBoard::findRecord(uint32_t playerId)
{
    for (CCursorList::Node* node = scores.head(); node != nullptr; node = node->next)
    {
        auto* record = static_cast<CPlayerScore*>(node->item);
        if (record->playerId == playerId)
        {
            return record;
        }
    }
    return nullptr;
}

// Moves one record to its place and takes the others to be in order already, so it belongs after
// each change that affects a score. Returns false for a record that is not on the board.
bool CScoreBoard::resort(CPlayerScore* record)
{
    CCursorList::Node* node = nodeOf(record);
    if (node == nullptr)
    {
        return false;
    }
    // The walk passes over the record itself and stops at the first one it goes ahead of; null
    // means there is none. In 9, 7, 4, when the 4 becomes 8, it passes 9, stops at 7 and gives 9,
    // 8, 7.
    CCursorList::Node* before = scores.head();
    while (before != nullptr &&
           (before == node || !goesAhead(*record, *static_cast<CPlayerScore*>(before->item))))
    {
        before = before->next;
    }
    scores.moveBefore(node, before);
    return true;
}

void CScoreBoard::awardBounty(CEntity* victim, CEntity* killer)
{
    if (isNetworkGame() || victim == nullptr)
    {
        return;
    }
    float bounty = victim->getCash();
    CEntity* victimOperator = victim->getOperator();
    // An entity that is its own operator must not have its cash counted twice.
    if (victimOperator != nullptr && victimOperator != victim)
    {
        bounty += victimOperator->getCash();
    }
    // The previous team stands in when the current one is 0. A victim with neither costs its cash,
    // one on the killer's team pays nothing, and any other pays in full. With 300 on a vehicle and
    // 200 on its operator, that is -500, 0 or 500.
    const int32_t victimTeam = victim->team != 0 ? victim->team : victim->previousTeam;
    if (victimTeam == 0)
    {
        bounty = -bounty;
    }
    else if (killer != nullptr && victimTeam == killer->team)
    {
        bounty = 0.0f;
    }
    const bool credited =
        killer != nullptr && (killer == gViewedObject || killer == gUserEntity ||
                              (gUserEntity != nullptr && killer->team == gUserEntity->team));
    // Kills by teammates of gUserEntity also pay into the local record. addCash then ignores the
    // amount outside the cash mode and applies the credit limit.
    if (credited && local != nullptr)
    {
        local->addCash(bounty);
    }
}

CPlayerScore* CScoreBoard::recordOf(CEntity* entity, uint32_t tag)
{
    // A tag of 0 accepts an entity of any kind.
    if (entity == nullptr || (tag != 0 && !entity->isKindOf(tag)))
    {
        return nullptr;
    }
    return findRecord(uint32_t(entity->networkId));
}

void CScoreBoard::onKill(CEntity* victim, CEntity* killer, CEntity* victimDriver, CFlag* flag)
{
    if (victim == nullptr)
    {
        return;
    }
    if (killer != nullptr)
    {
        awardBounty(victim, killer);
    }
    if (isNetworkGame())
    {
        scoreNetworkedKill(victim, killer, victimDriver, flag);
        return;
    }
    if (local == nullptr)
    {
        return;
    }
    // Tested before the kill, so destroying oneself counts as a death and not as a kill too.
    if (victim == gViewedObject)
    {
        local->addDeaths(1);
    }
    else if (killer != nullptr && gViewedObject != nullptr &&
             (killer == gViewedObject ||
              killer == static_cast<CEntity*>(gViewedObject)->getOperator()))
    {
        local->addKills(1);
    }
}

void CScoreBoard::scoreNetworkedKill(CEntity* victim,
                                     CEntity* killer,
                                     CEntity* victimDriver,
                                     CFlag* flag)
{
    if (!victim->isKindOf(CActor::TAG))
    {
        return;
    }
    // The tag limits victim records to pedestrians, so a destroyed vehicle leaves this null.
    CPlayerScore* victimRecord = recordOf(victim, PEDESTRIAN_TAG);
    CPlayerScore* killerRecord = recordOf(killer, 0);
    const bool selfKill = killer == nullptr || killer == victim;
    switch (gameMode)
    {
    case MODE_CASH:
    case MODE_KILLS:
        if (selfKill)
        {
            if (victimRecord != nullptr && victimRecord->isLocal())
            {
                victimRecord->addDeaths(1);
                victimRecord->addKills(-1);
                resort(victimRecord);
            }
            return;
        }
        // Drivers who destroy the vehicle they are driving get no kill for it.
        if (killer == victimDriver && victimDriver != nullptr)
        {
            if (victim->isKindOf(VEHICLE_TAG) && killerRecord != nullptr && killerRecord->isLocal())
            {
                resort(killerRecord);
            }
            return;
        }
        if (killerRecord != nullptr && killerRecord->isLocal())
        {
            if (victimRecord != nullptr)
            {
                killerRecord->addKills(1);
                resort(killerRecord);
            }
            else if (victimDriver != nullptr && victim->isKindOf(VEHICLE_TAG))
            {
                resort(killerRecord);
            }
        }
        // No resort follows, because deaths do not enter the score in these two modes.
        if (victimRecord != nullptr && victimRecord->isLocal())
        {
            victimRecord->addDeaths(1);
        }
        return;
    case MODE_HOT_POTATO:
        if (victimRecord == nullptr)
        {
            return;
        }
        // With no flag involved only a self-kill counts, as a loss; a kill by someone else changes
        // nothing.
        if (flag == nullptr)
        {
            if (selfKill)
            {
                if (victimRecord->isLocal())
                {
                    victimRecord->addLosses(1);
                    post(victimRecord, victimRecord == local ? 126 : 22, victimRecord == local);
                }
                resort(victimRecord);
            }
            return;
        }
        for (CCursorList::Node* node = scores.head(); node != nullptr; node = node->next)
        {
            auto* record = static_cast<CPlayerScore*>(node->item);
            if (!record->isLocal())
            {
                continue;
            }
            if (record == victimRecord)
            {
                record->addLosses(1);
                resort(record);
            }
            else if (record->link != nullptr && record->link->object != nullptr &&
                     !(record->link->object->stateFlags & CEntity::KILLED))
            {
                record->addSurvivals(1);
            }
        }
        // The local player sees text 134 alone; for another victim, text 41 follows the name.
        post(victimRecord, victimRecord == local ? 134 : 41, victimRecord == local);
        return;
    case MODE_CAPTURE_THE_FLAG:
        if (victimRecord == nullptr)
        {
            return;
        }
        // The killer may be null or simply have no record. The victim then loses a flag kill if a
        // flag was involved, otherwise a plain kill.
        if (killerRecord == nullptr)
        {
            if (victimRecord->isLocal())
            {
                flag == nullptr ? victimRecord->addKills(-1) : victimRecord->addFlagKills(-1);
                resort(victimRecord);
            }
            if (flag != nullptr)
            {
                if (local != nullptr && flag->team == local->team)
                {
                    post(victimRecord, 105, false);
                }
                else if (victimRecord != local)
                {
                    post(victimRecord, 105 + flag->team, false);
                }
            }
            return;
        }
        if (killerRecord->isLocal())
        {
            // Stopping a carrier of the killer's own team's flag is a flag kill; anything else is
            // a plain kill. killer cannot be null here, since recordOf found a record for it.
            flag != nullptr && flag->team == killer->team ? killerRecord->addFlagKills(1)
                                                          : killerRecord->addKills(1);
            resort(killerRecord);
        }
        if (flag != nullptr)
        {
            // Text 51 stands for the local team's flag, and other flags add their team number:
            // team 2 gives 53. A local victim gets no text about another team's flag.
            if (killerRecord == local)
            {
                post(killerRecord, 100, true);
            }
            else if (local != nullptr && flag->team == local->team)
            {
                post(killerRecord, 51, false);
            }
            else if (victimRecord != local)
            {
                post(killerRecord, 51 + flag->team, false);
            }
        }
        return;
    default:
        return;
    }
}

void CScoreBoard::onFlagEvent(CFlag* flag, CEntity* oldHolder, CEntity* newHolder)
{
    if (flag == nullptr)
    {
        return;
    }
    if (gameMode == MODE_HOT_POTATO)
    {
        if (CPlayerScore* record = recordOf(newHolder, PEDESTRIAN_TAG))
        {
            if (record->isLocal())
            {
                record->addReceptions(1);
            }
            if (newHolder != gViewedObject)
            {
                post(record, 62, false);
            }
        }
        return;
    }
    if (gameMode != MODE_CAPTURE_THE_FLAG)
    {
        return;
    }
    // A capture is a flag arriving at a base, and taken is one leaving a base for another holder.
    // The player concerned is the old holder in the first case and the new holder in the second.
    // Other hand-overs, such as between two players, match neither and end at the null record
    // below.
    const bool capture = newHolder != nullptr && newHolder->isKindOf(CTF_BASE_TAG);
    const bool taken = !capture && oldHolder != nullptr && oldHolder->isKindOf(CTF_BASE_TAG);
    CPlayerScore* record =
        recordOf(capture ? oldHolder : (taken ? newHolder : nullptr), PEDESTRIAN_TAG);
    if (record == nullptr)
    {
        return;
    }
    if (capture && record->isLocal())
    {
        record->addCaptures(1);
        resort(record);
    }
    const int base = capture ? 46 : 56;
    if (record == local)
    {
        // The local player's texts add the flag's team in both cases: capturing team 2's flag
        // shows 97. Others see 48 for that capture, or 46 if the flag belongs to their own team.
        post(record, (capture ? 95 : 100) + flag->team, true);
    }
    else
    {
        post(record, local != nullptr && flag->team == local->team ? base : base + flag->team,
             false);
    }
}

void CScoreBoard::post(const CPlayerScore* subject, int textId, bool alone)
{
    const char* text = getSimText(textId);
    // A missing display or text drops the message; the counters have already been changed by then.
    if (messages == nullptr || text == nullptr)
    {
        return;
    }
    // Text-table lines are data, never formats.
    if (alone)
    {
        printTimedMessage(*messages, "%s", text);
    }
    else
    {
        printTimedMessage(*messages, "%s %s", subject->name, text);
    }
}
