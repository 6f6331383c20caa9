/*
 * Supplies the behaviour that controlled entities share: timers, the saved record, flag carrying
 * and neutral answers to control questions, which derived classes override. Each tick runs through
 * update into advance, which counts the timers down before the entity's own update. The label font
 * and the two hold switches are static, so one actor's construction or destruction affects the
 * rest. Save and load must keep the same field order, with the controller's part ahead of the
 * entity's.
 */
#include "objects/CActor.h"

#include "ai/CVehicleAI.h"
#include "core/ArchiveStream.h"
#include "core/CGameClock.h"
#include "core/NumericHelpers.h"
#include "core/WorldGlobals.h"
#include "display/CFont.h"
#include "meshes/CMeshFile.h"
#include "objects/CFlag.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CFont* CActor::gLabelFont = nullptr;
bool CActor::gHoldNonPlayerDriving = false;
bool CActor::gSuspendNonPlayerThinking = false;

CActor::CActor(const char* objectName, const CRecordCursor* cursor, uint32_t flag)
    : CEntity(objectName, cursor, flag)
{
    // Constructing any actor clears both switches for the whole program, so a hold has to be set
    // after the last actor is made.
    gHoldNonPlayerDriving = false;
    gSuspendNonPlayerThinking = false;
    awakeReportTime = gGameClock.elapsedTime();
    if (gLabelFont == nullptr)
    {
        gLabelFont = new CFont("font.tga", 16, 16, 256);
    }
    else
    {
        gLabelFont->addRef();
    }
}

CActor::~CActor()
{
    if (aiController != nullptr)
    {
        aiController->release();
    }
    if (gLabelFont != nullptr && gLabelFont->release() == 0)
    {
        // Nulling the pointer at count zero makes the next actor load a new font instead of adding
        // a reference to a deleted one.
        gLabelFont = nullptr;
    }
    detachRider();
}

bool playerAttachmentInactive()
{
    return gViewedObject == nullptr || !gViewedObject->isKindOf(CActor::TAG) ||
           !static_cast<const CActor*>(gViewedObject)->isAttachmentActive();
}

bool CActor::isKindOf(uint32_t tag) const { return tag == TAG || CEntity::isKindOf(tag); }

void CActor::update(float dt) { advance(dt, true); }

void CActor::advance(float dt, bool runEntityUpdate)
{
    countdown = std::max(0.0f, countdown - dt);
    if (noticeCode != 0)
    {
        noticeTime -= dt;
        if (noticeTime <= 0.0f)
        {
            setNotice(0, 0.0f);
        }
    }
    // With false, a caller runs the timers alone, without the entity update.
    if (runEntityUpdate)
    {
        CEntity::update(dt);
    }
}

void CActor::setNotice(int32_t code, float elapsed)
{
    noticeCode = code;
    // A code set with 1.5 seconds elapsed lasts 3.5 more. With 5 or more elapsed the time starts
    // at or below zero, and the next advance clears the code.
    noticeTime = code != 0 ? NOTICE_SECONDS - elapsed : NOTICE_SECONDS;
}

bool CActor::isHeaderType(const char* blockName) const
{
    // A name without a dot matches no header at all, even when blockName is null.
    if (std::strchr(name(), '.') == nullptr)
    {
        return false;
    }
    if (blockName == nullptr)
    {
        return true;
    }
    return (std::strcmp(blockName, "Object_Header") == 0 && userObject == 0) ||
           (std::strcmp(blockName, "User_Header") == 0 && userObject == 1);
}

// The AI controller's record comes first; an actor without a controller writes the marker 0 in
// its place. A load that meets a controller's record gives the actor a controller to take it.
bool CActor::save(FILE* stream)
{
    if (CVehicleAI* ai = vehicleAIOf(*this))
    {
        ai->save(stream);
    }
    else
    {
        writeInt(stream, NO_AI_RECORD);
    }
    writeFloat(stream, rangeFactor);
    writeBool(stream, holdByte);
    return CEntity::save(stream);
}

bool CActor::load(FILE* stream)
{
    int32_t aiTag = 0;
    if (!readInt(stream, aiTag))
    {
        return false;
    }
    // The tag is consumed here, so loadAfterTag continues behind it. Any other value leaves an
    // existing controller in place.
    if (aiTag == int32_t(AI_RECORD_TAG))
    {
        CVehicleAI* ai = vehicleAIOf(*this);
        if (ai == nullptr)
        {
            ai = new CVehicleAI();
            if (ai == nullptr)
            {
                return false; // the controllers' heap is full
            }
            // A controller that vehicleAIOf does not recognise is replaced, but only once the new
            // one exists, so a failed allocation leaves the old one held.
            if (aiController != nullptr)
            {
                aiController->release();
            }
            aiController = ai; // the actor holds the one reference
        }
        ai->loadAfterTag(stream);
    }
    if (!readFloat(stream, rangeFactor) || !readBool(stream, holdByte))
    {
        return false;
    }
    return CEntity::load(stream);
}

float CActor::getTurnFactor() { return 0.0f; }

void CActor::releaseReferences()
{
    if (aiController != nullptr)
    {
        aiController->release();
        // The destructor also releases a non-null controller; clearing the pointer prevents a
        // second release.
        aiController = nullptr;
    }
    setKillCredit(nullptr);
}

CTargetTracker* CActor::getPedRecord() { return nullptr; }

CEntity* CActor::getPedVehicle() { return nullptr; }

int32_t CActor::getPlayerId() { return 0; }

bool CActor::isAirborne() { return false; }

uint8_t CActor::setHoldState(uint8_t flag, bool, float) { return std::exchange(holdByte, flag); }

bool CActor::holdTimerWithin() { return true; }

void CActor::resetHoldTimer() {}

void CActor::setResortFlag() { awake = 1; }

void CActor::clearResortFlag()
{
    // An actor that carries a flag or has its collision flag set stays awake.
    if (carried == nullptr && collisionFlag == 0)
    {
        awake = 0;
    }
}

void CActor::applyControls(int32_t, int32_t, int32_t) {}

float CActor::throttleLimit(float value) { return value; }

float CActor::steeringLimit() { return 1.0f; }

float CActor::throttleForSpeed(float targetSpeed)
{
    const float speed = getSpeed();
    if (speed > targetSpeed + 0.3f)
    {
        return -1.0f;
    }
    return speed < targetSpeed - 0.3f ? 1.0f : 0.0f;
}

float CActor::steeringToward(float heading)
{
    const float own = std::atan2(transform.m[2][0], transform.m[2][2]);
    // Steering is proportional up to a quarter turn: a difference of pi/4 gives 0.5, and pi/2 or
    // more gives full lock.
    const float steer = 2.0f * angleDelta(own, heading) / float(M_PI);
    return std::clamp(steer, -1.0f, 1.0f);
}

void CActor::placeOnGround(const CMatrix43& matrix, float speed)
{
    CMatrix43 placed = matrix;
    // Only the height changes; the rotation is kept, so the velocity follows the matrix's forward
    // row, including any vertical part.
    placed.m[3][1] =
        groundHeightAt(placed.m[3][0], placed.m[3][1], placed.m[3][2], nullptr, nullptr, true);
    const CVector3 velocity(placed.m[2][0] * speed, placed.m[2][1] * speed, placed.m[2][2] * speed);
    setBodyTransform(placed, velocity, CVector3());
}

int32_t CActor::isFlag2Set() { return 0; }

float CActor::getRangeFactor() { return rangeFactor; }

void CActor::resetRangeFactor() { rangeFactor = 10.0f; }

void CActor::setDriverLabel(const char*) {}

const char* CActor::getDriverLabel() { return nullptr; }

CMatrix43& CActor::getMountTransform(CMatrix43& out, int index)
{
    // Out-of-range indices use the nearest mount: -1 reads 0 and 7 reads 2. The caller gets a
    // copy, so changing it does not move the mount.
    out = mountTransforms[std::clamp(index, 0, 2)];
    return out;
}

void CActor::attachRider(CFlag* flag)
{
    if (flag == nullptr || !geometry)
    {
        return;
    }
    // The frame is looked up before anything is changed, so a mesh without it leaves the flag
    // untouched.
    const MeshFrame* frame = geometry->findFrame("frm-H_POV", 0, false);
    if (frame == nullptr)
    {
        return;
    }
    carried = flag;
    flag->setHidden(false, true);
    flag->stateFlags &= ~KILLED;
    flag->setCarrierLink(this);
    flag->addRef(); // the node tree's reference
    addChild(flag);
    flag->transform = frame->transform;
    // The flag sits one unit above the frame's local position.
    flag->transform.m[3][1] += 1.0f;
}

CFlag* CActor::detachRider()
{
    CFlag* flag = std::exchange(carried, nullptr);
    if (flag != nullptr)
    {
        flag->stateFlags |= KILLED;
        flag->setCarrierLink(nullptr);
        flag->detach();
        // This drops the reference attachRider took for the node tree, so it follows detach. The
        // returned pointer carries no reference for the caller.
        flag->release();
    }
    return flag;
}
