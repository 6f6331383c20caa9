#pragma once

#include "objects/CStructure.h"

constexpr int32_t LAND_MINE_RECORD_TAG = 9;

// A mine that goes off when a vehicle or a pedestrian comes within its trigger box (height is
// ignored); once it has gone off it is hidden and inert. It builds no collision volumes.
class CLandMine : public CStructure
{
  public:
    static constexpr uint32_t TAG = typeTag("LMIN");
    static constexpr int32_t HIT_POINTS = 1000;
    static constexpr float EXPLOSION_DAMAGE = 5000.0f;

    CLandMine(const char* objectName, const CRecordCursor* cursor);

    bool isKindOf(uint32_t tag) const override;
    void update(float dt) override;
    void applyPendingMotion(int argument) override;
    bool load(FILE* stream) override;
    bool save(FILE* stream) override;
    void die() override;
    void activate() override;

    float halfWidthX = 1.0f;
    float halfWidthZ = 1.0f;

  private:
    bool triggeredBy(const CObjectHeader& object) const;
    void goOff();
};
