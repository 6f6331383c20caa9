#pragma once

#include "objects/CStructure.h"

// A gate: it opens by playing its animation when it dies, and stays open.
class CGate : public CStructure
{
  public:
    static constexpr uint32_t TAG = typeTag("GATE");
    static constexpr int32_t HIT_POINTS = 1000;

    CGate(const char* objectName, const CRecordCursor* cursor);

    bool isKindOf(uint32_t tag) const override;
    void update(float dt) override;
    void applyPendingMotion(int argument) override;
    bool load(FILE* stream) override;
    bool save(FILE* stream) override;
    void die() override;

    uint8_t on = 0; // a switch's position; a gate never changes it
};

// A two-state object that a pedestrian flips by standing in front of it.
class CSwitch : public CGate
{
  public:
    static constexpr uint32_t TAG = typeTag("SWCH");

    CSwitch(const char* objectName, const CRecordCursor* cursor);

    bool isKindOf(uint32_t tag) const override;
    // On plays sequence 0 forwards from its start, off plays it backwards from its end.
    void toggle();
};
