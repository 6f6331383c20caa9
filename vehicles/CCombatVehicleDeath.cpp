/*
 * Settles who is credited, scored and told when a vehicle dies, and throws out the wreck debris.
 * On the machine that simulates the vehicle, recordDeath scores the kill, sends a kill event and
 * kills the driver. A copy elsewhere takes its score from applyKillEvent, which then calls die()
 * unless the copy is already dead. The KILLED flag is the shared state that keeps a death from
 * being recorded twice.
 */
#include "core/TextTable.h"
#include "core/WorldGlobals.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "objects/CFlag.h"
#include "objects/CNetSession.h"
#include "objects/CPedestrian.h"
#include "objects/CScoreBoard.h"
#include "vehicles/CCombatVehicle.h"
#include "vehicles/NetRecord.h"
#include "vehicles/VehicleControls.h"

#include <cmath>

namespace
{
constexpr int WRECK_EFFECTS = 16;
constexpr int32_t WRECK_EFFECT_KIND = 16;
constexpr float WRECK_EFFECT_SPEED = 8.0f;
// 22.5 degrees in radians; 16 steps make exactly one turn, so this and WRECK_EFFECTS have to
// change together.
constexpr float WRECK_EFFECT_STEP = 22.5f * 3.1415927f / 180.0f;

uint32_t idOf(const CEntity* entity) { return entity != nullptr ? uint32_t(entity->networkId) : 0; }

// A missing text becomes an empty one, since the result goes straight to a %s.
const char* line(int index)
{
    const char* text = getSimText(index);
    return text != nullptr ? text : "";
}
} // namespace

// Writes up to offset 17 without a length check, so the caller supplies at least KILL_RECORD_SIZE
// bytes. applyKillEvent reads the ids back at offsets 5, 9 and 13.
void CCombatVehicle::packKillEvent(uint8_t* record)
{
    record[0] = gViewedObject == this ? 1 : 0;
    netrecord::putU32(record + 1, uint32_t(networkId));
    netrecord::putU32(record + 5, idOf(getKillCredit()));
    netrecord::putU32(record + 9, idOf(driver));
    netrecord::putU32(record + 13, idOf(carried));
}

bool CCombatVehicle::recordDeath(const KillLines& lines)
{
    if ((stateFlags & KILLED) != 0)
    {
        return false;
    }
    // Set before the calls below, so that a call coming back here while they run ends at the check
    // above.
    stateFlags |= KILLED;
    CEntity* killer = getKillCredit();
    if (vehiclecontrols::networkGame() && gScoreBoard != nullptr &&
        gScoreBoard->gameMode == MODE_KILLS)
    {
        announceDeath(killer, lines);
    }
    // remoteWord is 0 where the vehicle is simulated. A copy must not score here, because
    // applyKillEvent already does it there and the kill would count twice.
    if (remoteWord == 0 && gScoreBoard != nullptr)
    {
        gScoreBoard->onKill(this, killer, driver, carried);
    }
    if (remoteWord == 0 && vehiclecontrols::networkGame())
    {
        uint8_t record[KILL_RECORD_SIZE] = {};
        packKillEvent(record);
        sendSessionEvent(KILL_EVENT, record, KILL_RECORD_SIZE);
    }
    if (remoteWord == 0 && driver != nullptr)
    {
        // The credit goes in before die(), so that the driver's death already finds the vehicle's
        // killer.
        driver->setKillCredit(killer);
        driver->die();
    }
    // Unlike the steps above, this one runs on copies too.
    if (carried != nullptr)
    {
        carried->onCarrierDestroyed(killer);
    }
    return isActivated();
}

void CCombatVehicle::applyKillEvent(const uint8_t* record, int size)
{
    if (remoteWord == 0 || gGameServices == nullptr || record == nullptr || size < KILL_RECORD_SIZE)
    {
        return;
    }
    const uint32_t killerId = netrecord::getU32(record + 5);
    const uint32_t seatedId = netrecord::getU32(record + 9);
    const uint32_t carriedId = netrecord::getU32(record + 13);
    CObjectHeader* seated = seatedId != 0 ? gGameServices->findObjectById(seatedId) : nullptr;
    // Every id is settled before anything changes, so a dropped record leaves neither a score nor
    // a half-done death. The kind check also makes the later cast to CEntity valid.
    if (seatedId != 0 && (seated == nullptr || !seated->isKindOf(CPedestrian::TAG)))
    {
        return;
    }
    KillParties parties;
    if (!findKillParties(killerId, carriedId, parties))
    {
        return;
    }
    // Scored even when the copy is already dead: a state record may have killed it first, and that
    // path does not score on a copy.
    if (gScoreBoard != nullptr)
    {
        gScoreBoard->onKill(this, parties.killer, static_cast<CEntity*>(seated), parties.flag);
    }
    if ((stateFlags & KILLED) == 0)
    {
        setKillCredit(parties.killer);
        die();
    }
}

// Text-table lines are data, never formats.
void CCombatVehicle::announceDeath(CEntity* killer, const KillLines& lines)
{
    MessageDisplay* caption = gScoreBoard != nullptr ? gScoreBoard->messages : nullptr;
    if (caption == nullptr)
    {
        return;
    }
    const bool victimIsUser = getOperator() == gUserEntity;
    // Without a killer the victim's own operator takes the part, which leads to the own-death
    // lines at the end.
    killer = killer != nullptr ? killer : getOperator();
    const char* victimName = getDriverLabel();
    // Only an actor has a label. Any other killer keeps a null name and also ends at the own-death
    // lines.
    const char* killerName =
        killer->isKindOf(CActor::TAG) ? static_cast<CActor*>(killer)->getDriverLabel() : nullptr;
    const bool killerIsUser = killerName != nullptr && killer->getOperator() == gUserEntity;
    const bool named = victimName != nullptr && victimName[0] != '\0';
    if (killer != this && killer != driver && killerName != nullptr && killerName[0] != '\0')
    {
        if (!named)
        {
            return;
        }
        // The user's part picks the sentence: the user as killer, the user as victim, or two
        // others, where both names appear around the killedBy line.
        if (killerIsUser)
        {
            printTimedMessage(*caption, "%s %s %s", line(lines.userKill), victimName,
                              line(lines.victimEnd));
        }
        else if (victimIsUser)
        {
            printTimedMessage(*caption, "%s %s", killerName, line(lines.userKilled));
        }
        else
        {
            printTimedMessage(*caption, "%s %s %s %s", killerName, line(lines.killedBy), victimName,
                              line(lines.victimEnd));
        }
        return;
    }
    if (!named)
    {
        return;
    }
    // These two texts are fixed table lines, not taken from the caller's KillLines.
    if (victimIsUser)
    {
        printTimedMessage(*caption, "%s", line(126));
    }
    else
    {
        printTimedMessage(*caption, "%s %s", victimName, line(22));
    }
}

void CCombatVehicle::spawnWreckEffects()
{
    if (gEffectManager == nullptr)
    {
        return;
    }
    const CVector3 at = position();
    for (int i = 0; i < WRECK_EFFECTS; ++i)
    {
        // The directions lie level: i = 0 flies along +z at 8, i = 4 is 90 degrees on and flies
        // along +x.
        const float angle = float(i) * WRECK_EFFECT_STEP;
        const CVector3 velocity(WRECK_EFFECT_SPEED * std::sin(angle), 0.0f,
                                WRECK_EFFECT_SPEED * std::cos(angle));
        gEffectManager->spawn(WRECK_EFFECT_KIND, &at, &velocity, nullptr, 0.0f);
    }
}
