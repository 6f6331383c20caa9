/*
 * Keeps the link between a flag and the actor carrying it, and keeps that link in step across the
 * session. Local changes go through setCarrier, which detaches the old carrier, attaches the new
 * one and, when asked, broadcasts a 21-byte record. Received records go through unpackNetState,
 * which uses the sequence number and then the operator ids to decide whether they win. Both hold
 * an extra reference while the flag is between carriers.
 */
#include "objects/CFlag.h"

#include "core/CGameClock.h"
#include "objects/CActor.h"
#include "objects/CNetSession.h"
#include "objects/CScoreBoard.h"

#include <cmath>

// The byte order is fixed whatever the machine: 0x12345678 is stored as 78 56 34 12.
void putLittle32(uint8_t* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out[i] = uint8_t(value >> (8 * i));
    }
}

uint32_t getLittle32(const uint8_t* in)
{
    // Each byte is widened to unsigned before the shift, since a byte of 128 or more shifted by 24
    // would not fit a signed int.
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

CFlag::CFlag(const char* objectName, const CRecordCursor* cursor) : CStructure(objectName, cursor)
{
    maxHitPoints = 1000;
    hitPoints = 1000;
    invulnerable = 1;
}

bool CFlag::isKindOf(uint32_t tag) const { return tag == TAG || CStructure::isKindOf(tag); }

void CFlag::update(float dt)
{
    timer += dt;
    CMatrix43 spin;
    // At the default rate a step of 1/60 s turns the flag by about 0.105 radians, a full turn each
    // second.
    spin.setEuler(dt * spinRate, 0.0f, 0.0f, CVector3());
    CMatrix43 turned;
    matrixMultiply(turned, spin, transform);
    transform = turned;
    // A flag that lost its carrier by whatever route is put out of play here at the next update.
    if (carrier == nullptr)
    {
        stateFlags |= KILLED;
        detach();
    }
    CEntity::update(dt);
}

void CFlag::applyPendingMotion(int argument)
{
    if (firstChild != nullptr)
    {
        firstChild->applyPendingMotion(argument);
    }
    // The flag passes the call along its sibling chain; stopping here would cut off the nodes
    // after it.
    if (nextSibling != nullptr)
    {
        nextSibling->applyPendingMotion(argument);
    }
}

void CFlag::draw(const CMatrix43&, CView*) {}

void CFlag::die()
{
    if (isKilled())
    {
        return;
    }
    // Set before the carrier lets go, so that a second die() reached from there returns at once.
    stateFlags |= KILLED;
    if (carrier != nullptr)
    {
        carrier->detachRider();
    }
}

void CFlag::activate()
{
    setAnimSequence(0, 1, false);
    CEntity::activate();
}

void CFlag::onCarrierDestroyed(CEntity*) {}

void CFlag::onTouchedBy(CEntity*) {}

void CFlag::passFromVehicleTo(CActor*) {}

void CFlag::passFromPedestrianTo(CActor*) {}

void CFlag::releaseTo(CActor*) {}

bool CFlag::canBeTakenBy(CActor*) { return false; }

// Carrier and sequence number are left alone; only the timer and the hit points start over.
void CFlag::reset()
{
    timer = 0.0f;
    hitPoints = maxHitPoints;
}

bool CFlag::readDataText(CRecordCursor) { return false; }

bool CFlag::readDataFile(FILE*) { return false; }

uint32_t CFlag::operatorId(CEntity* actor)
{
    CEntity* op = actor != nullptr ? actor->getOperator() : nullptr;
    return op != nullptr ? uint32_t(op->networkId) : 0;
}

// The flag must end with the same references it would have had without this call's own addRef,
// hence the one release at the end for both branches. With notify false the hand-over is silent,
// and oldOperator and newOperator stay null.
void CFlag::setCarrier(CActor* newCarrier, bool notify, float newTimer)
{
    CEntity* oldOperator = nullptr;
    CEntity* newOperator = nullptr;
    if (CActor* old = carrier)
    {
        if (notify)
        {
            oldOperator = old->getOperator();
            lastCarrierId = oldOperator != nullptr ? uint32_t(oldOperator->networkId) : 0;
            old->setNotice(1, newTimer);
        }
        addRef(); // the flag outlives the carrier's letting go
        old->detachRider();
    }
    else
    {
        if (notify)
        {
            lastCarrierId = 0;
        }
        // Marked out of play until an attachRider clears the flag; with no new carrier it stays
        // so.
        stateFlags |= KILLED;
        addRef();
    }
    timer = newTimer;
    if (newCarrier != nullptr)
    {
        newCarrier->attachRider(this);
        if (notify)
        {
            newOperator = newCarrier->getOperator();
            if (newCarrier->remoteWord == 0)
            {
                // Raised before packing, because the record carries the new number.
                ++sequence;
                broadcastState();
            }
        }
    }
    else
    {
        // oldOperator is set only when notify is, so a silent drop sends nothing. The sequence
        // number is not raised for a drop; a receiver can still accept it on a tie, as carrier id
        // 0 is below any real id.
        if (oldOperator != nullptr && oldOperator->remoteWord == 0)
        {
            broadcastState();
        }
        die();
    }
    if (notify && gScoreBoard != nullptr)
    {
        gScoreBoard->onFlagEvent(this, oldOperator, newOperator);
    }
    release();
}

int CFlag::packNetState(uint8_t* record, int capacity, int, int)
{
    if (capacity < FLAG_STATE_SIZE)
    {
        return -1;
    }
    const double now = gGameClock.elapsedTime();
    // The start of the hold is sent, not its length: at 20 s with a timer of 5 s this is 15000.
    putLittle32(record, uint32_t(int32_t((now - timer) * 1000.0)));
    putLittle32(record + 4, uint32_t(networkId));
    putLittle32(record + 8, operatorId(carrier));
    putLittle32(record + 12, lastCarrierId);
    // Left at zero here; the hot potato overwrites this word with its remaining time.
    putLittle32(record + 16, 0);
    record[20] = uint8_t(sequence);
    return FLAG_STATE_SIZE;
}

int CFlag::broadcastState()
{
    uint8_t record[FLAG_STATE_SIZE];
    // The packing is virtual, so a derived flag's extra data is sent too.
    const int size = packNetState(record, FLAG_STATE_SIZE, 0, 0);
    if (size < 0)
    {
        return -1;
    }
    sendSessionEvent(FLAG_STATE_EVENT, record, size);
    return size;
}

// Reads the layout packNetState writes. It does not check the length, so callers must first see at
// least FLAG_STATE_SIZE bytes.
CFlag::StateRecord CFlag::parseRecord(const uint8_t* record)
{
    StateRecord parsed;
    parsed.startTime = int32_t(getLittle32(record));
    parsed.flagId = getLittle32(record + 4);
    parsed.carrierId = getLittle32(record + 8);
    parsed.lastCarrierId = getLittle32(record + 12);
    parsed.extra = int32_t(getLittle32(record + 16));
    parsed.sequence = record[20];
    return parsed;
}

CActor* CFlag::actorById(uint32_t id)
{
    CObjectHeader* object = gGameServices != nullptr ? gGameServices->findObjectById(id) : nullptr;
    // The kind is checked before the cast; an unknown id and an object that is no actor both give
    // null.
    return object != nullptr && object->isKindOf(CActor::TAG) ? static_cast<CActor*>(object)
                                                              : nullptr;
}

CActor* CFlag::noticeTarget(CActor* holder) { return effectiveCarrier(holder); }

CActor* CFlag::effectiveCarrier(CActor* named)
{
    CEntity* vehicle = named != nullptr ? named->getPedVehicle() : nullptr;
    return vehicle != nullptr && vehicle->isKindOf(CActor::TAG) ? static_cast<CActor*>(vehicle)
                                                                : named;
}

int CFlag::unpackNetState(const uint8_t* record, int size, double sendTime)
{
    const float elapsed = float(gGameClock.elapsedTime() - sendTime);
    if (size < FLAG_STATE_SIZE)
    {
        return -1;
    }
    const StateRecord state = parseRecord(record);
    CActor* holder = state.lastCarrierId != 0 ? actorById(state.lastCarrierId) : nullptr;
    CActor* notified = noticeTarget(holder);
    CActor* named = nullptr;
    // Id 0 means nobody carries the flag and is valid. An id that finds no actor rejects the
    // record before anything has changed.
    if (state.carrierId != 0 && (named = actorById(state.carrierId)) == nullptr)
    {
        return -1;
    }
    if (state.flagId != uint32_t(networkId))
    {
        return -1;
    }
    const uint32_t currentId = operatorId(carrier);
    // The signed byte difference survives wrap-around: 2 received against 255 held gives 3, newer,
    // while 250 against 2 gives -8, older.
    const int8_t d = int8_t(uint8_t(state.sequence - uint8_t(sequence)));
    if (d < 0)
    {
        if (notified != nullptr)
        {
            notified->setNotice(1, elapsed);
        }
        return -1;
    }
    if (d == 0)
    {
        // On equal numbers the lower operator id wins, so machines that saw two takers agree on
        // one. A repeated record for the current carrier is also dropped here.
        if (currentId != 0 && state.carrierId >= currentId)
        {
            return -1;
        }
        if (carrier != nullptr)
        {
            carrier->setNotice(0, 0.0f);
        }
    }
    // Adding the difference keeps the upper bits: 255 plus 3 is 258, whose low byte is the
    // received 2.
    sequence += d;
    if (notified != nullptr)
    {
        notified->setNotice(1, elapsed);
    }
    timer = elapsed;
    lastCarrierId = state.lastCarrierId;
    // Detaching drops the carrier's reference, so this one keeps the flag alive until it is
    // attached again.
    addRef();
    if (carrier != nullptr)
    {
        carrier->detachRider();
    }
    // Records name the operator, so a driver is mapped back to the vehicle that actually carries
    // the flag.
    if (CActor* taker = effectiveCarrier(named))
    {
        taker->attachRider(this);
    }
    else
    {
        die();
    }
    if (gScoreBoard != nullptr)
    {
        gScoreBoard->onFlagEvent(this, holder, named);
    }
    release();
    return FLAG_STATE_SIZE;
}
