#pragma once

#include "objects/CActor.h"
#include "objects/CStructure.h"

#include <memory>

class CCollisionVolume;

// The home of a team's flag in capture the flag: it holds the flag at its "frm-H_FLAG" point and
// has a small capture zone there.
class CCtfBase : public CActor
{
  public:
    static constexpr uint32_t TAG = CTF_BASE_TAG;

    CCtfBase(const char* objectName, const CRecordCursor* cursor);
    ~CCtfBase() override;

    bool isKindOf(uint32_t tag) const override;
    void update(float dt) override;
    void applyPendingMotion(int argument) override;
    // The team's name above the base, then the base.
    void draw(const CMatrix43& objectToWorld, CView* view) override;
    void die() override;
    void activate() override;
    // An actor touching the base touches the flag at home, and its own flag touches the base.
    void collisionHook(CEntity* other) override;
    void attachRider(CFlag* flag) override;
    CFlag* detachRider() override;

    virtual bool readDataText(CRecordCursor cursor);
    virtual bool readDataFile(FILE* file);

    std::unique_ptr<CCollisionVolume> captureZone;
    CVector3 flagPoint; // world position of "frm-H_FLAG"
    float zoneRadius = 1.0f;

    static constexpr int TEAM_LABEL_TEXT = 63; // text-table line of team 0's name
};
