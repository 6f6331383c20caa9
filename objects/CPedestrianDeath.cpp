/*
 * Carries a pedestrian through death, removal and revival, and keeps networked machines in
 * agreement about it. die() picks the death action for a pedestrian on foot and calls kill(),
 * which marks it dead, reports the kill, hands on what was carried and scores. On the other
 * machines applyKillEvent() reads that report, scores it and calls kill() for the remaining work.
 * The KILLED flag lets die() and kill() act once per life, until revive() clears it.
 */
#include "core/CGameConfig.h"
#include "core/TextTable.h"
#include "core/WorldGlobals.h"
#include "display/CPlayerFeedback.h"
#include "objects/CFlag.h"
#include "objects/CHotPotato.h"
#include "objects/CNetSession.h"
#include "objects/CPedestrian.h"
#include "objects/CScoreBoard.h"
#include "physics/CCollisionWorld.h"
#include "sound/CSoundManager.h"
#include "terrain/CTerrain.h"

#include <cstring>

namespace
{
constexpr uint32_t SEAT_TAG = typeTag("VHCL");

bool networkGame() { return gGameConfig != nullptr && gGameConfig->networkGame; }

int32_t gameMode() { return gScoreBoard != nullptr ? gScoreBoard->gameMode : MODE_NONE; }

void clearFeedbackFor(const CEntity* victim)
{
    if (victim == gUserEntity && gPlayerFeedback)
    {
        gPlayerFeedback->clearChannels();
    }
}

// Zero stands for "none" in a kill record; applyKillEvent() relies on this when it reads the
// vehicle's id.
uint32_t idOf(const CEntity* entity) { return entity != nullptr ? uint32_t(entity->networkId) : 0; }
} // namespace

void CPedestrian::die()
{
    if (stateFlags & KILLED)
    {
        return;
    }
    // The death action is set while the KILLED flag is still clear. A pedestrian in a vehicle
    // skips it.
    if (!inVehicle)
    {
        setAction(22, 1);
    }
    kill();
}

void CPedestrian::kill()
{
    if (stateFlags & KILLED)
    {
        return;
    }
    // Set before anything else is called, so a nested call to kill() returns at once. The negative
    // hit points make update() skip use requests, flames and the upper body.
    stateFlags |= KILLED;
    hitPoints = -1;
    CEntity* seat = inVehicle ? targetVehicle : nullptr;
    CFlag* held = carried;
    if (seat != nullptr && seat->isKindOf(CActor::TAG))
    {
        // When the seat is an actor, the item that counts is the one the vehicle carries, not the
        // pedestrian's own.
        held = static_cast<CActor*>(seat)->carried;
    }
    CEntity* killer = getKillCredit();
    // A remoteWord of zero means the pedestrian is simulated here, and just that machine sends the
    // report. It is filled in before the item is handed on, because held may be null afterwards.
    // The ids lie at bytes 1, 5, 9 and 13, in little-endian order.
    if (networkGame() && remoteWord == 0)
    {
        uint8_t record[KILL_RECORD_SIZE] = {};
        record[0] = gViewedObject == this ? 1 : 0;
        putLittle32(record + 1, uint32_t(networkId));
        putLittle32(record + 5, idOf(killer));
        putLittle32(record + 9, idOf(seat));
        putLittle32(record + 13, idOf(held));
        sendSessionEvent(KILL_EVENT, record, KILL_RECORD_SIZE);
    }
    if (seat == nullptr)
    {
        if (remoteWord == 0)
        {
            setTargetVehicle(nullptr);
        }
        if (held != nullptr)
        {
            held->onCarrierDestroyed(killer);
            held = nullptr; // handed on before the kill is scored
        }
    }
    else if (!(seat->stateFlags & KILLED) && held != nullptr)
    {
        held->onCarrierDestroyed(killer);
    }
    // For a remote pedestrian applyKillEvent() has already scored, so scoring here as well would
    // count the kill twice.
    if (remoteWord == 0)
    {
        if (gScoreBoard != nullptr)
        {
            gScoreBoard->onKill(this, killer, nullptr, held);
        }
        if (seat == nullptr && networkGame() && gameMode() == MODE_KILLS)
        {
            announceKill(killer);
        }
    }
    clearFeedbackFor(this);
}

bool CPedestrian::checkDestroyed()
{
    if (!CEntity::checkDestroyed())
    {
        return false;
    }
    // The flag is set directly and not through kill(), so the removal itself sends no event and
    // scores nothing.
    stateFlags |= KILLED;
    clearFeedbackFor(this);
    if (remoteWord == 0 && collisionTree && gCollisionWorld != nullptr)
    {
        gCollisionWorld->removeMovingVolume(collisionTree.get());
    }
    CSoundManager::playSound(regenerateSound, -1);
    if (gTerrain != nullptr)
    {
        gTerrain->removeObject(this, true);
    }
    return true;
}

void CPedestrian::afterNetUpdate() { revive(); }

void CPedestrian::revive()
{
    // Mode 2 is the score overlay, which is closed when the viewed pedestrian comes back to life.
    if (gViewedObject == this && gPlayerFeedback && gPlayerFeedback->mode == 2)
    {
        gPlayerFeedback->mode = 0;
    }
    stateFlags &= ~KILLED;
    // Drops the old credit so that a later death is not put down to the previous killer.
    setKillCredit(nullptr);
    hitPoints = maxHitPoints;
    setAction(1, 1);
}

// A kill reported by the machine that simulates this pedestrian; records naming objects that
// cannot be found are dropped.
void CPedestrian::applyKillEvent(const uint8_t* record)
{
    if (remoteWord == 0 || gGameServices == nullptr)
    {
        return;
    }
    const uint32_t killerId = getLittle32(record + 5);
    const uint32_t vehicleId = getLittle32(record + 9);
    const uint32_t carriedId = getLittle32(record + 13);
    CObjectHeader* seat = vehicleId != 0 ? gGameServices->findObjectById(vehicleId) : nullptr;
    // A vehicle id of zero is valid and means on foot; a nonzero id must lead to an object of the
    // vehicle type.
    if (vehicleId != 0 && (seat == nullptr || !seat->isKindOf(SEAT_TAG)))
    {
        return;
    }
    KillParties parties;
    const bool found = findKillParties(killerId, carriedId, parties);
    // Comes before the test of found, so the item learns its last carrier even when the rest of
    // the record is dropped.
    if (parties.item != nullptr && parties.item->isKindOf(CHotPotato::TAG))
    {
        static_cast<CHotPotato*>(parties.item)->lastCarrierId = uint32_t(networkId);
    }
    if (!found)
    {
        return;
    }
    if (gScoreBoard != nullptr)
    {
        gScoreBoard->onKill(this, parties.killer, nullptr, parties.flag);
    }
    kill();
    if (seat == nullptr && gameMode() == MODE_KILLS)
    {
        announceKill(parties.killer);
    }
}

// Text-table lines are data, never formats.
void CPedestrian::announceKill(CEntity* killer)
{
    MessageDisplay* caption = gScoreBoard != nullptr ? gScoreBoard->messages : nullptr;
    if (caption == nullptr)
    {
        return;
    }
    // With no killer credited the pedestrian stands in for its own killer, which leads to the
    // messages at the end that name the victim alone.
    killer = killer != nullptr ? killer : this;
    const char* victimLabel = getDriverLabel();
    const char* killerLabel =
        killer->isKindOf(CActor::TAG) ? static_cast<CActor*>(killer)->getDriverLabel() : nullptr;
    const bool killerIsUser = killer->getOperator() == gUserEntity;
    const bool victimIsUser = this == gUserEntity;
    const auto line = [](int index)
    {
        const char* text = getSimText(index);
        // A missing line becomes empty text, since a null pointer must not reach %s.
        return text != nullptr ? text : "";
    };
    const bool hasVictimLabel = victimLabel != nullptr && victimLabel[0] != '\0';
    if (killer != this && killerLabel != nullptr && killerLabel[0] != '\0')
    {
        if (!hasVictimLabel)
        {
            return;
        }
        if (killerIsUser)
        {
            printTimedMessage(*caption, "%s %s %s", line(124), victimLabel, line(136));
        }
        else if (victimIsUser)
        {
            printTimedMessage(*caption, "%s %s", killerLabel, line(131));
        }
        else
        {
            printTimedMessage(*caption, "%s %s %s %s", killerLabel, line(20), victimLabel,
                              line(136));
        }
        return;
    }
    if (!hasVictimLabel)
    {
        return;
    }
    if (victimIsUser)
    {
        printTimedMessage(*caption, "%s", line(126));
    }
    else
    {
        printTimedMessage(*caption, "%s %s", victimLabel, line(22));
    }
}
