/*
 * Moves a car through one frame, choosing between a full wheel-and-spring model, a body-only wreck
 * model and a flat simplified model by the car's state and its distance from the camera. The full
 * and wreck models cut the frame into substeps; in each, contact and gravity forces are integrated
 * first, then drag and tyre forces in a second pass, and the result is copied back from the rigid
 * body. State flags, the peak height and the contact flag carry over between frames and decide
 * resting, falls and landing damage. Helpers for placing the car on the ground, AI driving and
 * blasts work on the same body.
 */
#include "ai/CAIMesh.h"
#include "core/CGameClock.h"
#include "core/CGameConfig.h"
#include "core/CRandom.h"
#include "core/NumericHelpers.h"
#include "core/WorldGlobals.h"
#include "display/CCameraView.h"
#include "display/CClipRect.h"
#include "display/CameraGlobals.h"
#include "physics/CDamageManager.h"
#include "physics/CRigidBody.h"
#include "sound/CSoundManager.h"
#include "sound/CSurfaceSoundTable.h"
#include "terrain/CSurfaceQualityTable.h"
#include "terrain/CTerrain.h"
#include "vehicles/CCar.h"
#include "vehicles/CMountedGun.h"
#include "vehicles/CWheel.h"
#include "weapons/CMapWallContact.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float PI = 3.14159265f;
constexpr float RPM_PER_RADIAN_PER_SECOND = 9.549296f;
constexpr float SQRT_TWO = 1.4142137f;
constexpr int LEFT_FRONT = 0;
constexpr int RIGHT_FRONT = 1;
constexpr int LEFT_BACK = 2;
constexpr int RIGHT_BACK = 3;
constexpr float DRIFT_ASSIST_SPEED = 8.1f;
// Suspension knock thresholds of the compression-ratio change by health level 0..3.
constexpr float KNOCK_THRESHOLDS[4] = {0.02f, 0.05f, 0.1f, 0.15f};

CVector3 gravityForce(float mass)
{
    return {gGravityVector[0] * mass, gGravityVector[1] * mass, gGravityVector[2] * mass};
}

// Everything the full model remembers from the start of a substep and learns from its wheels.
struct Impact
{
    bool found = false;
    bool body = false;
    bool bottomed = false;
    float depth = 0.0f;
    CVector3 normal{0.0f, 1.0f, 0.0f};
    CVector3 point;
    const SurfaceQuality* surface = nullptr;
};
} // namespace

// Picks the number of equal substeps for a frame. At rate 80 a dt of 0.02, if under the cap, gives
// int(1.6) + 1 = 2 steps of 0.01. Time beyond FRAME_CAP is dropped, so a very slow frame slows the
// car down instead of adding steps.
Substeps CCar::substepsFor(float dt, bool viewed, bool upsideDown)
{
    const float rate = viewed && !upsideDown ? 80.0f : 40.0f;
    const int limit = int(FRAME_CAP * rate + 0.5f);
    const float capped = std::min(dt, FRAME_CAP);
    const int count = std::min(int(capped * rate) + 1, limit);
    return {count, capped / float(count)};
}

// Two parts add up: speed into the ground above 20, and the car's total speed above 10 when the
// ground normal points against its roof. An impact at 30 gives 10 * 30 * 5 = 1500; landing
// inverted at a total speed of 20 adds 10 * 20 * 5 = 1000.
float CCar::impactDamage(float impactSpeed, float bodySpeed, float roof)
{
    float damageDone = 0.0f;
    if (impactSpeed > 20.0f)
    {
        damageDone = (impactSpeed - 20.0f) * impactSpeed * 5.0f;
    }
    if (bodySpeed > 10.0f && roof < 0.0f)
    {
        damageDone += (bodySpeed - 10.0f) * bodySpeed * 5.0f;
    }
    return damageDone;
}

// Volume runs from 50 for no damage to 100 at 3000 and above; damage of 1500 gives 75.
int32_t CCar::impactVolume(float impactDamage)
{
    return int32_t(std::lround(std::min(100.0f, impactDamage * 50.0f / 3000.0f + 50.0f)));
}

// The body struck the ground: the paint is scratched where, and the body frame's mesh dented
// there along the blow, by the damage up to 3000.
void CCar::scarBody(const CVector3& point, const CVector3& normal, float impactDamage)
{
    CHierarchyNode* body = findNode("BDY", true);
    if (body == nullptr)
    {
        return;
    }
    applyPaintDamage(point, normal, body);
    // Both the point and the blow are turned into the body frame's own axes; the point is first
    // taken relative to the frame's origin, while the normal is a direction and needs no offset.
    const CMatrix43 world = body->getWorldTransform(nullptr);
    CVector3 local;
    world.inverseRotateVector(local, vectorSubtract(point, world.row(3)));
    CVector3 along;
    world.inverseRotateVector(along, normal);
    body->deformMesh(local, along, std::min(impactDamage, 3000.0f));
}

// Full lock is 45 degrees at standstill and shrinks with speed: at 20 the factor is 1 - 0.434 =
// 0.566, about 25 degrees. From about 41.5 on, the floor of 0.1 holds it at 4.5 degrees.
float CCar::steerAngleFor(float steeringValue, float forwardSpeed)
{
    return steeringValue * (PI / 4.0f) * std::max(0.1f, 1.0f - 0.0217f * std::fabs(forwardSpeed));
}

bool CCar::isViewed() const { return gViewedObject == this; }

void CCar::stepPhysics(float dt)
{
    if (gunPair)
    {
        gunPair->update(dt);
    }
    // The rest test reads the rigid body, so the null check has to come first. A resting car skips
    // every model below.
    if (rigidBody == nullptr || updateRestState())
    {
        return;
    }
    // Without a camera view every car counts as near.
    bool near = true;
    if (gCameraView != nullptr && gCameraView->clipRect != nullptr)
    {
        // A far plane of 100 gives a radius of about 161. Distances are compared squared, which
        // spares a square root.
        const float radius = SQRT_TWO * gCameraView->clipRect->far + 20.0f;
        const CVector3 d = vectorSubtract(position(), gCameraView->cameraTransform.row(3));
        near = d.dot(d) <= radius * radius;
    }
    if ((stateFlags & KILLED) == 0 && !isMarked())
    {
        if (near)
        {
            if ((stateFlags & SIMPLIFIED) != 0)
            {
                leaveSimplifiedModel();
            }
            stepFullModel(dt);
        }
        else
        {
            if ((stateFlags & SIMPLIFIED) == 0)
            {
                enterSimplifiedModel();
            }
            stepSimplifiedModel(dt);
        }
    }
    else if (near)
    {
        stepWreck(dt);
    }
}

// Decides whether the car may sleep this frame; true means no physics is run. The caller
// guarantees a rigid body.
bool CCar::updateRestState()
{
    // Any collision wakes the car, whatever its speed.
    if (collisionFlag != 0)
    {
        stateFlags &= ~AT_REST;
        return false;
    }
    const float speed = rigidBody->speed;
    CVector3 w;
    rigidBody->getAngularVelocity(w);
    // This is the squared spin, so the limit of 0.1 below means a spin of about 0.32.
    const float spin = w.dot(w);
    const bool wreck = (stateFlags & KILLED) != 0 || isMarked();
    if ((stateFlags & AT_REST) == 0)
    {
        // A wreck needs ground contact, as recorded by the previous step, so it cannot fall asleep
        // in mid-air. A live car must be off the airborne state and nearly off the throttle.
        const bool settles =
            wreck ? contactThisFrame != 0 : (stateFlags & AIRBORNE) == 0 && throttle < 0.2f;
        if (speed < 0.2f && spin < 0.1f && settles)
        {
            stateFlags |= AT_REST;
            return true;
        }
        return false;
    }
    // Spin is not looked at once the car rests, so whoever adds pure spin has to clear AT_REST as
    // well.
    if (speed > 0.2f || (!wreck && throttle > 0.2f))
    {
        stateFlags &= ~AT_REST;
        return false;
    }
    return true;
}

// The wheel's force is in car axes. The torque is formed from it there, while the force is turned
// into world axes before both go to the rigid body.
void CCar::applyWheelDriveForce(CWheel& wheel)
{
    CVector3 f;
    wheel.driveForce(f);
    if (wheel.airborne != 0)
    {
        return;
    }
    const CVector3 torque = vectorCross(leverArm(wheel), f);
    CVector3 force;
    transform.rotateVector(force, f);
    rigidBody->addForceAndTorque(force, torque);
}

// Turns the probes' depths into spring, damper and friction forces. The probes must have been
// refreshed by probeBodyContacts for this substep, because depth, normal and touching flag come
// from there.
void CCar::applyBodyContacts(BodyProbe* contacts, int count, float dt)
{
    CVector3 v;
    rigidBody->getVelocity(v);
    CVector3 w;
    rigidBody->getAngularVelocity(w);
    const bool destroyed = (stateFlags & KILLED) != 0;
    const CVector3 up = transform.row(1);
    CVector3 total;
    CVector3 totalTorque;
    for (int i = 0; i < count; ++i)
    {
        BodyProbe& probe = contacts[i];
        if (probe.touching == 0)
        {
            continue;
        }
        // The damper works on the change in depth: from 0.10 to 0.15 in 0.0125 gives a rate of 4.
        // A vanishing time step gives no rate instead of a huge one.
        const float rate =
            dt > 0.0001f ? (probe.compression - probe.previousCompression) / dt : 0.0f;
        probe.force = probe.stiffness * probe.compression + probe.damping * rate;
        probe.previousCompression = probe.compression;
        // A probe leaving the ground fast can make the damper outweigh the spring. Such a force
        // would pull the car down, so it is dropped, but the depth has already been stored for the
        // next rate.
        if (probe.force < 0.0f)
        {
            continue;
        }
        const CVector3& n = probe.normal;
        const float into = v.dot(n);
        if (probe.compression > 2.0f && into < 0.0f)
        {
            // Deep in and still going in: the car bounces off with a fifth of its speed.
            v = vectorScale(0.2f, vectorSubtract(v, vectorScale(2.0f * into, n)));
            rigidBody->setVelocity(v);
            continue;
        }
        CVector3 f;
        transform.inverseRotateVector(f, vectorScale(probe.force, n));
        const CVector3 arm = vectorSubtract(probe.point, rigidBodyOrigin);
        const float a = up.dot(n);
        // Sliding friction is for destroyed cars and for live ones whose roof leans towards the
        // ground; an upright live car gets spring and damper forces here alone.
        if (destroyed || a < 0.0f)
        {
            CVector3 turning;
            transform.rotateVector(turning, vectorCross(w, probe.point));
            const CVector3 vp = vectorAdd(v, turning);
            // Removing the part along the normal leaves the sliding velocity at the probe.
            const CVector3 vt = vectorSubtract(vp, vectorScale(vp.dot(n), n));
            const float slide = vt.dot(vt);
            // Slides slower than 0.1 get no friction, which also keeps the division by length
            // below away from zero.
            if (slide > 0.01f)
            {
                const float length = std::sqrt(slide);
                // Friction is four times the probe force from a slide speed of 20 up and fades
                // linearly below: at 5 it is scaled by 0.25 and equals the probe force. The two
                // branches meet at 20, where 0.05 * 20 is 1.
                float g = 4.0f * probe.force;
                if (length < 20.0f)
                {
                    g *= 0.05f * length;
                }
                if (!destroyed)
                {
                    // For a live car friction grows with how far it is tipped over, from nothing
                    // on its side to full on its roof.
                    g *= -a;
                }
                const CVector3 friction = vectorScale(-g / length, vt);
                CVector3 local;
                transform.inverseRotateVector(local, friction);
                rigidBody->addSecondaryForceAndTorque(friction, vectorCross(arm, local));
            }
        }
        total = vectorAdd(total, f);
        totalTorque = vectorAdd(totalTorque, vectorCross(arm, f));
    }
    CVector3 force;
    transform.rotateVector(force, total);
    rigidBody->addForceAndTorque(force, totalTorque);
}

void CCar::applyDragAndTyreForces()
{
    CVector3 velocity;
    rigidBody->getVelocity(velocity);
    // Multiplying speed by the velocity vector makes drag grow with the square of the speed. The
    // grade is clamped because it indexes a four-entry table.
    const float drag = -dragCoefficient[std::clamp(engineGrade, 0, 3)] * rigidBody->speed;
    rigidBody->addSecondaryForceAndTorque(vectorScale(drag, velocity), CVector3{});
    // A killed car gets drag but no tyre forces; its friction comes from the body probes.
    if ((stateFlags & KILLED) != 0)
    {
        return;
    }
    for (int i : {LEFT_FRONT, LEFT_BACK, RIGHT_FRONT, RIGHT_BACK})
    {
        if (wheels[i] != nullptr)
        {
            applyTyreForce(*wheels[i]);
        }
    }
}

void CCar::applyTyreForce(CWheel& wheel)
{
    const float lateralGain = isViewed() ? 12.0f : 1.0f;
    const bool engineRuns = engine.running != 0 && engine.engineState != 0;
    // With the engine off, a tenth of the car's mass is handed to each tyre as extra drag.
    const float extraDrag = engineRuns ? 0.0f : 0.1f * rigidBody->mass;
    CVector3 f;
    wheel.tyreForce(f, brake, lateralGain, extraDrag);
    const CVector3 torque = vectorCross(leverArm(wheel), f);
    CVector3 force;
    transform.rotateVector(force, f);
    rigidBody->addSecondaryForceAndTorque(force, torque);
}

// The arm is measured from the wheel's rest position, so spring travel does not change it.
CVector3 CCar::leverArm(const CWheel& wheel) const
{
    CVector3 arm = vectorSubtract(wheel.restFrame.row(3), rigidBodyOrigin);
    if (isAttachmentActive())
    {
        arm.y = 0.0f; // fastened: forces act at the height of the centre of mass
    }
    return arm;
}

// Keeps a ground contact from adding speed. A car that entered the substep at 10 and leaves it at
// 12 is set to 8, not to 10; speeds up to 2 are left alone so that small settling motions survive.
void CCar::capSpeed(float limit)
{
    const float speed = rigidBody->speed;
    if (speed > 2.0f && speed > limit)
    {
        CVector3 velocity;
        rigidBody->getVelocity(velocity);
        rigidBody->setVelocity(vectorScale(0.8f * limit * rigidBody->inverseSpeed, velocity));
    }
}

// Helps the viewed car turn in a slide: while all four wheels skid, its yaw rate is drawn towards
// PI times the steering.
void CCar::applyDriftAssist(const CVector3& previousSpin, float factor)
{
    const float s = rigidBody->speed;
    if (!isViewed() || !(s > DRIFT_ASSIST_SPEED) ||
        !std::all_of(std::begin(wheels), std::end(wheels),
                     [](const CWheel* w) { return w != nullptr && w->skidding != 0; }))
    {
        return;
    }
    CVector3 w;
    rigidBody->getAngularVelocity(w);
    // The help fades in from 8.1 to 13.4. At 10.75 the blend is 0.5, so a yaw rate of 2 with the
    // steering centred gets a target of 1.
    const float blend = s < 13.4f ? (s - DRIFT_ASSIST_SPEED) / 5.3f : 1.0f;
    const float target = w.y + (PI * steering - w.y) * blend;
    float turned = target;
    // A factor within 0 to 0.95 moves that fraction of the way from the earlier spin: from 1
    // towards 2 with 0.0125 gives 1.0125. Any other factor, or a gap under 0.005, goes straight to
    // the target.
    if (factor >= 0.0f && factor <= 0.95f)
    {
        const float d = target - previousSpin.y;
        turned = std::fabs(d) < 0.005f ? target : previousSpin.y + factor * d;
    }
    // The new rate is taken when it lies nearer the target than the current one, so the assist
    // cannot undo a turn that is already closer.
    if (std::fabs(w.y - target) > std::fabs(turned - target))
    {
        w.y = turned;
        rigidBody->setAngularVelocity(w);
    }
}

void CCar::updateWheelPoses(float dt)
{
    CVector3 velocity;
    rigidBody->getVelocity(velocity);
    const float forward = velocity.dot(transform.row(2));
    const float angle = steerAngleFor(steering, forward);
    for (int i = 0; i < 4; ++i)
    {
        if (wheels[i] != nullptr)
        {
            // The front pair, indices 0 and 1, steers; the back wheels get angle 0.
            wheels[i]->spin(i < LEFT_BACK ? angle : 0.0f, forward, dt);
        }
    }
}

void CCar::updateTraction()
{
    int gripping = 0;
    for (const CWheel* wheel : wheels)
    {
        gripping += wheel != nullptr && wheel->airborne == 0 && wheel->skidding == 0 ? 1 : 0;
    }
    // Traction takes two wheels that are both on the ground and not skidding, and a speed of at
    // least 1.
    const bool traction = gripping >= 2 && rigidBody->speed >= 1.0f;
    stateFlags = traction ? stateFlags | TRACTION : stateFlags & ~TRACTION;
}

// Measures how deep the body's probe points lie below the ground and returns the greatest depth, 0
// when none is below. The optional outputs describe that deepest probe and stay untouched when no
// depth is above 0.
float CCar::probeBodyContacts(CVector3& normal, CVector3* point, const SurfaceQuality** surface)
{
    const bool killed = (stateFlags & KILLED) != 0;
    float deepest = 0.0f;
    // Probes 0 to 3 take part once the car is killed; until then the loop starts at 4.
    for (int i = killed ? 0 : 4; i < PROBE_COUNT; ++i)
    {
        BodyProbe& probe = probes[i];
        const CVector3 p = probe.point.transformPoint(transform);
        const SurfaceQuality* under = nullptr;
        const float h = groundHeightAt(p.x, p.y, p.z, &normal, &under, true);
        if (p.y > h)
        {
            probe.touching = 0;
            continue;
        }
        const float depth = h - p.y;
        if (depth > deepest)
        {
            deepest = depth;
            if (point != nullptr)
            {
                *point = p;
            }
            if (surface != nullptr)
            {
                *surface = under;
            }
        }
        probe.normal = normal;
        // A new contact starts with an empty history, so the damper does not work with a depth
        // left over from an earlier touch.
        if (probe.touching == 0)
        {
            probe.compression = 0.0f;
            probe.previousCompression = 0.0f;
        }
        probe.compression = depth;
        probe.touching = 1;
    }
    return deepest;
}

// Runs the live car with engine, springs and tyres. One landing per call is judged for damage,
// however many substeps touch the ground.
void CCar::stepFullModel(float dt)
{
    suspensionKnock = 0;
    brakeSqueal = 0;
    // A driver that is held or gone is replaced by pedal -1 and centred steering; the substeps
    // still run, so the car goes on obeying the ground and its own momentum.
    if ((!isViewed() && CActor::isNonPlayerDrivingHeld()) || (stateFlags & DRIVERLESS) != 0)
    {
        setPedal(-1.0f);
        steering = 0.0f;
    }
    dt = std::min(dt, FRAME_CAP);
    if (damage.componentLevel("BRAKES__") < 4 && braking != 0 && rigidBody->speed > 0.2f)
    {
        brakeSqueal = 1;
    }
    // This must come before the loop, which uses all four wheels without testing them.
    if (std::any_of(std::begin(wheels), std::end(wheels), [](CWheel* w) { return w == nullptr; }))
    {
        stepWreck(dt); // a car without its four wheels slides on its body
        return;
    }
    const Substeps steps = substepsFor(dt, isViewed(), isUpsideDown());
    const float h = steps.step;
    const int32_t suspensionLevel = damage.componentLevel("SUSPENSI");
    bool impactHandled = false;
    for (int n = 0; n < steps.count; ++n)
    {
        updateWheelPoses(h);
        CVector3 velocity;
        rigidBody->getVelocity(velocity);
        const float forwardSpeed = velocity.dot(transform.row(2));
        // Speed over wheel radius is the turning rate, converted to revolutions per minute: at
        // speed 10 with an inverse radius of 2.5 it is 25 radians per second, about 239 rpm.
        const float wheelRpm =
            std::fabs(forwardSpeed) * RPM_PER_RADIAN_PER_SECOND * wheels[LEFT_BACK]->invRadius;
        // The engine's bit 0x2 means sliding, where the car's own bit 0x2 means traction: the
        // engine is told the car slides when its wheels skid, so a gripping car drives them.
        const uint32_t engineFlags =
            (stateFlags & ~TRACTION) | (skidding != 0 ? CEngineModel::SLIDING : 0u);
        engine.update(h, throttle, wheelRpm, engineFlags, driveDirection < 0.0f, transmissionMode,
                      damage.componentLevel("ENGINE__"));
        // Each back wheel takes the axle's torque; the engine gives it negative in reverse.
        const float drive = engine.torqueOut - engine.brakingOut;

        // Travel, spin, speed and velocity are saved before any force acts, because the knock, the
        // speed cap, the drift assist and the impact damage all compare against the start of the
        // substep.
        const float compressionBefore = wheels[LEFT_FRONT]->suspensionTravel();
        CVector3 spinBefore;
        rigidBody->getAngularVelocity(spinBefore);
        const float speedBefore = rigidBody->speed;
        const CVector3 velocityBefore = velocity;

        Impact impact;
        for (int i = 0; i < 4; ++i)
        {
            const bool back = i >= LEFT_BACK;
            const float depth = wheels[i]->updateSuspension(
                h, back && eBrake != 0, back ? drive : 0.0f, velocity, spinBefore);
            // Among the wheels that bottom out, the deepest one describes the impact.
            if (depth > 0.0f && depth > impact.depth)
            {
                impact.found = true;
                impact.bottomed = true;
                impact.depth = depth;
                impact.normal = wheels[i]->groundNormal;
                wheels[i]->getContactPoint(impact.point);
                impact.surface = wheels[i]->surface;
            }
        }
        // The range check guards the table index, so a suspension level outside 0 to 3 makes no
        // knock.
        if (suspensionLevel >= 0 && suspensionLevel <= 3 &&
            std::fabs(wheels[LEFT_FRONT]->suspensionTravel() - compressionBefore) >
                KNOCK_THRESHOLDS[suspensionLevel])
        {
            suspensionKnock = 1;
        }
        CVector3 bodyNormal;
        CVector3 bodyPoint;
        const SurfaceQuality* bodySurface = nullptr;
        // A body contact replaces the wheels' normal, point and surface, but bottomed stays set,
        // so one impact can both scar the body and harm the suspension.
        if (probeBodyContacts(bodyNormal, &bodyPoint, &bodySurface) > 0.0f)
        {
            impact.found = true;
            impact.body = true;
            impact.normal = bodyNormal;
            impact.point = bodyPoint;
            impact.surface = bodySurface;
        }
        for (int i : {0, 2, 1, 3})
        {
            applyWheelDriveForce(*wheels[i]);
        }
        rigidBody->addForce(gravityForce(rigidBody->mass));
        applyBodyContacts(probes, PROBE_COUNT, h);
        if (isViewed() && mapWallContact && mapWallContact->update(position(), h))
        {
            rigidBody->addForce(mapWallContact->getForce());
        }
        CMatrix43 body;
        rigidBody->integrate(body, h);
        // Drag and tyre forces are worked out after the first integration, so they see the speed
        // it produced, and have their own integration below.
        applyDragAndTyreForces();
        rigidBody->integrateSecondary(body, h);
        if (impact.body)
        {
            capSpeed(speedBefore);
        }
        applyDriftAssist(spinBefore, h);
        syncFromBody();
        const float y = transform.m[3][1];
        const bool wasAirborne = (stateFlags & AIRBORNE) != 0;
        const bool airborne = std::all_of(std::begin(wheels), std::end(wheels),
                                          [](const CWheel* w) { return w->airborne != 0; });
        // In the air the peak can rise but not fall, which makes the drop on landing count from
        // the highest point.
        if (airborne)
        {
            stateFlags |= AIRBORNE;
            peakHeight = std::max(peakHeight, y);
        }
        else
        {
            stateFlags &= ~AIRBORNE;
        }
        updateTraction();
        if (impact.found)
        {
            if (peakHeight - y > LETHAL_FALL)
            {
                // A lethal drop ends the substeps as soon as the car dies. With a non-zero
                // remoteWord or a removal mark the car is not killed here, and the ordinary impact
                // damage is skipped as well.
                if (remoteWord == 0 && !removalMark())
                {
                    die();
                    break;
                }
            }
            else if (!impactHandled)
            {
                // Uses the velocity from before the substep, since the contact forces have already
                // slowed the car. Positive s means it was moving into the surface.
                const float s = -impact.normal.dot(velocityBefore);
                const float roof = impact.normal.dot(transform.row(1));
                lastImpactDamage = impactDamage(s, speedBefore, roof);
                if (lastImpactDamage > 0.0f && gDamageManager != nullptr)
                {
                    gDamageManager->applyDamage(this, nullptr, lastImpactDamage, false, nullptr,
                                                true);
                }
                // Suspension damage is a matter of chance above 3000: at 5000 it is 2000 * 0.015,
                // or 30 in 100.
                if (lastImpactDamage > 3000.0f && impact.bottomed &&
                    random15() % 100 < int(std::lround((lastImpactDamage - 3000.0f) * 0.015f)))
                {
                    damage.damageComponent("SUSPENSI", 1);
                }
                if (lastImpactDamage > 0.0f && impact.body)
                {
                    scarBody(impact.point, impact.normal, lastImpactDamage);
                }
                // Sound starts at a lower speed than damage: an upright landing at 15 does no
                // damage but is heard at volume 50.
                const CSoundDescriptor* landing =
                    s > 8.0f && impact.surface != nullptr && impact.surface->surfaceSound != nullptr
                        ? impact.surface->surfaceSound->findEvent("Impact")
                        : nullptr;
                if (landing != nullptr)
                {
                    CSoundManager::playOneShot(impact.point, landing,
                                               uint16_t(impactVolume(lastImpactDamage)));
                }
                impactHandled = true;
            }
        }
        // On the ground the peak follows the car, except in the substep its wheels touch down:
        // a landing whose springs bottom out only in the next one is still measured from where
        // the fall began.
        if (!airborne && !wasAirborne)
        {
            peakHeight = y;
        }
    }
    // The rest test does not read this for a live car, but a car that dies here is judged by it on
    // the next frame.
    contactThisFrame = impactHandled ? 1 : 0;
}

// Lets the body slide on its probes without engine, wheel drive or springs. It serves dead cars
// and live ones missing a wheel, at the coarser rate of 40.
void CCar::stepWreck(float dt)
{
    suspensionKnock = 0;
    brakeSqueal = 0;
    const Substeps steps = substepsFor(dt, false, true);
    for (int n = 0; n < steps.count; ++n)
    {
        const float speedBefore = rigidBody->speed;
        CVector3 normal;
        // Overwritten in each substep, so after the loop it tells about the last one;
        // updateRestState uses it to let a wreck settle.
        contactThisFrame = probeBodyContacts(normal, nullptr, nullptr) > 0.0f ? 1 : 0;
        rigidBody->addForce(gravityForce(rigidBody->mass));
        applyBodyContacts(probes, PROBE_COUNT, steps.step);
        CMatrix43 body;
        rigidBody->integrate(body, steps.step);
        applyDragAndTyreForces();
        rigidBody->integrateSecondary(body, steps.step);
        if (contactThisFrame != 0)
        {
            capSpeed(speedBefore);
        }
        syncFromBody();
    }
}

// Sets the car upright with a level heading, as the flat model expects, and ends the skid marks
// because the wheels are no longer simulated.
void CCar::enterSimplifiedModel()
{
    CVector3 forward = transform.row(2);
    forward.y = 0.0f;
    transform.setFrame(transform.row(3), forward, CVector3(0.0f, 1.0f, 0.0f));
    // Written as an exact zero because stepSimplifiedModel tests this element against 0; a
    // rounding remainder would make it level the car again.
    transform.m[0][1] = 0.0f;
    stateFlags &= ~(TRACTION | AIRBORNE);
    for (int i : {0, 2, 1, 3})
    {
        if (wheels[i] != nullptr)
        {
            wheels[i]->endSkidMark();
        }
    }
    stateFlags |= SIMPLIFIED;
}

void CCar::leaveSimplifiedModel()
{
    // The flat model does not look at the ground, so the car is set on it anew, moving straight
    // ahead at no more than 30.
    placeOnGround(transform, std::min(rigidBody->speed, 30.0f));
    stateFlags &= ~SIMPLIFIED;
}

// Moves the car without springs, contacts or gravity. Throttle takes precedence over the brake,
// and with neither the car keeps its speed.
void CCar::stepSimplifiedModel(float dt)
{
    if ((!isViewed() && CActor::isNonPlayerDrivingHeld()) || (stateFlags & DRIVERLESS) != 0)
    {
        rigidBody->setVelocity(CVector3{});
        rigidBody->setAngularVelocity(CVector3{});
        return;
    }
    dt = std::min(dt, FRAME_CAP);
    CVector3 p = transform.row(3);
    CVector3 v;
    rigidBody->getVelocity(v);
    const float s = rigidBody->speed;
    const float inverseRadius = wheels[LEFT_BACK] != nullptr ? wheels[LEFT_BACK]->invRadius : 1.0f;
    const float brakeFactor =
        wheels[LEFT_FRONT] != nullptr ? wheels[LEFT_FRONT]->maxBrakeForce : 1.0f;
    CVector3 force;
    if (throttle > 0.0f)
    {
        force =
            vectorScale(2.0f * driveDirection * engine.referenceTorque(throttle) * inverseRadius,
                        transform.row(2));
    }
    else if (brake > 0.0f)
    {
        // Braking divides by the speed, so a car that is practically still returns early and keeps
        // its pose.
        if (s < 0.00001f)
        {
            return;
        }
        force = vectorScale(brake * brakeFactor * -4.0f * (1.0f / s), v);
    }
    if (transform.m[0][1] != 0.0f)
    {
        enterSimplifiedModel();
    }
    const float yawRate = steering * halfInverseWheelbase * 5.0f;
    // The sideways part, yaw rate times speed, bends the path to match the turning heading.
    CVector3 a = vectorAdd(vectorScale(rigidBody->inverseMass, force),
                           vectorScale(yawRate * s, transform.row(0)));
    a.y = 0.0f;
    const CVector3 dv = vectorScale(dt, a);
    // Half of the speed change is included, which is exact for constant acceleration: from 10 with
    // a gain of 2, the car moves at an average of 11.
    p = vectorAdd(p, vectorScale(dt, vectorAdd(v, vectorScale(0.5f, dv))));
    v = vectorAdd(v, dv);
    CMatrix43 turn;
    turn.setRotationY(yawRate * dt);
    CMatrix43 turned;
    matrixMultiply(turned, turn, transform);
    turned.setRow(3, p);
    setBodyTransform(turned, v, CVector3(0.0f, yawRate, 0.0f));
}

// Stands the car on the ground below a frame, with its springs settled, and starts it along its
// heading at the given speed. The pose is set twice: once at rest for the wheels to settle, then
// at the corrected height.
void CCar::placeOnGround(const CMatrix43& frame, float speed)
{
    CVector3 p = frame.row(3);
    CVector3 normal{0.0f, 1.0f, 0.0f};
    // Starting 1 above the ground leaves the wheels room to settle.
    p.y = groundHeightAt(p.x, p.y, p.z, &normal, nullptr, true) + 1.0f;
    CVector3 f = frame.row(2);
    if (normal.y > 0.00001f)
    {
        // Tilts the heading into the ground plane. With normal (0, 0.8, -0.6) and heading (0, 0,
        // 1), y becomes 0.6 / 0.8 = 0.75, and the dot product is 0.6 - 0.6 = 0. The check above
        // avoids dividing by zero on a vertical face.
        f.y = -(normal.x * f.x + normal.z * f.z) / normal.y;
    }
    CMatrix43 placed;
    placed.setFrame(p, f, normal);
    setBodyTransform(placed, CVector3{}, CVector3{});
    for (int pass = 0; pass < 2; ++pass)
    {
        for (CWheel* wheel : wheels)
        {
            if (wheel != nullptr)
            {
                wheel->updateSuspension(0.02f, false, 0.0f, CVector3{}, CVector3{});
            }
        }
    }
    CMatrix43 settled = transform;
    // Settled wheels touch the ground with their tyre bottoms at the springs' rest.
    float lower = 1e30f;
    for (const CWheel* wheel : wheels)
    {
        if (wheel != nullptr)
        {
            CVector3 tyre;
            wheel->getContactPoint(tyre);
            // The smallest gap counts, so no tyre ends below its ground: with gaps of 0.3 and 0.5
            // the car drops by 0.3.
            lower = std::min(lower, tyre.y - wheel->groundHeight);
        }
    }
    // Without wheels no gap was measured, and the car stays at its starting height.
    if (lower < 1e29f)
    {
        settled.m[3][1] -= lower;
    }
    setBodyTransform(settled, vectorScale(speed, settled.row(2)), CVector3{});
    CVector3 body = position();
    if (rigidBody != nullptr)
    {
        rigidBody->getPosition(body);
    }
    if (mapWallContact)
    {
        mapWallContact->setup(getMass(), body);
    }
    aiNodeHint = gAIMesh != nullptr ? gAIMesh->findNodeFromHint(aiNodeHint, body.x, body.z) : -1;
}

// Proportional control with a dead band of 0.4 each way. At speed 9 with a target of 10 it asks
// for 0.5; at 12 it asks for -1, held just inside the limit for slowing down.
float CCar::throttleForSpeed(float target)
{
    const float s = getSpeed();
    if (s + 0.4f < target)
    {
        return std::min((target - s) * 0.5f, 0.9999f * throttleLimit(1.0f));
    }
    if (target + 0.4f < s)
    {
        return std::max(-(s - target) * 0.5f, 0.9999f * throttleLimit(-1.0f));
    }
    return 0.0f;
}

// The distance at which the AI starts to turn: sqrt(6.4 g x wheelbase).
void CCar::resetRangeFactor()
{
    // halfInverseWheelbase is 1 / (2 x wheelbase), so dividing 3.2 g by it gives the 6.4 g x
    // wheelbase. A negative gravity or a wheelbase value not above zero falls back to 1 instead of
    // an invalid root or division.
    const float x = 4.0f * 0.8f * gravity;
    rangeFactor =
        x < 0.0f || halfInverseWheelbase <= 0.0f ? 1.0f : std::sqrt(x / halfInverseWheelbase);
}

// Steering is proportional to the heading error and saturates at 25 degrees; an error of 10
// degrees gives 0.4. With a time step under 0.01 it returns 0.
float CCar::steeringToward(float heading)
{
    const double step = gGameClock.fixedStep != 0.0 ? gGameClock.fixedStep : gGameClock.delta;
    if (step < 0.01)
    {
        return 0.0f;
    }
    const float d = angleDelta(std::atan2(transform.m[2][0], transform.m[2][2]), heading);
    return std::clamp(d * 1.8f / (PI / 4.0f), -1.0f, 1.0f);
}

void CCar::applyBlast(const CVector3& impulse)
{
    if (rigidBody == nullptr)
    {
        return;
    }
    const float k = 2.0f / getMass();
    CVector3 velocity;
    rigidBody->getVelocity(velocity);
    CVector3 dv = vectorScale(k, impulse);
    dv.z *= 2.0f;
    CVector3 spin;
    rigidBody->getAngularVelocity(spin);
    const float length = impulse.length();
    if (length > 0.0f) // a zero push turns nothing
    {
        const CVector3 up = transform.row(1);
        // The turn vanishes both for a push along the car's up axis, where the cross product is
        // zero, and for one square to it, where the dot product is zero; a slanting push turns the
        // car most.
        const CVector3 turn = vectorScale(k * impulse.dot(up) / length, vectorCross(up, impulse));
        CVector3 bodyTurn; // the body keeps its spin in its own axes
        transform.inverseRotateVector(bodyTurn, turn);
        spin = vectorAdd(spin, bodyTurn);
    }
    setBodyTransform(transform, vectorAdd(velocity, dv), spin);
    // A weak blast may leave the speed under the waking limit of 0.2, and the rest test ignores
    // spin, so the flag is cleared here.
    stateFlags &= ~AT_REST;
}
