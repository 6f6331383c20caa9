/*
 * Runs a pedestrian's upper body and weapon: the sideways lean, the fire cycle, the aim matrix,
 * the shot and the target keys. updateUpperBody drives one step: it advances the fire timer, moves
 * the lean state machine, poses either the first-person model or the body's frames, rebuilds the
 * aim matrix and fires last. The lean direction read before the state machine moves sets aimPose,
 * and shotDirection later turns that same value into the bullet's path. handleTargetKeys stands
 * apart and works through the tracker.
 */
#include "core/CList.h"
#include "core/WorldGlobals.h"
#include "display/CCameraManager.h"
#include "display/CameraGlobals.h"
#include "input/CControls.h"
#include "objects/CPedestrian.h"
#include "objects/CTargetTracker.h"
#include "sound/CSoundManager.h"
#include "terrain/CTerrain.h"
#include "weapons/CBullet.h"

#include <cmath>

namespace
{
constexpr float LEAN_SECONDS = 0.5f;
constexpr float LEAN_THRESHOLD = 0.2f;
constexpr float QUARTER_TURN = 1.5707964f;
constexpr int SLOT_ENEMY_TARGET = 14;
constexpr int SLOT_FRIENDLY_TARGET = 15;
constexpr int STOCK_FOUND = 0;
constexpr int STOCK_NONE = 3;
constexpr float BULLET_SPEED = 100.0f;
constexpr float BULLET_FLIGHT = 1.5f; // seconds
constexpr float BULLET_DAMAGE = 10.0f;

// Lean states: 0 upright; 1, 2 going in right, left; 3, 4 full; 5, 6 coming back.
constexpr float LEAN_DIRECTIONS[7] = {0.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f};

bool firstPersonView(const CPedestrian* pedestrian)
{
    return gViewedObject == pedestrian && gCameraManager != nullptr &&
           gCameraManager->currentHidesTarget();
}

void playStock(int index)
{
    if (gSoundManager != nullptr && gSoundManager->interfaceSounds[index] != nullptr)
    {
        CSoundManager::playSound(gSoundManager->interfaceSounds[index], 0);
    }
}
} // namespace

float CPedestrian::leanDirection() const
{
    // The range test covers a state that stepLean has yet to reset, so the table is not read out
    // of bounds.
    return leanState >= 0 && leanState < 7 ? LEAN_DIRECTIONS[leanState] : 0.0f;
}

// One step of the lean state machine; a due shot snaps a moving lean to its end.
void CPedestrian::stepLean(float dt, bool shotDue)
{
    leanTimer += dt;
    const float look = lookInput;
    switch (leanState)
    {
    case 0:
        leanTimer = 0.0f;
        leanProgress = 0.0f;
        // A deflection of exactly 0.2 neither starts a lean nor ends one to that side, as the
        // comparisons are strict throughout.
        if (look > LEAN_THRESHOLD || look < -LEAN_THRESHOLD)
        {
            leanState = look > LEAN_THRESHOLD ? 1 : 2;
            leanTimer = 0.0f;
        }
        break;
    case 1:
    case 2:
    {
        const bool right = leanState == 1;
        leanProgress = leanTimer / LEAN_SECONDS;
        if (leanTimer >= LEAN_SECONDS || shotDue)
        {
            leanState = right ? 3 : 4;
            leanTimer = 0.0f;
            leanProgress = 1.0f;
        }
        else if (right ? look < LEAN_THRESHOLD : look > -LEAN_THRESHOLD)
        {
            leanState = right ? 5 : 6;
            // Converts the progress into the return's own time, so the body does not jump.
            // Reversed at 0.2 s, progress is 0.4 and the timer becomes 0.3 s; the return then
            // computes 1 - 0.3 / 0.5 = 0.4 and carries on from there.
            leanTimer = (1.0f - leanProgress) * LEAN_SECONDS;
        }
        break;
    }
    case 3:
    case 4:
        leanProgress = 1.0f;
        if (leanState == 3 ? look < LEAN_THRESHOLD : look > -LEAN_THRESHOLD)
        {
            leanState = leanState == 3 ? 5 : 6;
            leanTimer = 0.0f;
        }
        break;
    case 5:
    case 6:
    {
        const bool right = leanState == 5;
        leanProgress = 1.0f - leanTimer / LEAN_SECONDS;
        if (leanTimer >= LEAN_SECONDS || shotDue)
        {
            leanState = 0;
            leanProgress = 0.0f;
        }
        else if (right ? look > LEAN_THRESHOLD : look < -LEAN_THRESHOLD)
        {
            leanState = right ? 1 : 2;
            // The inverse conversion: a return broken off at progress 0.4 resumes the lean at 0.2
            // s.
            leanTimer = leanProgress * LEAN_SECONDS;
        }
        break;
    }
    default:
        leanState = 0;
        leanProgress = 0.0f;
        break;
    }
}

// Builds an upright frame at the eye, or at the body's position when there is no eye frame, then
// turns it by the lean. The body's pitch and roll drop out because the rows are rebuilt around the
// world's Y axis.
void CPedestrian::buildAimMatrix()
{
    CMatrix43 aim = transform;
    if (eyeFrame != nullptr)
    {
        const CMatrix43 eye = eyeFrame->getWorldTransform(nullptr);
        for (int i = 0; i < 3; ++i)
        {
            aim.m[3][i] = eye.m[3][i];
        }
    }
    const CVector3 up(0.0f, 1.0f, 0.0f);
    CVector3 right = vectorCross(up, aim.row(2));
    const float length = right.length();
    // The cross product vanishes when the body's forward row is vertical; the world X axis then
    // stands in and avoids a division by zero.
    right = length > 0.0f ? vectorScale(1.0f / length, right) : CVector3(1.0f, 0.0f, 0.0f);
    const CVector3 forward = vectorCross(right, up);
    for (int i = 0; i < 3; ++i)
    {
        aim.m[0][i] = (&right.x)[i];
        aim.m[1][i] = (&up.x)[i];
        aim.m[2][i] = (&forward.x)[i];
    }
    // A lean amount of 1 gives -90 degrees, and the yaw's forward row (-sin, 0, cos) becomes (1,
    // 0, 0), the right axis; -1 gives (-1, 0, 0).
    const float angle = -leanAmount() * QUARTER_TURN;
    CMatrix43 yaw;
    yaw.m[0][0] = std::cos(angle);
    yaw.m[0][2] = std::sin(angle);
    yaw.m[2][0] = -std::sin(angle);
    yaw.m[2][2] = std::cos(angle);
    matrixMultiply(aimMatrix, yaw, aim);
}

void CPedestrian::updateUpperBody(float dt)
{
    fireTime += dt;
    bool shotDue = false;
    // A shot is due at the end of the cycle if one is requested. Otherwise the timer is held at
    // fireEnd, so a request after a pause is met on the next step.
    if (fireTime >= fireEnd)
    {
        if (fireRequest)
        {
            shotDue = true;
        }
        else
        {
            fireTime = fireEnd;
        }
    }
    // The direction and the aim pose are those before the step's change.
    const float direction = leanDirection();
    // 1 is straight ahead, 2 right, 3 left; 0 is not produced, so the first entry of both fire
    // tables is filler.
    aimPose = direction == 0.0f ? 1 : direction > 0.0f ? 2 : 3;
    stepLean(dt, shotDue);
    const float lean = direction * leanProgress;
    // Maps the signed lean onto the sequence's time span: full left is leanStart, upright the
    // midpoint, full right leanEnd. With a span of 0 to 2 s, half a lean to the right (0.5) gives
    // 1.5 s.
    const float t = leanStart + (leanEnd - leanStart) * (lean + 1.0f) * 0.5f;
    // Action 2 takes the fire slots three places further on: a right lean uses slot 9, or 12 in
    // that action.
    const int32_t running = action == 2 ? 3 : 0;
    static constexpr int32_t FIRE_SLOTS[4] = {0, 10, 9, 11};
    // False on the step that fires, because the timer is still at or past fireEnd until the end of
    // the method.
    const bool firing = fireTime < fireEnd;
    if (firstPersonView(this))
    {
        // The first-person model's fire sequences: 3 forward, 1 right, 2 left.
        static constexpr int32_t FIRST_PERSON_FIRE[4] = {0, 3, 1, 2};
        if (firstPersonModel)
        {
            firstPersonModel->setAnimTime(t, true);
            if (firing)
            {
                firstPersonModel->blendAnimSequence(FIRST_PERSON_FIRE[aimPose], fireTime, 1.0f,
                                                    true);
            }
        }
    }
    else
    {
        const int32_t leanSequence = animationTable[action == 2 ? 8 : 7];
        if (leanFrame != nullptr)
        {
            leanFrame->blendAnimSequence(leanSequence, t, 1.0f, true);
        }
        if (spineFrame != nullptr)
        {
            spineFrame->blendAnimSequence(leanSequence, t, 1.0f, true);
        }
        if (firing && fireFrame != nullptr)
        {
            fireFrame->blendAnimSequence(animationTable[FIRE_SLOTS[aimPose] + running], fireTime,
                                         1.0f, true);
        }
    }
    buildAimMatrix();
    if (shotDue)
    {
        fireShot();
        addNetEvents(1, false);
        // Restarting from fireStart drops the overshoot, so even a long step gives one shot at
        // most.
        fireTime = fireStart;
    }
}

CVector3 CPedestrian::shotDirection() const
{
    // Shots follow one of three body axes, not the gradual angle of the lean.
    const CVector3 right = transform.row(0);
    return aimPose == 2 ? right : aimPose == 3 ? vectorScale(-1.0f, right) : transform.row(2);
}

// One bullet from the muzzle along the aim pose's direction, upright about the body's up row.
void CPedestrian::fireShot()
{
    const CVector3 direction = shotDirection();
    const CVector3 up = transform.row(1);
    const CVector3 side = vectorCross(up, direction);
    CMatrix43 launch;
    for (int i = 0; i < 3; ++i)
    {
        launch.m[0][i] = (&side.x)[i];
        launch.m[1][i] = (&up.x)[i];
        launch.m[2][i] = (&direction.x)[i];
        launch.m[3][i] = transform.m[3][i];
    }
    // A first-person view without its own muzzle frame falls through to the body's muzzle; with
    // neither, the bullet starts at the body's position.
    if (firstPersonView(this) && firstPersonMuzzle != nullptr)
    {
        // The muzzle of the model seen through the eyes, carried by the body.
        CMatrix43 muzzle;
        matrixMultiply(muzzle, firstPersonMuzzle->getWorldTransform(firstPersonModel.get()),
                       transform);
        for (int i = 0; i < 3; ++i)
        {
            launch.m[3][i] = muzzle.m[3][i];
        }
    }
    else if (muzzleFrame != nullptr)
    {
        const CMatrix43 muzzle = muzzleFrame->getWorldTransform(nullptr);
        for (int i = 0; i < 3; ++i)
        {
            launch.m[3][i] = muzzle.m[3][i];
        }
    }
    if (gunshotSound != nullptr)
    {
        CSoundManager::stopSound(gunshotSound);
        CSoundManager::playSound(gunshotSound, gViewedObject == this ? 4 : 6);
    }
    const CRef<CBullet> bullet = CRef<CBullet>::adopt(
        new CBullet(launch, muzzleFrame, BULLET_SPEED, BULLET_FLIGHT, BULLET_DAMAGE, true));
    if (gUpdateList != nullptr)
    {
        // The list is handed a plain pointer, so it needs a reference of its own that outlasts the
        // local handle.
        bullet->addRef();
        gUpdateList->append(bullet.get());
    }
    if (gTerrain != nullptr)
    {
        gTerrain->insertObject(bullet.get(), true);
    }
}

void CPedestrian::handleTargetKeys(const CControls& controls)
{
    // Both keys are tested in each call, so one call can change the target twice.
    for (const int slot : {SLOT_ENEMY_TARGET, SLOT_FRIENDLY_TARGET})
    {
        const CControlValue* value = controls.slots[slot];
        if (value != nullptr && value->isPressed())
        {
            playStock(tracker->selectNext(1, slot == SLOT_ENEMY_TARGET, true) ? STOCK_FOUND
                                                                              : STOCK_NONE);
        }
    }
}
