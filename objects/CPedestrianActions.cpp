/*
 * Runs the pedestrian's action state machine, in which a number from 1 to 31 selects the animation
 * and the rules for moving, falling, dying and changing vehicles. think() looks at the inputs, hit
 * points and timers and requests the next action; setAction() accepts or refuses the request and
 * carries out the entry effects. They share animationEvents, whose end-reached bit gates unforced
 * requests, as well as action, groundState and actionTimer. Action 9 has to come before action 10,
 * because it records the height from which 10 measures the fall.
 */
#include "core/CGameClock.h"
#include "core/CList.h"
#include "core/WorldGlobals.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "meshes/CAnimController.h"
#include "objects/CPedestrian.h"
#include "physics/CCollisionWorld.h"
#include "terrain/CTerrain.h"
#include "vehicles/CChunk.h"

// Indexed by slot, not by action. Slots 2 and 19 to 24 share sequence 15, so only the slot number
// tells them apart.
const int32_t gPedestrianAnimations[ANIMATION_SLOTS] = {
    6, 12, 15, 7,  19, 4,  5,  20, 21, 22, 23, 24, 25, 26, 27, 16,
    1, 3,  2,  15, 15, 15, 15, 15, 15, 14, 13, 8,  9,  10, 11,
};

namespace
{
constexpr int32_t PLAY_ONCE = 0;
constexpr int32_t PLAY_HOLD = PLAY_STOPPED;
constexpr int32_t NO_SLOT = -1;
constexpr float RUN_RATE = 1.25f;
constexpr float LYING_SECONDS = 2.0f;
constexpr float SPIN_OUT_SECONDS = 3.0f;
constexpr float SAFE_FALL = 6.0f;
constexpr float SAFE_LANDING_SPEED_SQUARED = 100.0f;
constexpr float CORPSE_SECONDS = 15.0f;
constexpr float TURN_RATE = 4.0f; // radians per second at full input
constexpr int32_t SPIN_EFFECT = 2;

// The slot and play mode that entering an action starts; NO_SLOT for the actions with rules of
// their own or that keep the playing animation.
struct ActionAnimation
{
    int32_t slot;
    int32_t playFlags;
};
// Indexed by action number, so the order matters; entry 0 is padding, as setAction() refuses 0.
// Action 21, for example, loops slot 4, which is sequence 19 in the table above.
constexpr ActionAnimation ACTION_ANIMATIONS[PEDESTRIAN_ACTIONS + 1] = {
    {NO_SLOT, 0},    {2, PLAY_LOOP},       {0, PLAY_LOOP},  {1, PLAY_ONCE},  {5, PLAY_ONCE},
    {6, PLAY_ONCE},  {3, PLAY_ONCE},       {NO_SLOT, 0},    {NO_SLOT, 0},    {16, PLAY_LOOP},
    {NO_SLOT, 0},    {18, PLAY_ONCE},      {NO_SLOT, 0},    {22, PLAY_HOLD}, {NO_SLOT, 0},
    {NO_SLOT, 0},    {NO_SLOT, 0},         {NO_SLOT, 0},    {NO_SLOT, 0},    {NO_SLOT, 0},
    {NO_SLOT, 0},    {4, PLAY_LOOP},       {20, PLAY_ONCE}, {19, PLAY_ONCE}, {22, PLAY_ONCE},
    {21, PLAY_ONCE}, {15, PLAY_BACKWARDS}, {15, PLAY_ONCE}, {23, PLAY_LOOP}, {24, PLAY_ONCE},
    {NO_SLOT, 0},    {22, PLAY_HOLD},
};
} // namespace

void CPedestrian::playSlot(int32_t slot, int32_t playFlags)
{
    setAnimSequence(animationTable[slot], playFlags, false);
    animationSlot = slot;
}

void CPedestrian::setAction(int32_t newAction, int force)
{
    if (newAction < 1 || newAction > PEDESTRIAN_ACTIONS)
    {
        return;
    }
    if (!(force & 1) && !(animationEvents & PLAY_END_REACHED))
    {
        return;
    }
    // Forced requests clear the bit too, so an end left over from the previous animation cannot
    // let the next unforced request through early.
    animationEvents &= ~PLAY_END_REACHED;
    reversed = 0;
    // Actions 2 and 3 play at RUN_RATE, so leaving either restores the normal rate. Going from 2
    // to 3 resets it here and raises it again below.
    if (action == 2 || action == 3)
    {
        setAnimRate(1.0f, false);
    }
    const ActionAnimation& entry = ACTION_ANIMATIONS[newAction];
    if (entry.slot != NO_SLOT)
    {
        playSlot(entry.slot, entry.playFlags);
    }
    if (newAction == 2 || newAction == 3)
    {
        setAnimRate(RUN_RATE, false);
    }
    // Stored before the switch because case 10 may replace it with 11.
    action = newAction;
    switch (newAction)
    {
    case 9:
        referenceHeight = transform.m[3][1];
        groundState = 1;
        break;
    case 10:
    {
        const float fall = referenceHeight - transform.m[3][1];
        groundState = 0;
        // Both limits must hold to survive: dropping from height 12 to 5 is a fall of 7 and kills
        // at any speed, while a fall of 3 kills once the speed exceeds 10. A nonzero remoteWord
        // skips both tests.
        if ((fall <= SAFE_FALL && velocity.dot(velocity) <= SAFE_LANDING_SPEED_SQUARED) ||
            remoteWord != 0)
        {
            playSlot(17, PLAY_ONCE);
            setKillCredit(nullptr);
        }
        else
        {
            // kill() runs first so that slot 18 and action 11 stand whatever it changes.
            kill();
            playSlot(18, PLAY_ONCE);
            action = 11;
        }
        referenceHeight = transform.m[3][1];
        velocity = CVector3();
        break;
    }
    case 12:
    case 30:
        actionTimer = LYING_SECONDS;
        // Only the slot number is recorded; the sequence is played by the corpse, if leaveBody()
        // creates one.
        animationSlot = 18;
        leaveBody();
        break;
    case 13:
    case 31:
        actionTimer = LYING_SECONDS;
        break;
    case 29:
        actionTimer = SPIN_OUT_SECONDS;
        break;
    case 14:
    case 15:
        exitVehicle(newAction);
        break;
    case 17:
    case 20:
        seatInTarget();
        break;
    default:
        break;
    }
}

// Hides the pedestrian and leaves its "frm-H_LOD1" frame behind as a corpse playing the fall.
void CPedestrian::leaveBody()
{
    // Entering action 12 or 30 while already hidden therefore leaves no second corpse.
    if (isHidden())
    {
        return;
    }
    setHidden(true, false);
    if (gCollisionWorld != nullptr && collisionTree)
    {
        gCollisionWorld->removeMovingVolume(collisionTree.get());
    }
    // The pedestrian is already hidden and out of the collision world, so a missing frame costs
    // only the corpse.
    const MeshFrame* frame = geometry ? geometry->findFrame("frm-H_LOD1", 0, false) : nullptr;
    if (frame == nullptr)
    {
        return;
    }
    CChunk* corpse = new CChunk(CORPSE_SECONDS, 0, frame);
    // The frame's own placement combined with the pedestrian's puts the corpse where the frame
    // stood.
    matrixMultiply(corpse->transform, frame->transform, transform);
    corpse->setAnimSequence(animationTable[18], PLAY_ONCE, false);
    corpse->releaseIntoWorld();
}

// Left wins when both requests are set. A true result tells think() that the action has changed
// and the rest of its case must be skipped.
bool CPedestrian::startRoll()
{
    if (rollLeftRequest)
    {
        setAction(4, 1);
        return true;
    }
    if (rollRightRequest)
    {
        setAction(5, 1);
        return true;
    }
    return false;
}

void CPedestrian::think(float dt)
{
    // Zero hit points does not count as dead. Action 22 is left alone so that its animation can
    // finish before its own case requests 30.
    if (hitPoints < 0)
    {
        if (gCollisionWorld != nullptr && collisionTree)
        {
            gCollisionWorld->removeMovingVolume(collisionTree.get());
        }
        if (action != 22 && action != 30)
        {
            setAction(30, 1);
        }
    }
    // Full input held for 0.1 seconds turns by 0.4 radians.
    const auto steer = [&] { turn(turnInput * dt * TURN_RATE); };
    // Runs, backs off or, wanting neither, asks to stand once the animation ends.
    const auto followForwardInput = [&]
    {
        if (forwardInput > 0.5f)
        {
            setAction(2, 1);
        }
        else if (forwardInput < -0.5f)
        {
            setAction(6, 1);
        }
        else
        {
            setAction(1, 0);
        }
    };
    switch (action)
    {
    case 1:
        if (startRoll())
        {
            break;
        }
        // Turning is tested before forward input, so with both held the pedestrian passes through
        // action 21, which then starts the run.
        if (turnInput > 0.2f || turnInput < -0.2f)
        {
            setAction(21, 1);
        }
        else
        {
            followForwardInput();
        }
        break;
    case 2:
        if (startRoll())
        {
            break;
        }
        steer();
        // Running starts above 0.5 but stops below 0.3, so input hovering around one threshold
        // does not flip the action back and forth.
        if (forwardInput < 0.3f)
        {
            setAction(3, 1);
        }
        break;
    case 3:
        if (startRoll())
        {
            break;
        }
        steer();
        followForwardInput();
        break;
    case 4:
    case 5:
    case 10:
    case 24:
    case 25:
    case 26:
    case 27:
        setAction(1, 0);
        break;
    case 6:
        if (!startRoll())
        {
            setAction(1, 0);
        }
        break;
    case 7:
    case 8:
    {
        const int32_t pose = action == 7 ? 25 : 26;
        // Without this test the pose would restart on every call.
        if (animationSlot != pose)
        {
            playSlot(pose, PLAY_HOLD);
        }
        break;
    }
    case 9:
    {
        const float ground = groundHeightAt(transform.m[3][0], transform.m[3][1], transform.m[3][2],
                                            nullptr, nullptr, true);
        if (transform.m[3][1] < ground)
        {
            // Lifted to the ground first, because action 10 reads this height to measure the fall.
            transform.m[3][1] = ground;
            setAction(10, 1);
        }
        break;
    }
    case 12:
    case 13:
        actionTimer -= dt;
        // The timer may run below zero while groundState is still 1; getting up then waits for the
        // landing to clear it.
        if (actionTimer < 0.0f && groundState == 0)
        {
            setAction(action == 12 ? 25 : 24, 1);
        }
        break;
    case 14:
    case 15:
        exitVehicle(action);
        break;
    case 16:
    case 17:
        seatInTarget();
        break;
    case 18:
        setAction(17, 0);
        break;
    case 19:
    case 29:
        setAction(13, 0);
        break;
    case 21:
        if (startRoll())
        {
            break;
        }
        if (forwardInput > 0.5f)
        {
            setAction(2, 1);
            break;
        }
        steer();
        if (turnInput > -0.2f && turnInput < 0.2f)
        {
            setAction(1, 0);
        }
        break;
    case 22:
        setAction(hitPoints < 0 ? 30 : 12, 0);
        break;
    case 23:
        setAction(hitPoints < 0 ? 31 : 13, 0);
        break;
    case 28:
    {
        // The rate drops by 2 per second, so from 3 it takes one second to reach 1. It then stays
        // at 1 until the animation's end lets action 29 begin.
        float rate = animController ? animController->rate - 2.0f * dt : 1.0f;
        if (rate <= 1.0f)
        {
            setAction(29, 0);
            rate = 1.0f;
        }
        setAnimRate(rate, false);
        if (gEffectManager != nullptr)
        {
            const CVector3 where = transform.row(3);
            const CVector3 spin(0.0f, 0.0f, rate);
            gEffectManager->spawn(SPIN_EFFECT, &where, &spin, nullptr, 0.0f);
        }
        break;
    }
    default:
        break;
    }
}
