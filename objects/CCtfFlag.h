#pragma once

#include "objects/CFlag.h"

// A team's flag in capture the flag: an enemy takes it by touching its base, carries it and
// captures it at his own base while his own flag is at home.
class CCtfFlag : public CFlag
{
  public:
    static constexpr uint32_t TAG = typeTag("CTFF");

    CCtfFlag(const char* objectName, const CRecordCursor* cursor);

    bool isKindOf(uint32_t tag) const override;
    void draw(const CMatrix43& objectToWorld, CView* view) override;
    int unpackNetState(const uint8_t* record, int size, double sendTime) override;
    void onCarrierDestroyed(CEntity* killer) override;
    void onTouchedBy(CEntity* actor) override;
    void passFromVehicleTo(CActor* pedestrian) override;
    void passFromPedestrianTo(CActor* vehicle) override;
    void releaseTo(CActor* actor) override;
    bool canBeTakenBy(CActor* actor) override;
    bool readDataText(CRecordCursor cursor) override;
    bool readDataFile(FILE* file) override;

  protected:
    // For the hot potato, which reads its own block instead of the capture-the-flag one.
    CCtfFlag(const char* objectName, const CRecordCursor* cursor, bool readOwnBlock);
    // The tag of the classes that count as "on foot" and "in a vehicle" for the hand-overs.
    void passBetween(CActor* taker, uint32_t carrierTag);
    // Not killed, no lock-out, no driverless mark, not a pedestrian sitting in a vehicle.
    static bool mayTakeAny(CActor* actor);
};

constexpr uint32_t PEDESTRIAN_TAG = typeTag("PEDO");
constexpr uint32_t VEHICLE_TAG = typeTag("VHCL");
constexpr uint32_t DRIVERLESS = 0x400000; // a vehicle whose driver got out
