#pragma once

#include "core/CEntity.h"

#include <cstdint>

class CFlag;
class CFont;
class CTargetTracker;
struct CRecordCursor;

constexpr uint32_t AI_RECORD_TAG = 10; // the AI controller's record in an actor's save
constexpr int32_t NO_AI_RECORD = 0;    // in its place for an actor without a controller

// Something an actor can be fastened to; while active the actor's wheel forces do not tip it.
struct CActorAttachment
{
    uint8_t active = 0;
};

// An entity that moves under control: the base of vehicles, pedestrians and the capture-the-flag
// base. It carries one flag under its "frm-H_POV" frame and answers the control questions of
// the driving logic and the AI tactics.
class CActor : public CEntity
{
  public:
    static constexpr uint32_t TAG = typeTag("ACTR");
    static constexpr float NOTICE_SECONDS = 5.0f; // lock-out after losing a flag

    CActor(const char* objectName, const CRecordCursor* cursor, uint32_t flag);
    ~CActor() override;

    bool isKindOf(uint32_t tag) const override;
    void update(float dt) override;
    bool isHeaderType(const char* blockName) const override;
    bool load(FILE* stream) override;
    bool save(FILE* stream) override;
    float getTurnFactor() override;
    void releaseReferences() override;

    virtual CTargetTracker* getPedRecord();
    virtual CEntity* getPedVehicle();
    virtual int32_t getPlayerId();
    virtual bool isAirborne();
    // Stores the hold byte and returns the previous one; the pedestrian also runs a timer.
    virtual uint8_t setHoldState(uint8_t flag, bool reset, float dt);
    virtual bool holdTimerWithin();
    virtual void resetHoldTimer();
    virtual void setResortFlag();
    virtual void clearResortFlag();
    virtual void applyControls(int32_t a, int32_t b, int32_t c);
    virtual float throttleLimit(float value);
    virtual float steeringLimit();
    // -1 to slow down, +1 to speed up, 0 within 0.3 of the target speed.
    virtual float throttleForSpeed(float targetSpeed);
    // Steering in [-1, 1] that turns the forward row toward the heading (radians, atan2(x, z)).
    virtual float steeringToward(float heading);
    virtual void placeOnGround(const CMatrix43& matrix, float speed);
    virtual int32_t isFlag2Set();
    virtual float getRangeFactor();
    virtual void resetRangeFactor();
    virtual void setDriverLabel(const char* text);
    virtual const char* getDriverLabel();
    virtual CMatrix43& getMountTransform(CMatrix43& out, int index);
    // Hangs the flag under the mesh's "frm-H_POV" frame; without that frame nothing is carried.
    virtual void attachRider(CFlag* flag);
    virtual CFlag* detachRider();

    static bool isNonPlayerDrivingHeld() { return gHoldNonPlayerDriving; }
    static bool isNonPlayerThinkingSuspended() { return gSuspendNonPlayerThinking; }
    int32_t isUserObject() const { return userObject; }
    void setUserObject(int32_t value) { userObject = value; }
    void advance(float dt, bool runEntityUpdate);
    // A set notice lasts 5 seconds less the time already elapsed.
    void setNotice(int32_t code, float elapsed);

    CMatrix43 mountTransforms[3];
    float countdown = 0.0f;              // seconds, held at 0
    CRefCounted* aiController = nullptr; // counted; nothing in the editor gives an actor one
    float rangeFactor = 10.0f;
    uint8_t awake = 1;
    uint8_t awakeReported = 1;
    double awakeReportTime = 0.0;     // seconds of game time
    float networkUpdatePeriod = 0.0f; // seconds; the session sets it in a networked game
    CFlag* carried = nullptr;         // not counted
    int32_t noticeCode = 0;
    float noticeTime = 10.0f; // seconds left of the notice
    uint8_t holdByte = 0;
    int32_t userObject = 0; // 1 for the mission's user object
    // Not owned; nothing in this system fastens an actor, so it stays null.
    const CActorAttachment* attachment = nullptr;
    bool isAttachmentActive() const { return attachment != nullptr && attachment->active != 0; }

    // The name-label font all actors share: made by the first actor, deleted with the last.
    static CFont* gLabelFont;
    static bool gHoldNonPlayerDriving;
    static bool gSuspendNonPlayerThinking;
};

// The viewed object is no actor, or its attachment is absent or inactive.
bool playerAttachmentInactive();
