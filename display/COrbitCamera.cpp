/*
 * Turns key bits into wanted values for pitch, yaw, distance, height and speed, then eases toward
 * them when the view matrix is built. handleControls only changes the wanted values and the
 * target, while computeView feeds them to the ramps and reads back the smoothed ones. The free eye
 * keeps its position in focus from call to call; the orbit derives its position afresh from the
 * camera manager's target. Choosing another object goes through viewObject, which moves both the
 * target and the focus.
 */
#include "display/COrbitCamera.h"

#include "core/CGameClock.h"
#include "core/CGameConfig.h"
#include "core/CList.h"
#include "core/CObjectHeader.h"
#include "core/NumericHelpers.h"
#include "core/WorldGlobals.h"
#include "display/CCameraManager.h"
#include "input/CInputSystem.h"

#include <algorithm>
#include <cmath>

namespace
{

bool pressed(const CInputBinding* binding) { return binding != nullptr && binding->isPressed(); }

// Pitch rows: positive p tilts row 2 toward +y.
CMatrix43 pitchRows(float p)
{
    // Only rows 1 and 2 are written, so row 0 and the translation rely on the value a default
    // CMatrix43 has.
    CMatrix43 m;
    m.setRow(1, {0.0f, std::cos(p), std::sin(p)});
    m.setRow(2, {0.0f, -std::sin(p), std::cos(p)});
    return m;
}

// A non-zero fixed step takes precedence over the measured frame time, and computeView uses this
// instead of its own dt argument.
float stepSeconds()
{
    return float(gGameClock.fixedStep != 0.0 ? gGameClock.fixedStep : gGameClock.delta);
}

} // namespace

COrbitCamera::COrbitCamera(float newPitchMax,
                           float newPitchStep,
                           float newYawPeriod,
                           float newYawStep,
                           float newDistanceMax,
                           float newZoomRate)
    : pitchStep(newPitchStep), pitchMax(newPitchMax), yawStep(newYawStep), yawPeriod(newYawPeriod),
      zoomRate(std::clamp(newZoomRate, 0.05f, 1.0f)),
      distanceMax(std::clamp(newDistanceMax, 2.0f, 80.0f))
{
    yaw = 0.0f;
    pitch = 0.7f;
    distance = 20.0f;
    height = 1.0f;
    speed = 0.0f;
    yawRamp.target = yaw;
    pitchRamp.target = pitch;
    speedRamp.target = speed;
    heightRamp.target = height;
}

void COrbitCamera::setFocus(const CObjectHeader* object)
{
    if (object != nullptr)
    {
        focus.setRow(3, object->transform.row(3));
    }
}

void COrbitCamera::handleControls(uint32_t bits)
{
    // Read once before the bindings are handled: if next and last are both pressed, both start
    // from this object and the later call decides.
    CObjectHeader* current = getTarget();
    if (subView == 0)
    {
        // Up wins over down, and with neither held the wanted speed falls to 0, so the ramp brings
        // the eye to rest.
        speed = (bits & CAMERA_KEY_UP) != 0 ? 3.0f : (bits & CAMERA_KEY_DOWN) != 0 ? -3.0f : 0.0f;
        if ((bits & CAMERA_KEY_HOME) != 0)
        {
            pitch = std::min(pitch + pitchStep, pitchMax);
        }
        if ((bits & CAMERA_KEY_END) != 0)
        {
            pitch = std::max(pitch - pitchStep, pitchMin);
        }
        if (pressed(gFreeEyeDescentBinding))
        {
            height = std::max(height - 3.0f, 1.0f);
        }
        if (pressed(gFreeEyeAscentBinding))
        {
            height = std::min(height + 3.0f, 100.0f);
        }
    }
    else if (subView == 1)
    {
        if ((bits & CAMERA_KEY_UP) != 0)
        {
            pitch = std::min(pitch + pitchStep, pitchMax);
        }
        else if ((bits & CAMERA_KEY_DOWN) != 0)
        {
            pitch = std::max(pitch - pitchStep, pitchMin);
        }
        // The step grows with the distance: at 20 with a zoomRate of 0.5 it is 0.5 * 20 * 0.1 = 1.
        // Below 2 it stays at zoomRate * 0.2, so zooming does not stall close to the target.
        const float zoom = zoomRate * std::max(distance, 2.0f) * 0.1f;
        if ((bits & CAMERA_KEY_HOME) != 0)
        {
            distance = std::max(distance - zoom, 0.2f);
        }
        if ((bits & CAMERA_KEY_END) != 0)
        {
            distance = std::min(distance + zoom, distanceMax);
        }
    }
    if ((bits & (CAMERA_LOOK_POSITIVE | CAMERA_LOOK_NEGATIVE)) != 0)
    {
        yaw += (bits & CAMERA_LOOK_POSITIVE) != 0 ? -yawStep : yawStep;
        // Keeps yaw within half a period of zero: with a period of 6.28, 3.2 becomes -3.08.
        yaw = float(ieeeRemainder(yaw, yawPeriod));
    }
    // The lock stops stepping through the list but not the return to gViewedObject below. Without
    // a configuration nothing is locked.
    const bool locked = gGameConfig != nullptr && gGameConfig->entityViewLock;
    if (pressed(gViewNextEntityBinding) && !locked)
    {
        cycleEntity(current, true);
    }
    if (pressed(gViewLastEntityBinding) && !locked)
    {
        cycleEntity(current, false);
    }
    if (pressed(gViewUserEntityBinding))
    {
        viewObject(gViewedObject);
    }
}

// The object after (or before) current in the mission's list, wrapping at either end.
void COrbitCamera::cycleEntity(CObjectHeader* current, bool forward)
{
    if (gMissionObjects == nullptr)
    {
        return;
    }
    CObjectHeader* head = gMissionObjects->first();
    CObjectHeader* previous = nullptr;
    CObjectHeader* chosen = nullptr;
    bool found = false;
    // The list keeps the cursor that first() and next() move, so nothing called inside this loop
    // may walk the same list.
    for (CObjectHeader* object = head; object != nullptr; object = gMissionObjects->next())
    {
        if (found)
        {
            chosen = object;
            break;
        }
        if (object == current)
        {
            found = true;
            if (!forward)
            {
                chosen = previous;
                break;
            }
        }
        previous = object;
    }
    // Reached with no choice when current is at the end being left, or is not in the list. For A,
    // B, C, going forward from C gives A and going back from A gives C; an unknown current gives A
    // or C likewise. An empty list leaves the view alone.
    if (chosen == nullptr && head != nullptr)
    {
        if (forward)
        {
            chosen = head;
        }
        else
        {
            chosen = head;
            for (CObjectHeader* object = gMissionObjects->first(); object != nullptr;
                 object = gMissionObjects->next())
            {
                chosen = object;
            }
        }
    }
    if (chosen != nullptr)
    {
        viewObject(chosen);
    }
}

void COrbitCamera::viewObject(CObjectHeader* object)
{
    gCameraManager->setTarget(object);
    setFocus(object);
}

bool COrbitCamera::computeView(CTerrain* terrain, float, CCameraParams&, CMatrix43& out)
{
    const float t = stepSeconds();
    const CCameraSubject& subject = gCameraManager->target;
    if (subView == 0)
    {
        // The negated pitch gives row 2 the y component sin(pitch), so a positive pitch looks up
        // here, while in the orbit below it looks down on the target.
        const CMatrix43 x = pitchRows(-pitchRamp.setTarget(pitch).update(t));
        const float y = -yawRamp.setTarget(yaw).update(t);
        CMatrix43 turn;
        turn.setRow(0, {std::cos(y), 0.0f, std::sin(y)});
        turn.setRow(2, {-std::sin(y), 0.0f, std::cos(y)});
        const float s = speedRamp.setTarget(speed).update(t);
        const float h = heightRamp.setTarget(height).update(t);
        matrixMultiply(out, x, turn);
        // The eye advances s units along its view axis per call. Its y is then replaced by ground
        // height plus h, so flight changes only x and z, and looking steeply up or down slows it
        // over the ground.
        CVector3 eye = vectorAdd(focus.row(3), vectorScale(s, out.row(2)));
        eye.y = cameraGroundAt(terrain, eye.x, eye.z) + h;
        focus.setRow(3, eye);
        out.setRow(3, eye);
        return true;
    }
    const float p = pitchRamp.setTarget(pitch).update(t);
    CMatrix43 d = pitchRows(p);
    // Distance counts in target diameters: 20 with a radius of 3 puts the camera 120 units away.
    const float reach = distanceRamp.setTarget(distance).update(t) * 2.0f * subject.radius;
    // The offset must be set before the yaw rotation, so that the rotation swings the camera
    // around the target instead of turning it on the spot. At pitch 0.7 and reach 120 it lies
    // about 77 up and 92 back.
    d.setRow(3, vectorScale(-reach, d.row(2)));
    CMatrix43 e;
    e.setRotationY(yawRamp.setTarget(yaw).update(t));
    // d is both an operand and the result, so matrixMultiply has to allow that.
    matrixMultiply(d, d, e);
    CQuaternion q = headingQuaternion(subject.transform);
    // q and -q are the same rotation. Taking the one on the goal's side makes the slerp go the
    // short way round.
    if (q.x * headingGoal.x + q.y * headingGoal.y + q.z * headingGoal.z + q.w * headingGoal.w <
        0.0f)
    {
        q = {-q.x, -q.y, -q.z, -q.w};
    }
    headingGoal = q;
    // Closes a fraction of the remaining gap per call, 0.1 of it at t = 0.025, so the camera
    // trails the target's turns.
    heading.slerp(heading, headingGoal, 4.0f * t);
    CMatrix43 f;
    heading.toMatrix(f);
    f.setRow(3, subject.transform.row(3));
    matrixMultiply(out, d, f);
    return true;
}

CQuaternion headingQuaternion(const CMatrix43& m)
{
    // v holds the flattened forward axis with x and z exchanged. A forward of (0.6, 0, 0.8) gives
    // v = (0.8, 0, 0.6), hence row 0 = (0.8, 0, -0.6) and row 2 = (0.6, 0, 0.8).
    CVector3 v{m.m[2][2], 0.0f, m.m[2][0]};
    const float squared = v.dot(v);
    if (squared < 0.001f)
    {
        v = {m.m[0][0], 0.0f, m.m[0][2]};
    }
    else
    {
        v.scale(1.0f / std::sqrt(squared));
    }
    CMatrix43 frame;
    frame.setRow(0, {v.x, 0.0f, -v.z});
    frame.setRow(1, {0.0f, 1.0f, 0.0f});
    frame.setRow(2, {v.z, 0.0f, v.x});
    CQuaternion q;
    frame.toQuaternion(q);
    return q;
}
