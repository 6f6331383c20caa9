/*
 * Turns controls into movement, one step per frame. applyControls() chooses the player's or the
 * AI's record and readControls() stores it as requests, which update() acts on before it combines
 * animation and free motion into one velocity. moveOnGround() integrates that velocity, decides
 * whether the pedestrian walks, falls or slides, and leaves the acceleration for the next step.
 * respondToCollision() changes the velocity after a hit and then runs moveOnGround() itself.
 * Throughout, velocity includes animationVelocity, so the part that slides or falls is the
 * difference between them.
 */
#include "ai/CAIMesh.h"
#include "ai/CVehicleAI.h"
#include "core/CGameClock.h"
#include "core/CGameConfig.h"
#include "core/WorldGlobals.h"
#include "display/CCameraView.h"
#include "display/CPlayerFeedback.h"
#include "display/CameraGlobals.h"
#include "input/CControls.h"
#include "meshes/CAnimController.h"
#include "objects/CPedestrian.h"
#include "objects/CTargetTracker.h"
#include "physics/CRigidBody.h"
#include "sound/CSoundManager.h"
#include "terrain/CSurfaceQualityTable.h"
#include "terrain/CTerrain.h"
#include "weapons/CFireTrail.h"
#include "weapons/CMapWallContact.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float FRAME_CAP = 0.2f; // seconds
constexpr float GRAVITY = 9.8f;
constexpr float TERMINAL_FALL = 40.0f;
constexpr float AIRBORNE_HEIGHT = 0.5f;
constexpr float WALKABLE_NORMAL_Y = 0.707f;
constexpr float PLAYABLE_LOW = 32.0f;
constexpr float PLAYABLE_HIGH = 4064.0f;
constexpr float USE_COOLDOWN_DONE = 0.001f;
constexpr float AWAKE_RANGE_SQUARED = 90000.0f;       // 300 units
constexpr const char* BURNING_SCREAM = "pedburn.wav"; // for the viewed pedestrian caught in fire
constexpr uint32_t VEHICLE_TAG = typeTag("VHCL");

// Indices into the slots of CControls. A slot may be null, so they are read through valueOf() and
// pressed(), which treat such a slot as idle.
enum ControlSlot
{
    SLOT_DRIVE = 0,
    SLOT_STEER = 1,
    SLOT_FIRE = 3,
    SLOT_SHOW_MAP = 7,
    SLOT_SHOW_SCORES = 8,
    SLOT_HEADLIGHTS = 13,
    SLOT_HARDPOINT_1 = 18,
    SLOT_USE = 34,
    SLOT_LOOK = 35,
    SLOT_ROLL_LEFT = 37,
    SLOT_ROLL_RIGHT = 38,
};

float valueOf(const CControls& controls, int slot)
{
    return controls.slots[slot] != nullptr ? controls.slots[slot]->getValue() : 0.0f;
}

bool pressed(const CControls& controls, int slot)
{
    return controls.slots[slot] != nullptr && controls.slots[slot]->isPressed();
}

bool networkGame() { return gGameConfig != nullptr && gGameConfig->networkGame; }

// Pushes the mode of the player feedback to mode, or back to 0 when it is there already.
void toggleFeedback(int32_t mode)
{
    if (gPlayerFeedback)
    {
        // With mode 1 showing, a request for 2 goes straight to 2, and a second request for 2 goes
        // to 0.
        gPlayerFeedback->mode = gPlayerFeedback->mode == mode ? 0 : mode;
    }
}

// "Show Map" toggles the map; "Show Scores" the scores, in a networked game only.
void toggleOverlays(const CControls& controls)
{
    if (pressed(controls, SLOT_SHOW_MAP))
    {
        toggleFeedback(1);
    }
    if (pressed(controls, SLOT_SHOW_SCORES) && networkGame())
    {
        toggleFeedback(2);
    }
}

// Makes the rigid body follow the pedestrian, with zero as its third state value. Saving at once
// makes the previous state equal the new one, so no motion is left between the two.
void syncBody(CPedestrian& pedestrian)
{
    if (pedestrian.rigidBody != nullptr)
    {
        pedestrian.rigidBody->setState(pedestrian.transform, pedestrian.velocity, CVector3());
        pedestrian.rigidBody->savePreviousState();
    }
}
} // namespace

// The viewed pedestrian drives from the player's record unless an active AI controller drives it;
// any other pedestrian only from its AI controller, which steps first.
void CPedestrian::applyControls(int32_t, int32_t, int32_t)
{
    CVehicleAI* ai = vehicleAIOf(*this);
    const CControls* record = nullptr;
    if (gViewedObject == this)
    {
        if (ai == nullptr || !ai->aiActive)
        {
            record = gPlayerControls;
        }
        else
        {
            if (networkGame() && gPlayerControls != nullptr)
            {
                // The AI's record replaces the player's below, so the player's overlay keys have
                // to be read here to keep working.
                toggleOverlays(*gPlayerControls);
            }
            record = ai->controls.get();
        }
    }
    else
    {
        if (ai == nullptr)
        {
            return;
        }
        ai->step(*this);
        if (!ai->aiActive)
        {
            return;
        }
        record = ai->controls.get();
    }
    // Tested after the AI has stepped, so a dead pedestrian's AI still runs but its controls are
    // ignored.
    if (record == nullptr || (stateFlags & KILLED))
    {
        return;
    }
    readControls(*record);
}

void CPedestrian::readControls(const CControls& controls)
{
    toggleOverlays(controls);
    if (pressed(controls, SLOT_HEADLIGHTS))
    {
        switchHeadLamp(headLampOn == 0);
    }
    handleTargetKeys(controls);
    forwardInput = valueOf(controls, SLOT_DRIVE);
    turnInput = valueOf(controls, SLOT_STEER);
    lookInput = valueOf(controls, SLOT_LOOK);
    // A press counts only once the countdown has run out; useNearby() starts it again at 0.2
    // seconds.
    useRequest = pressed(controls, SLOT_USE) && countdown <= USE_COOLDOWN_DONE ? 1 : 0;
    fireRequest = pressed(controls, SLOT_FIRE) || pressed(controls, SLOT_HARDPOINT_1) ? 1 : 0;
    rollLeftRequest = pressed(controls, SLOT_ROLL_LEFT) ? 1 : 0;
    rollRightRequest = pressed(controls, SLOT_ROLL_RIGHT) ? 1 : 0;
}

void CPedestrian::update(float dt)
{
    if ((stateFlags & KILLED) && headLamp != nullptr)
    {
        switchHeadLamp(false);
    }
    // The suspension of non-player thinking spares the viewed pedestrian, but a sleeping one is
    // skipped whoever views it.
    if ((gViewedObject != this && isNonPlayerThinkingSuspended()) || !awake)
    {
        return;
    }
    // A long frame is cut short: after a stall of half a second the pedestrian moves as if 0.2
    // seconds had passed.
    dt = std::min(dt, FRAME_CAP);
    const CVector3 start = transform.row(3);
    tracker->update(dt);
    // The flag is copied and cleared together, so a collision reported later in the frame is kept
    // for the next update.
    collided = uint32_t(collisionFlag);
    collisionFlag = 0;
    syncBody(*this);
    if (useRequest && hitPoints >= 0)
    {
        useNearby();
    }
    const int32_t before = action;
    think(dt);
    if (!collided)
    {
        // Last frame's animation velocity is taken out before the new one is added, or it would
        // pile up. With a velocity of 3, an old animation share of 2 and a new one of 2.5, the
        // result is 3 - 2 + 2.5 = 3.5. A change of action drops the free part as well.
        velocity = action == before ? vectorSubtract(velocity, animationVelocity) : CVector3();
        CVector3 root;
        // Root velocities are measured in the model's space, so they are turned to the
        // pedestrian's present heading.
        transform.rotateVector(root, rootVelocities[animationSlot]);
        float rate = animController ? animController->rate : 1.0f;
        rate = reversed ? -rate : rate;
        animationVelocity = vectorScale(rate, root);
        velocity = vectorAdd(velocity, animationVelocity);
    }
    else
    {
        // After a collision the velocity is used as it stands for this one frame, without a fresh
        // animation share.
        collided = 0;
    }
    previousTransform = CMatrix43();
    moveOnGround(dt);
    aiMeshNode = gAIMesh != nullptr
                     ? gAIMesh->findNodeFromHint(aiMeshNode, transform.m[3][0], transform.m[3][2])
                     : -1;
    CActor::update(dt);
    if (hitPoints >= 0 && isPointInFlames(transform.row(3), nullptr))
    {
        die();
        if (gViewedObject == this)
        {
            CSoundManager::playNamed(BURNING_SCREAM, 0, 3);
        }
    }
    if (hitPoints >= 0)
    {
        updateUpperBody(dt);
    }
    // A remote pedestrian that leaves the terrain is put back where this update began and stopped.
    if (remoteWord != 0 && gTerrain != nullptr &&
        gTerrain->isOutside(transform.m[3][0], transform.m[3][2]))
    {
        transform.m[3][0] = start.x;
        transform.m[3][1] = start.y;
        transform.m[3][2] = start.z;
        setVelocity(CVector3());
        setAcceleration(CVector3());
    }
    const float x = transform.m[3][0];
    const float z = transform.m[3][2];
    // Leaving the range 32 to 4064 on either axis is fatal. The test may succeed on many frames,
    // as die() ignores one already dead.
    if (x < PLAYABLE_LOW || x > PLAYABLE_HIGH || z < PLAYABLE_LOW || z > PLAYABLE_HIGH)
    {
        die();
    }
}

// Moves first with the acceleration left by the previous call, then finds the ground at the new
// place and works out the next acceleration. The up axis is written before the other two, which
// are rebuilt from it.
void CPedestrian::moveOnGround(float dt)
{
    const CVector3 start = transform.row(3);
    velocity = vectorAdd(velocity, vectorScale(dt, acceleration));
    velocity.y = std::max(velocity.y, -TERMINAL_FALL);
    for (int i = 0; i < 3; ++i)
    {
        transform.m[3][i] += (&velocity.x)[i] * dt;
    }
    CVector3 n(0.0f, 1.0f, 0.0f);
    const SurfaceQuality* surface = nullptr;
    const float ground =
        groundHeightAt(transform.m[3][0], transform.m[3][1], transform.m[3][2], &n, &surface, true);
    const int32_t previous = groundState;
    const float height = transform.m[3][1];
    if (height - ground > AIRBORNE_HEIGHT)
    {
        groundState = 1;
    }
    // Leaving the ground takes a gap of more than 0.5, but landing takes reaching the ground. At
    // 0.3 above it a walker stays grounded and is pulled down, while a falling pedestrian keeps
    // falling.
    if (!(groundState == 1 && height > ground))
    {
        // A normal of 0.707 or more in y is a slope of up to about 45 degrees and can be walked
        // on. On a steeper one the normal leans downhill, so a dot product of zero or less with
        // the heading means facing uphill (3) and a positive one downhill (4).
        groundState = n.y >= WALKABLE_NORMAL_Y ? 0 : n.dot(transform.row(2)) <= 0.0f ? 3 : 4;
    }
    if (groundState != previous)
    {
        if (previous == 1 && remoteWord == 0)
        {
            // Runs before referenceHeight is overwritten below, so the landing still sees the
            // height where the fall began. It also applies to the dead; on steep ground the living
            // then move on to action 8 or 7.
            setAction(10, 1);
        }
        if (!(stateFlags & KILLED) && action != 28)
        {
            static constexpr int32_t ENTERED[5] = {0, 9, 0, 8, 7};
            const int32_t next = groundState == 0 ? (previous == 1   ? 10
                                                     : previous == 4 ? 1
                                                                     : 6)
                                                  : ENTERED[groundState];
            setAction(next, 1);
        }
    }
    const CVector3 up(0.0f, 1.0f, 0.0f);
    CVector3 upRow = up;
    // States 3 and 4 count as grounded too, so a sliding pedestrian is held to the slope and
    // slowed by friction.
    bool grounded = true;
    if (groundState == 0 || groundState == 1)
    {
        acceleration = CVector3(0.0f, -GRAVITY, 0.0f);
        grounded = groundState == 0;
        // In the air this height stays at the last ground touched and rises only when higher
        // ground passes below.
        if (groundState == 1 && referenceHeight < ground)
        {
            referenceHeight = ground;
        }
    }
    else
    {
        CVector3 contour(-n.z, 0.0f, n.x);
        const float length = contour.length();
        contour = length > 0.0f ? vectorScale(1.0f / length, contour) : CVector3();
        // The cross product points down the slope. For the normal (0.8, 0.6, 0) the direction is
        // (0.6, -0.8, 0) and the strength (1 - 0.6) * 9.8 = 3.92.
        acceleration = vectorScale(std::max(0.0f, (1.0f - n.y) * GRAVITY), vectorCross(n, contour));
        const bool lying =
            action == 12 || action == 13 || action == 29 || action == 30 || action == 31;
        upRow = lying ? n : up;
    }
    for (int i = 0; i < 3; ++i)
    {
        transform.m[1][i] = (&upRow.x)[i];
    }
    if (grounded)
    {
        const float f = (surface != nullptr ? surface->friction : 1.0f) * n.y * GRAVITY;
        // Vertical speed follows the ground: a rise of 0.1 in a step of 0.05 seconds gives 2.
        velocity.y = dt > 0.0f ? (ground - referenceHeight) / dt : 0.0f;
        // Friction acts on the part of the motion that does not come from the animation, so
        // walking is not braked.
        const CVector3 sliding = vectorSubtract(velocity, animationVelocity);
        const float slide = sliding.length();
        if (slide > 0.0f)
        {
            CVector3 friction = vectorScale(-f / slide, sliding);
            for (int i = 0; i < 3; ++i)
            {
                // Each component is limited to the size of the slide, so friction cannot reverse
                // it within a step. A slide of 0.3 against a friction of 9.8 is braked by 0.3.
                const float limit = std::fabs((&sliding.x)[i]);
                (&friction.x)[i] = std::clamp((&friction.x)[i], -limit, limit);
            }
            acceleration = vectorAdd(acceleration, friction);
        }
        referenceHeight = ground;
        transform.m[3][1] = ground;
    }
    else if (transform.m[3][1] < ground)
    {
        transform.m[3][1] = ground;
    }
    CVector3 right = vectorCross(transform.row(1), transform.row(2));
    right = vectorScale(1.0f / std::max(right.length(), 1e-6f), right);
    // Taken from the new right axis, so the heading becomes square to the up axis. The lower bound
    // of 1e-6 keeps the division finite when the axes line up.
    CVector3 forward = vectorCross(right, transform.row(1));
    forward = vectorScale(1.0f / std::max(forward.length(), 1e-6f), forward);
    for (int i = 0; i < 3; ++i)
    {
        transform.m[0][i] = (&right.x)[i];
        transform.m[2][i] = (&forward.x)[i];
    }
    // Only the player's own pedestrian is kept out of the map walls.
    if (gViewedObject == this && wallContact && wallContact->update(transform.row(3), dt))
    {
        transform.m[3][0] = start.x;
        transform.m[3][1] = start.y;
        transform.m[3][2] = start.z;
    }
}

void CPedestrian::turn(float angle)
{
    CMatrix43 yaw;
    yaw.setEuler(angle, 0.0f, 0.0f, CVector3());
    // The product goes to a separate matrix because transform is one of its operands.
    CMatrix43 turned;
    matrixMultiply(turned, yaw, transform);
    transform = turned;
}

void CPedestrian::knockBack(const CVector3& impulse)
{
    // Adds to the present velocity, so several impulses in a row build up.
    velocity = vectorAdd(velocity, impulse);
    setAction(9, 1);
    transform.m[3][1] += 0.2f;
}

// Ignores its argument and runs the collision response with the clock's frame time.
void CPedestrian::weaponFileHook(int) { respondToCollision(gGameClock.delta); }

void CPedestrian::respondToCollision(float dt)
{
    dt = std::min(dt, FRAME_CAP);
    const float length = collisionVector.length();
    // A zero collision vector leaves n at zero, so the terms along it vanish and nothing is pushed
    // aside.
    const CVector3 n = length > 0.0f ? vectorScale(1.0f / length, collisionVector) : CVector3();
    if (collidedWith != nullptr && collidedWith->isKindOf(VEHICLE_TAG))
    {
        CVector3 hit;
        collidedWith->getVelocity(hit);
        const float closing = std::max(0.0f, hit.dot(n));
        // Even a vehicle at rest pushes the pedestrian away at 2. A closing speed of 2 gives 1.3 *
        // 2 + 2 = 4.6, which is above 4 and knocks the pedestrian off its feet.
        const float speed = 1.3f * closing + 2.0f;
        velocity = vectorScale(speed, n);
        if (speed > 4.0f)
        {
            velocity.y += std::sqrt(speed) + 2.0f;
            setAction(9, 1);
            CEntity* driver = collidedWith->getOperator();
            // The driver gets the credit, or the vehicle itself when nobody operates it.
            setKillCredit(driver != nullptr ? driver : collidedWith);
            if (CVehicleAI* ai = vehicleAIOf(*this))
            {
                ai->recordHit(collidedWith, 0);
            }
            if (closing > 10.0f)
            {
                referenceHeight += 2000.0f; // the landing kills
            }
        }
    }
    else if (animationVelocity.dot(animationVelocity) >= 0.01f)
    {
        const float d = velocity.dot(n);
        acceleration.x = acceleration.z = 0.0f;
        if (d * d >= 0.04f)
        {
            // Removes the motion along n and returns a fifth of it: -2 becomes -2 + 2.4 = 0.4,
            // away from the obstacle. Slower contact, under 0.2, is nudged clear in the other
            // branch.
            velocity = vectorSubtract(velocity, vectorScale(1.2f * d, n));
        }
        else
        {
            for (int i = 0; i < 3; ++i)
            {
                transform.m[3][i] += 0.05f * (&n.x)[i];
            }
            velocity = vectorAdd(velocity, vectorScale(0.25f, n));
        }
    }
    else
    {
        acceleration.x = acceleration.z = 0.0f;
        velocity = vectorAdd(animationVelocity, vectorScale(0.18f, n));
    }
    moveOnGround(dt);
    syncBody(*this);
}

void CPedestrian::placeOnGround(const CMatrix43& matrix, float speed)
{
    referenceHeight =
        groundHeightAt(matrix.m[3][0], matrix.m[3][1], matrix.m[3][2], nullptr, nullptr, true);
    CMatrix43 placed = matrix;
    placed.m[3][1] = referenceHeight;
    // The height passed in serves just to find the ground, and the speed is applied along the
    // placed matrix's heading.
    setBodyTransform(placed, vectorScale(speed, placed.row(2)), CVector3());
    if (wallContact)
    {
        CVector3 at = placed.row(3);
        if (rigidBody != nullptr)
        {
            // Read after setBodyTransform(), so the wall contact starts from the position the
            // rigid body holds.
            rigidBody->getPosition(at);
        }
        wallContact->setup(MASS, at);
    }
}

// Awake while near the viewed object or the camera; dead and driving pedestrians may always
// sleep.
void CPedestrian::applyPendingMotion(int argument)
{
    CActor::applyPendingMotion(argument);
    // Assumes the pedestrian is awake; the early returns below keep that, and reaching the end
    // takes it back.
    setResortFlag();
    if (action != 30 && action != ACTION_DRIVING)
    {
        if (gViewedObject == this || networkGame())
        {
            return;
        }
        if (gViewedObject != nullptr)
        {
            const float dx = gViewedObject->transform.m[3][0] - transform.m[3][0];
            const float dz = gViewedObject->transform.m[3][2] - transform.m[3][2];
            // Measured flat, while the camera's distance further down includes height. An offset
            // of 200 on both axes gives 80000 and stays awake.
            if (dx * dx + dz * dz <= AWAKE_RANGE_SQUARED)
            {
                return;
            }
        }
        if (gCameraView != nullptr)
        {
            const CVector3 away =
                vectorSubtract(gCameraView->cameraTransform.row(3), transform.row(3));
            if (away.dot(away) <= AWAKE_RANGE_SQUARED)
            {
                return;
            }
        }
    }
    clearResortFlag();
}
