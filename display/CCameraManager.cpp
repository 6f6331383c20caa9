/*
 * Chooses the active camera and turns its answer into the view's transform each step. update
 * refreshes the subjects and falls back to mode 1 when the camera is no longer valid; step then
 * passes on the controls, asks the camera for a matrix or orbit parameters, and applies the
 * corrections. computeOrbit smooths the parameters through six ramps, which carry on from one step
 * to the next only while orbitPrimed holds. setMode and setTarget also keep the target's hidden
 * flag in line with the mode.
 */
#include "display/CCameraManager.h"

#include "core/CEntity.h"
#include "core/CGameClock.h"
#include "core/CObjectHeader.h"
#include "core/WorldGlobals.h"
#include "display/CCameraModes.h"
#include "display/CCameraView.h"
#include "display/COrbitCamera.h"
#include "input/CInputSystem.h"
#include "objects/CActor.h"
#include "objects/CScoreBoard.h"
#include "objects/CTargetTracker.h"
#include "sound/CSoundManager.h"
#include "terrain/CTerrain.h"
#include "terrain/SegmentHit.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr uint8_t KEY_UP = 0xC8;
constexpr uint8_t KEY_DOWN = 0xD0;
constexpr uint8_t KEY_HOME = 0xC7;
constexpr uint8_t KEY_END = 0xCF;
constexpr int REFUSED_SOUND = 3;

// Without a key state, all keys read as up.
bool keyDown(uint8_t code) { return gKeyState != nullptr && (gKeyState[code] & 0x80) != 0; }

// The target tracker of the user entity (its pedestrian record); null without either.
const CTargetTracker* userTracker()
{
    // The tag test must come first, because the cast below is unchecked.
    if (gUserEntity == nullptr || !gUserEntity->isKindOf(CActor::TAG))
    {
        return nullptr;
    }
    return static_cast<CActor*>(gUserEntity)->getPedRecord();
}

} // namespace

// A camera's index is its mode number. orbitCamera() casts its slot without a check, so
// CAMERA_MODE_ORBIT must stay the index of the COrbitCamera.
CCameraManager::CCameraManager()
{
    cameras[0] = std::make_unique<CInteriorCamera>();
    cameras[1] = std::make_unique<CChaseCamera>();
    cameras[2] = std::make_unique<CTargetCamera>();
    cameras[3] = std::make_unique<CMountCamera>();
    cameras[4] = std::make_unique<CFixedCamera>();
    cameras[5] =
        std::make_unique<COrbitCamera>(1.3962632f, 0.0436332f, 628.3184f, 0.0872665f, 40.0f, 0.25f);
    cameras[6] = std::make_unique<CCircleCamera>();
}

CCameraManager::~CCameraManager()
{
    secondary.setObject(nullptr);
    target.setObject(nullptr);
}

COrbitCamera& CCameraManager::orbitCamera() const
{
    return static_cast<COrbitCamera&>(*cameras[CAMERA_MODE_ORBIT]);
}

bool CCameraManager::currentHidesTarget() const
{
    // CAMERA_MODE_SAVED asks for a return to an earlier mode and is no camera, so it is ruled out
    // before the array is indexed.
    return mode != CAMERA_MODE_SAVED && cameras[mode]->hidesTarget();
}

bool CCameraManager::currentWantsNearPlane() const
{
    return mode != CAMERA_MODE_SAVED && cameras[mode]->wantsNearPlane();
}

// The slot comes from a virtual call, so a camera can name a subject other than target.
CCameraSubject& CCameraManager::currentSubject() const { return cameras[mode]->getTargetSlot(); }

void CCameraManager::setMode(int newMode)
{
    if (newMode < 0 || newMode > CAMERA_MODE_SAVED)
    {
        return;
    }
    // Going from mode 1 to the fixed camera saves 1, and a later CAMERA_MODE_SAVED brings 1 back.
    // Choosing the fixed camera again does not overwrite the saved mode.
    if (newMode == CAMERA_MODE_FIXED && mode != CAMERA_MODE_FIXED)
    {
        savedMode = mode;
    }
    if (newMode == CAMERA_MODE_SAVED)
    {
        newMode = savedMode;
        // No mode has been saved yet, so there is nothing to return to.
        if (newMode == CAMERA_MODE_SAVED)
        {
            return;
        }
    }
    CCamera* chosen = cameras[newMode].get();
    // A refused mode leaves the current one in force.
    if (chosen == nullptr || !chosen->isAvailable())
    {
        if (gSoundManager != nullptr && gSoundManager->interfaceSounds[REFUSED_SOUND] != nullptr)
        {
            CSoundManager::playSound(gSoundManager->interfaceSounds[REFUSED_SOUND], -1);
        }
        return;
    }
    if (newMode == mode)
    {
        // Choosing the current mode again moves to its next sub-view: with four, 3 wraps to 0, and
        // selectNextSubView goes on to 1 if 0 is unavailable.
        chosen->subView = (chosen->subView + 1) % chosen->subViewCount();
        chosen->selectNextSubView();
    }
    else if (newMode == 2)
    {
        chosen->resetSubView();
    }
    else if (newMode == CAMERA_MODE_ORBIT)
    {
        orbitCamera().setFocus(gViewedObject);
    }
    else if (newMode == 6)
    {
        setTarget(gViewedObject);
    }
    // mode must be set before the lines below, since the near plane and the hidden flag are both
    // worked out from it.
    mode = newMode;
    if (gCameraView != nullptr)
    {
        gCameraView->setNearPlane(currentNearPlane());
    }
    if (target.object != nullptr)
    {
        target.object->setHidden(currentHidesTarget(), true);
    }
}

void CCameraManager::setTarget(CObjectHeader* object)
{
    // The old target is shown again while the record still holds it; after setObject it could no
    // longer be reached here and would stay hidden.
    if (currentHidesTarget() && target.object != nullptr)
    {
        target.object->setHidden(false, true);
    }
    target.setObject(object);
    target.refresh();
    if (currentHidesTarget() && target.object != nullptr)
    {
        target.object->setHidden(true, true);
    }
    if (mode == CAMERA_MODE_ORBIT)
    {
        orbitCamera().setFocus(object);
    }
}

// The secondary subject is the target of the user entity's tracker; without a user entity (the
// editor has none) it keeps what it holds.
void CCameraManager::update(CCameraView& view, CTerrain* terrain)
{
    if (cameras[mode] == nullptr)
    {
        return;
    }
    // The fixed and orbit cameras keep their subjects; the other modes follow the viewed object
    // anew on each update.
    if (mode != CAMERA_MODE_FIXED && mode != CAMERA_MODE_ORBIT)
    {
        setTarget(gViewedObject);
        if (const CTargetTracker* tracker = userTracker())
        {
            secondary.setObject(tracker->getTarget());
        }
        // Refreshed even when the object is unchanged, since it may have moved.
        secondary.refresh();
    }
    if (!cameras[mode]->isStillValid())
    {
        setMode(1);
    }
    // A nonzero fixed step takes the place of the clock's measured delta.
    const double dt = gGameClock.fixedStep != 0.0 ? gGameClock.fixedStep : gGameClock.delta;
    step(view, terrain, float(dt));
}

uint32_t CCameraManager::controlBits() const
{
    uint32_t bits = 0;
    bits |= keyDown(KEY_UP) ? CAMERA_KEY_UP : 0;
    bits |= keyDown(KEY_DOWN) ? CAMERA_KEY_DOWN : 0;
    bits |= keyDown(KEY_HOME) ? CAMERA_KEY_HOME : 0;
    bits |= keyDown(KEY_END) ? CAMERA_KEY_END : 0;
    // The look pair has a dead zone: -0.7 sets the negative bit, while values from -0.5 to 0.5 set
    // neither. A missing binding counts as 0.
    const float look = gLookLeftBinding != nullptr ? gLookLeftBinding->getValue() : 0.0f;
    bits |= look < -0.5f ? CAMERA_LOOK_NEGATIVE : 0;
    bits |= look > 0.5f ? CAMERA_LOOK_POSITIVE : 0;
    return bits;
}

void CCameraManager::step(CCameraView& view, CTerrain* terrain, float dt)
{
    const uint32_t bits = controlBits();
    // Mode 2 keeps a dead or absent target; other modes go back to the viewed object.
    if (mode != 2 && (target.object == nullptr || !target.object->isAlive()))
    {
        setTarget(gViewedObject);
    }
    CCamera& camera = *cameras[mode];
    // Controls and sub-view are settled before the view is computed, so a change takes effect in
    // this same step.
    camera.handleControls(bits);
    camera.selectNextSubView();
    CCameraParams params;
    CMatrix43 m;
    const bool ok = camera.computeView(terrain, dt, params, m);
    view.setFieldOfView(camera.getFieldOfView());
    const CObjectHeader* object = target.object;
    const bool killed = object != nullptr && object->isKindOf(CEntity::TAG) &&
                        (static_cast<const CEntity*>(object)->stateFlags & CEntity::KILLED) != 0;
    // The orbit runs only when the camera left its matrix to the manager. A hidden target is not
    // orbited, unless it is a killed entity.
    if (!ok && (object == nullptr || !object->isHidden() || killed))
    {
        computeOrbit(terrain, dt, params, m);
        orbitPrimed = true;
        // orbitStillPrimed compares these with the next step to decide whether the ramps may carry
        // on.
        lastOrbitSubject = currentSubject().object;
        lastOrbitMode = mode;
        lastOrbitSubView = int32_t(camera.subView);
    }
    else if (!camera.wantsLineOfSight())
    {
        // The ramps now hold stale values, so the next orbit starts at its targets instead of
        // swinging in from them.
        orbitPrimed = false;
    }
    if (camera.wantsLineOfSight())
    {
        applyLineOfSight(terrain, m, dt);
    }
    if (mode == 3 && camera.subView == 3 && terrain != nullptr)
    {
        SegmentHit hit;
        // Otherwise the segment, which ends at the subject's centre, could hit the subject itself.
        hit.ignoreObject = currentSubject().object;
        const CVector3 eye = m.row(3);
        if (terrain->intersectSegment(vectorAdd(eye, {0.0f, 300.0f, 0.0f}), currentSubject().centre,
                                      &hit, SEGMENT_FULL))
        {
            // The eye stays at least 15 above the hit: with a hit at height 40, an eye at 50 rises
            // to 55, and one at 70 stays. This follows the line-of-sight step, so it has the last
            // word on height.
            m.m[3][1] = std::max(m.m[3][1], hit.point.y + 15.0f);
        }
    }
    view.setCameraTransform(m);
    if (const CObjectHeader* followed = camera.getTarget())
    {
        const CVector3 position = followed->transform.row(3);
        // The motion is the move since the last stored position, so it must be taken before that
        // position is overwritten: from x 10 to x 12 gives 2.
        gCameraTargetMotion = vectorSubtract(position, gCameraTargetLastPosition);
        gCameraTargetLastPosition = position;
    }
    else
    {
        gCameraTargetMotion = {};
    }
}

bool CCameraManager::orbitStillPrimed() const
{
    const CCamera& camera = *cameras[mode];
    // A new subject ends the smoothing, except in mode 3 when the last orbit was in sub-view 3.
    if (currentSubject().object != lastOrbitSubject && !(mode == 3 && lastOrbitSubView == 3))
    {
        return false;
    }
    if (mode != lastOrbitMode)
    {
        // Modes 0 to 2 glide into one another: 0 to 2 keeps the ramps running, 1 to 3 starts them
        // afresh.
        return mode <= 2 && lastOrbitMode >= 0 && lastOrbitMode <= 2;
    }
    return int32_t(camera.subView) == lastOrbitSubView;
}

void CCameraManager::computeOrbit(CTerrain*, float dt, CCameraParams& params, CMatrix43& m)
{
    if (orbitPrimed && !orbitStillPrimed())
    {
        orbitPrimed = false;
    }
    CRamp* ramps[6] = {&yawRamp, &pitchRamp, &rollRamp, &distanceRamp, &backRamp, &upRamp};
    float* fields[6] = {&params.yaw,      &params.pitch, &params.roll,
                        &params.distance, &params.back,  &params.up};
    // The three arrays run in parallel, so entry i must mean the same quantity in each. Distance
    // is scaled here: 3 with a radius of 2 gives a target of 6.
    const float targets[6] = {params.yaw,  params.pitch,
                              params.roll, params.distance * target.radius,
                              params.back, params.up};
    for (int i = 0; i < 6; ++i)
    {
        if (!orbitPrimed)
        {
            // Setting value and previous to the target makes an unprimed orbit start in place,
            // with no glide.
            ramps[i]->value = ramps[i]->previous = targets[i];
        }
        ramps[i]->target = targets[i];
    }
    // Angles repeat after a full turn, so yaw is wrapped once its target is set and before the
    // ramps advance. Otherwise going from 6.2 to 0.1 would turn back 6.1 radians instead of on by
    // about 0.18.
    yawRamp.wrapToTarget(6.2831855f);
    for (int i = 0; i < 6; ++i)
    {
        *fields[i] = ramps[i]->update(dt);
    }
    CMatrix43 pitchTurn;
    pitchTurn.setRotationX(params.pitch);
    CMatrix43 yawTurn;
    yawTurn.setRotationY(params.yaw);
    CMatrix43 centre;
    centre.setRow(3, currentSubject().centre);
    // Pitch comes before yaw, which keeps the horizon level; in the reverse order pitch would tilt
    // about the world's x axis and bring in roll.
    matrixMultiply(m, pitchTurn, yawTurn);
    matrixMultiply(m, m, centre);
    // params.distance now holds the smoothed value, radius included. With distance 6, back -1 and
    // up 0.5, the eye sits 6 behind the centre along the view direction and 3 higher.
    const CVector3 offset = vectorScale(
        params.distance, vectorAdd(vectorScale(params.back, m.row(2)), {0.0f, params.up, 0.0f}));
    m.setRow(3, vectorAdd(m.row(3), offset));
}
