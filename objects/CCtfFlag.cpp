/*
 * Applies the capture-the-flag rules on top of the hand-over code in CFlag. A touch either takes
 * the flag from an enemy base or, when the toucher is a base, tries to score the flag being
 * carried. Getting in or out of a vehicle moves the flag quietly through passBetween, while a
 * capture is announced with a record of its own that unpackNetState recognises at the receiver.
 */
#include "objects/CCtfFlag.h"

#include "core/CGameClock.h"
#include "objects/CCtfBase.h"
#include "objects/CNetSession.h"
#include "objects/CScoreBoard.h"
#include "objects/ClassBlock.h"
#include "objects/ObjectBuilders.h"

namespace
{
CKindBuilder<CCtfFlag> gCtfFlagBuilder("CTF_Flag_Object");
} // namespace

CCtfFlag::CCtfFlag(const char* objectName, const CRecordCursor* cursor)
    : CCtfFlag(objectName, cursor, true)
{
}

CCtfFlag::CCtfFlag(const char* objectName, const CRecordCursor* cursor, bool readOwnBlock)
    : CFlag(objectName, cursor)
{
    // A virtual call made here still reaches this class's reader, even while a derived object is
    // being built, so a derived class passes false and reads its block in its own constructor.
    if (readOwnBlock && cursor != nullptr)
    {
        readDataText(*cursor);
    }
    setLightingHook(1);
    options |= OPTION_MOBILE;
    invulnerable = 1;
}

bool CCtfFlag::readDataText(CRecordCursor) { return true; } // its class block stores nothing

bool CCtfFlag::readDataFile(FILE* file) { return skipClassBlockInFile(file); }

bool CCtfFlag::isKindOf(uint32_t tag) const { return tag == TAG || CFlag::isKindOf(tag); }

void CCtfFlag::draw(const CMatrix43& objectToWorld, CView* view)
{
    if (isInPlay() && parent == nullptr)
    {
        // Goes straight to CEntity because CFlag::draw draws nothing.
        CEntity::draw(objectToWorld, view);
    }
}

bool CCtfFlag::mayTakeAny(CActor* actor)
{
    if (actor == nullptr || (actor->stateFlags & (KILLED | DRIVERLESS)) || actor->noticeCode != 0)
    {
        return false;
    }
    return !(actor->isKindOf(PEDESTRIAN_TAG) && actor->getPedVehicle() != nullptr);
}

bool CCtfFlag::canBeTakenBy(CActor* actor)
{
    if (!mayTakeAny(actor))
    {
        return false;
    }
    // For a flag of team 1, the base of team 1 may take it and so may an actor of team 2; a team 1
    // player and the base of team 2 are refused.
    const bool base = actor->isKindOf(CCtfBase::TAG);
    return base ? actor->team == team : actor->team != team;
}

void CCtfFlag::onTouchedBy(CEntity* toucher)
{
    if (toucher == nullptr || toucher->remoteWord != 0 || !toucher->isKindOf(CActor::TAG))
    {
        return;
    }
    auto* actor = static_cast<CActor*>(toucher);
    if (actor->isKindOf(CCtfBase::TAG))
    {
        // A capture needs the base's own flag at home, and a carrier of the base's team whose
        // remoteWord is zero.
        const bool homeFlag = actor->carried != nullptr && actor->carried->team == actor->team;
        if (carrier == nullptr || carrier->remoteWord != 0 || carrier->team != actor->team ||
            !homeFlag)
        {
            return;
        }
        // The record is built by hand because it must name the base as carrier while the flag
        // still rides the player. The driver goes in the previous-carrier field, and everything is
        // read and sent before die() unlinks the carrier.
        CEntity* driver = carrier->getOperator();
        uint8_t record[FLAG_STATE_SIZE];
        putLittle32(record, uint32_t(int32_t(gGameClock.elapsedTime() * 1000.0)));
        putLittle32(record + 4, uint32_t(networkId));
        putLittle32(record + 8, uint32_t(actor->networkId));
        putLittle32(record + 12, driver != nullptr ? uint32_t(driver->networkId) : 0);
        putLittle32(record + 16, 0);
        record[20] = uint8_t(sequence);
        sendSessionEvent(FLAG_STATE_EVENT, record, FLAG_STATE_SIZE);
        if (gScoreBoard != nullptr)
        {
            gScoreBoard->onFlagEvent(this, driver, actor);
        }
        die();
        return;
    }
    // Taking by touch works only while the flag stands at a base; one riding a player cannot be
    // snatched this way.
    if (canBeTakenBy(actor) && carrier != nullptr && carrier->isKindOf(CCtfBase::TAG) &&
        carrier->team != actor->team)
    {
        setCarrier(actor, true, 0.0f);
    }
}

void CCtfFlag::passBetween(CActor* taker, uint32_t carrierTag)
{
    if (taker == nullptr)
    {
        die();
        return;
    }
    // A pending notice would make canBeTakenBy refuse the taker, so it is cleared first. The other
    // conditions still hold: a pedestrian must already have left his vehicle, and a vehicle must
    // not be marked driverless.
    taker->setNotice(0, 0.0f);
    if (!canBeTakenBy(taker) || carrier == nullptr || !carrier->isKindOf(carrierTag))
    {
        die();
        return;
    }
    carrier->setNotice(0, 0.0f);
    // Without notify there is no lock-out, broadcast, score event or new sequence number.
    setCarrier(taker, false, 0.0f);
}

void CCtfFlag::passFromVehicleTo(CActor* pedestrian) { passBetween(pedestrian, VEHICLE_TAG); }

void CCtfFlag::passFromPedestrianTo(CActor* vehicle) { passBetween(vehicle, PEDESTRIAN_TAG); }

void CCtfFlag::onCarrierDestroyed(CEntity*) { die(); }

// The argument is ignored: the flag goes out of play instead of to another actor.
void CCtfFlag::releaseTo(CActor*) { setCarrier(nullptr, true, 0.0f); }

int CCtfFlag::unpackNetState(const uint8_t* record, int size, double sendTime)
{
    if (size < FLAG_STATE_SIZE)
    {
        return -1;
    }
    const StateRecord state = parseRecord(record);
    CActor* holder = state.lastCarrierId != 0 ? actorById(state.lastCarrierId) : nullptr;
    CActor* named = state.carrierId != 0 ? actorById(state.carrierId) : nullptr;
    // A capture is told from an ordinary hand-over by a base in the carrier field together with a
    // known previous carrier; the rest goes to the base class with its sequence checks.
    if (holder == nullptr || named == nullptr || !named->isKindOf(CCtfBase::TAG))
    {
        return CFlag::unpackNetState(record, size, sendTime);
    }
    // With a flag of team 2, a holder and a base both of team 1 pass; a holder of team 2 or a
    // mixed pair is refused.
    if (state.flagId != uint32_t(networkId) || holder->team != named->team || holder->team == team)
    {
        return -1;
    }
    if (gScoreBoard != nullptr)
    {
        gScoreBoard->onFlagEvent(this, holder, named);
    }
    die();
    return FLAG_STATE_SIZE;
}
