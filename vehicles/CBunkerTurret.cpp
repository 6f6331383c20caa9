/*
 * Turns a two-pivot turret each frame, either toward a target or by the driver's steering and
 * pedal, and decides when the vehicle's resort flag may drop. The chosen branch yields a yaw and a
 * pitch step plus two rates, fractions of full speed that persist between frames. The steps are
 * then cut to the pitch range and to the engine's power before the pivots turn, and the base
 * vehicle step runs last.
 */
#include "core/CGameClock.h"
#include "core/WorldGlobals.h"
#include "objects/CPedestrian.h"
#include "vehicles/CBunker.h"
#include "vehicles/VehicleControls.h"
#include "weapons/CWeapon.h"
#include "weapons/CWeaponSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr float BELOW_ONE = 0.99999988f;           // keeps the arc sine of a unit component defined
constexpr float SLEEP_DISTANCE_SQUARED = 90000.0f; // 300 units from the viewed object
constexpr double REMOTE_AWAKE_TIME = 2.0;          // seconds a record keeps a copy awake

// A turn of up to speed x dt x limit toward the error; the rate the turret then runs at.
float limitedStep(float error, float speed, float dt, float limit, float& rate)
{
    // With speed 2, dt 0.05 and limit 0.5 the cap is 0.05: an error of 0.2 gives a step of 0.05 at
    // rate 0.5, and an error of 0.02 is closed whole at rate 0.2. Speed and dt must be above zero
    // because they divide below.
    const float most = speed * dt * limit;
    if (error > most || error < -most)
    {
        rate = limit;
        return error > 0.0f ? most : -most;
    }
    rate = std::fabs(error) / (speed * dt);
    return error;
}

// The rate moves toward the command by at most inertia x dt / speed a frame.
float followRate(float command, float rate, float inertia, float speed, float dt)
{
    // From rate 0 to command 1 with inertia 1, speed 2 and dt 0.1, the rate moves to 0.05. The
    // test multiplies by speed, so a speed of zero takes the command at once and never divides.
    if (inertia * dt < std::fabs(command - rate) * speed)
    {
        return rate + (command < rate ? -1.0f : 1.0f) * inertia * dt / speed;
    }
    return command;
}

// A jitter factor from 1 down to -0.999 out of the C generator.
float jitter() { return 1.0f - float(std::rand() % 2000) * 0.001f; }
} // namespace

void CBunker::applyPendingMotion(int argument)
{
    CCombatVehicle::applyPendingMotion(argument);
    setResortFlag();
    if (vehiclecontrols::networkGame())
    {
        if ((stateFlags & KILLED) != 0 || driver == nullptr || (driver->stateFlags & KILLED) != 0)
        {
            clearResortFlag();
        }
        return;
    }
    if (gViewedObject != nullptr && gViewedObject != this)
    {
        const CVector3 viewed = gViewedObject->transform.row(3);
        const CVector3 at = position();
        const float dx = viewed.x - at.x;
        const float dz = viewed.z - at.z;
        if (dx * dx + dz * dz > SLEEP_DISTANCE_SQUARED)
        {
            clearResortFlag();
        }
    }
}

void CBunker::clearResortFlag()
{
    if (!isActivated())
    {
        return;
    }
    // A remote copy without any net state drops the flag at once, even while turning; a recent
    // state keeps it, and an old one falls through to the rate test.
    if (remoteWord != 0)
    {
        if (hasNetState == 0)
        {
            CCombatVehicle::clearResortFlag();
            return;
        }
        if (gGameClock.elapsedTime() - lastStateTime < REMOTE_AWAKE_TIME)
        {
            return;
        }
    }
    if (yawRate * yawRate < 0.0001f && pitchRate * pitchRate < 0.0001f)
    {
        CCombatVehicle::clearResortFlag();
    }
}

float CBunker::barrelPitch() const
{
    // The pitch is read back from the pivot's matrix, so the limits in advance work on the real
    // pose. Rounding can push the element past 1, hence the clamp.
    return pivotX != nullptr ? -std::asin(std::clamp(pivotX->transform.m[2][1], -1.0f, 1.0f))
                             : 0.0f;
}

void CBunker::advance(float dt, bool alsoEntityStep)
{
    if (awake == 0)
    {
        return;
    }
    collisionFlag = 0;
    const bool viewed = gViewedObject == this;
    if ((!viewed && CActor::isNonPlayerThinkingSuspended()) || dt < 0.0001f)
    {
        CCombatVehicle::advance(dt, alsoEntityStep);
        return;
    }
    const int slot = weaponSystem ? weaponSystem->selectedWeapon : -1;
    const bool killed = (stateFlags & KILLED) != 0;
    if ((!viewed && CActor::isNonPlayerDrivingHeld()) || killed || (stateFlags & DRIVERLESS) != 0)
    {
        setPedal(0.0f);
        steering = 0.0f;
    }
    const float pitch0 = barrelPitch();
    float yawStep = 0.0f;
    float pitchStep = 0.0f;
    // Cleared each frame, so a shot needs aimAtTarget to raise it again.
    fireNow = 0;
    if (!killed && autoAim != 0 && target != nullptr && weaponSystem &&
        weaponSystem->weapon(slot) != nullptr)
    {
        aimAtTarget(dt, pitch0, yawStep, pitchStep);
    }
    else
    {
        followCommands(dt, yawStep, pitchStep);
    }
    if (pitch0 + pitchStep > pitchMax)
    {
        // The rate shrinks with the step: at pitch 0.48, step 0.05 and maximum 0.5, both fall to
        // 0.4 of their value. Within 0.001 of the limit the rate is simply zero.
        pitchRate = pitchMax - pitch0 > 0.001f ? (pitchMax - pitch0) / pitchStep * pitchRate : 0.0f;
        pitchStep = pitchMax - pitch0;
    }
    else if (pitch0 + pitchStep < pitchMin)
    {
        pitchRate = pitch0 - pitchMin > 0.001f ? (pitchMin - pitch0) / pitchStep * pitchRate : 0.0f;
        pitchStep = pitchMin - pitch0;
    }
    const float demand = std::sqrt((yawRate * yawRate + pitchRate * pitchRate) * 0.5f);
    float power = demand;
    engine.updateFixed(dt, power, damage.componentLevel("ENGINE__"));
    // A power shortfall scales both steps by one ratio, which keeps the direction of the turn; the
    // lower bound avoids dividing by zero.
    if (demand > 0.001f && power < demand)
    {
        yawStep *= power / demand;
        pitchStep *= power / demand;
    }
    CMatrix43 turn;
    if (pivotY != nullptr)
    {
        turn.setEuler(yawStep, 0.0f, 0.0f, CVector3{});
        // The transform is also the destination, so the operand is a copy.
        matrixMultiply(pivotY->transform, turn, CMatrix43(pivotY->transform));
    }
    if (pivotX != nullptr)
    {
        turn.setEuler(0.0f, pitchStep, 0.0f, CVector3{});
        matrixMultiply(pivotX->transform, turn, CMatrix43(pivotX->transform));
    }
    updatePivotMatrix();
    CCombatVehicle::advance(dt, alsoEntityStep);
}

void CBunker::aimAtTarget(float dt, float pitch0, float& yawStep, float& pitchStep)
{
    if ((target->stateFlags & KILLED) != 0)
    {
        return;
    }
    CVector3 aim = target->position();
    const CWeapon* weapon = weaponSystem->weapon(weaponSystem->selectedWeapon);
    if (leadTarget != 0 && weapon->bulletVelocity > 0.0f)
    {
        const CVector3 d = vectorSubtract(aim, position());
        target->predictPosition(aim, d.length() / weapon->bulletVelocity);
    }
    const CMatrix43& frame = target->transform;
    aim = vectorAdd(aim, vectorAdd(vectorAdd(vectorScale(aimOffset.x, frame.row(2)),
                                             vectorScale(aimOffset.y, frame.row(1))),
                                   vectorScale(aimOffset.z, frame.row(0))));
    CVector3 local;
    pivotMatrix.inverseRotateVector(local, vectorSubtract(aim, pivotMatrix.row(3)));
    const float length = local.length();
    if (length <= 0.0f)
    {
        return;
    }
    local.scale(BELOW_ONE / length);
    // The yaw error is relative to the pivot's present facing, while the pitch below is absolute
    // and needs pitch0 taken off. The jitter grows with the turn rate and vanishes at accuracy 1.
    float error = std::atan2(local.x, local.z) + jitter() * 0.3f * yawRate * (1.0f - aimAccuracy);
    yawStep = limitedStep(error, yawSpeed, dt, rateLimit, yawRate);
    const float yawLeft = error - yawStep;
    error = -std::asin(local.y) - pitch0 + jitter() * 0.15f * pitchRate * (1.0f - aimAccuracy);
    pitchStep = limitedStep(error, pitchSpeed, dt, rateLimit, pitchRate);
    const float pitchLeft = error - pitchStep;
    const double now = gGameClock.elapsedTime();
    // A burst starts with the remaining error under 0.5 radians and lasts 2 to 3 seconds, even if
    // the aim then drifts. The pause after it is 1.5 to 2 seconds at eagerness 1 and 6.5 to 12 at
    // 0.
    if (now > nextBurstTime && yawLeft * yawLeft + pitchLeft * pitchLeft < 0.25f)
    {
        const double burst = double(std::rand() % 1000) * 0.001 + 2.0;
        const double pause =
            (double(std::rand() % 1000) * 0.001 + 1.0) * (1.1 - fireEagerness) * 5.0 + 1.0;
        burstEndTime = now + burst;
        nextBurstTime = now + burst + pause;
    }
    if (now < burstEndTime)
    {
        fireNow = 1;
    }
}

void CBunker::followCommands(float dt, float& yawStep, float& pitchStep)
{
    float pitchCommand = getPedal();
    // Old commands expire, so a remote copy coasts to rest under its inertia instead of turning
    // on.
    if (remoteWord != 0 && gGameClock.elapsedTime() - lastStateTime > 2.0)
    {
        steering = 0.0f;
        pitchCommand = 0.0f;
        setPedal(0.0f);
    }
    yawRate = followRate(steering, yawRate, spinInertia, yawSpeed, dt);
    yawStep = yawSpeed * dt * yawRate;
    pitchRate = followRate(pitchCommand, pitchRate, spinInertia, pitchSpeed, dt);
    pitchStep = pitchSpeed * dt * pitchRate;
}
