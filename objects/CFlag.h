#pragma once

#include "core/CRecordCursor.h"
#include "objects/CStructure.h"

#include <cstdint>

class CActor;

constexpr int FLAG_STATE_SIZE = 21; // bytes of the flag state record
constexpr uint16_t FLAG_STATE_EVENT = 0x5e49;

// The object a player carries in the game modes: it rides its carrier, an actor, as a child node,
// spins about its vertical axis and numbers its hand-overs. Without a carrier it is out of play
// (its killed flag set). No file builds a plain flag.
class CFlag : public CStructure
{
  public:
    static constexpr uint32_t TAG = typeTag("FLAG");

    CFlag(const char* objectName, const CRecordCursor* cursor);

    bool isKindOf(uint32_t tag) const override;
    void update(float dt) override;
    void applyPendingMotion(int argument) override;
    void draw(const CMatrix43& objectToWorld, CView* view) override;
    void die() override;
    void activate() override;
    int unpackNetState(const uint8_t* record, int size, double sendTime) override;
    int packNetState(uint8_t* record, int capacity, int word1, int word2) override;

    virtual void onCarrierDestroyed(CEntity* killer);
    virtual void onTouchedBy(CEntity* actor);
    virtual void passFromVehicleTo(CActor* pedestrian);
    virtual void passFromPedestrianTo(CActor* vehicle);
    virtual void releaseTo(CActor* actor);
    virtual bool canBeTakenBy(CActor* actor);
    // The hand-over: the old carrier lets go (and is locked out when notify is set), the new one
    // takes the flag; the timer restarts at `timer` seconds.
    virtual void setCarrier(CActor* newCarrier, bool notify, float timer);
    virtual CActor* getCarrier() { return carrier; }
    virtual void setCarrierLink(CActor* actor) { carrier = actor; }
    virtual int32_t getSequence() { return sequence; }
    virtual void reset();
    virtual bool readDataText(CRecordCursor cursor);
    virtual bool readDataFile(FILE* file);
    // Packs the state and sends it to the session: the record size, or -1.
    virtual int broadcastState();
    virtual void setSequence(int32_t n) { sequence = n; }

    bool isInPlay() const { return !isKilled(); }

    float timer = 0.0f;          // seconds since the last hand-over
    float spinRate = 6.2831855f; // radians per second
    int32_t sequence = 0;        // hand-overs; the low byte travels
    CActor* carrier = nullptr;   // not counted
    uint32_t lastCarrierId = 0;  // network id of the previous carrier's operator

  protected:
    // The network id of the actor's operator (a vehicle's driver), 0 for none.
    static uint32_t operatorId(CEntity* actor);
    // The record applied once its sequence and carrier checks passed: holder and carrier out.
    struct StateRecord
    {
        int32_t startTime = 0; // ms
        uint32_t flagId = 0;
        uint32_t carrierId = 0;
        uint32_t lastCarrierId = 0;
        int32_t extra = 0;
        uint8_t sequence = 0;
    };
    static StateRecord parseRecord(const uint8_t* record);
    CActor* actorById(uint32_t networkId);
    CActor* noticeTarget(CActor* holder);
    // The carrier a received record names: a pedestrian in a vehicle passes to the vehicle.
    CActor* effectiveCarrier(CActor* named);
};

// The carried-flag packing helpers shared with the state readers.
void putLittle32(uint8_t* out, uint32_t value);
uint32_t getLittle32(const uint8_t* in);
