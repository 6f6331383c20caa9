#include "ai/tactics/CombatTactics.h"

#include "ai/AIObjectTests.h"
#include "ai/CVehicleAI.h"
#include "core/CRandom.h"
#include "core/NumericHelpers.h"
#include "objects/CActor.h"
#include "vehicles/CCombatVehicle.h"

#include <cmath>

namespace
{
constexpr float PI = 3.14159265f;
constexpr float TWO_PI = 6.2831855f;
constexpr float FACING = 0.62831855f;  // a fifth of pi: the pedestrian faces its target
constexpr float ALIGNED = 0.31415927f; // a tenth of pi: aligned well enough to shoot
constexpr float SIDESTEP_LEFT = 1.3707963f;
constexpr float SIDESTEP_RIGHT = 1.7707964f;
constexpr float FAR_SQUARED = 5000.0f; // beyond about 70.7 units the pedestrian closes in first
constexpr float CIRCLE_SPEED = 10.0f;
constexpr float CIRCLE_TURN = 1.0f; // radians ahead of the heading

bool isVehicle(const CObjectHeader* object)
{
    return object != nullptr && object->isKindOf(CCombatVehicle::TAG);
}

// What every timed enter hook does: the deadline, the target, cleared flags, a car forward.
CVehicleAI* startTimed(CActor& actor, CEntity* target, float seconds)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr)
    {
        return nullptr;
    }
    ai->tacticMemory.timeUpAt = aiGameSeconds() + seconds;
    ai->setTarget(target);
    ai->tacticFlags = 0;
    setDriveDirection(actor, 1.0f);
    return ai;
}

float drawSeconds(int modulus) { return static_cast<float>(crtRand() % modulus); }

// The heading from the actor to the target, 0 when the target stands on the actor's spot.
float headingToward(const CActor& actor, const CEntity& target)
{
    const CVector3 d = vectorSubtract(target.transform.row(3), actor.transform.row(3));
    return d.x == 0.0f && d.z == 0.0f ? 0.0f : std::atan2(d.x, d.z);
}
// A pedestrian's attack starts each frame with the trigger released; the controller when there is
// a target to go on with, else null.
CVehicleAI* holdFire(CActor& actor, const CEntity* target)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai != nullptr)
    {
        ai->setControl(AI_FIRE_SLOT, 0.0f);
    }
    return target != nullptr ? ai : nullptr;
}
} // namespace

bool isPedestrian(CActor& actor, CEntity*) { return isPedestrianObject(actor); }

bool isNotPedestrian(CActor& actor, CEntity* target) { return !isPedestrian(actor, target); }

bool targetIsVehicle(CActor&, CEntity* target) { return isVehicle(target); }

bool always(CActor&, CEntity*) { return true; }

bool alwaysHolds(CActor& actor, CEntity* target) { return always(actor, target); }

bool tacticTimeUp(CActor& actor, CEntity*)
{
    const CVehicleAI* ai = vehicleAIOf(actor);
    return ai != nullptr && aiGameSeconds() > ai->tacticMemory.timeUpAt;
}

void enterRam(CActor& actor, CEntity* target) { startTimed(actor, target, 7.0f); }

void enterBrave(CActor& actor, CEntity* target)
{
    startTimed(actor, target, 8.0f + drawSeconds(16));
}

void enterTimedAttack(CActor& actor, CEntity* target)
{
    startTimed(actor, target, 12.0f + drawSeconds(12));
}

void enterMinMax(CActor& actor, CEntity* target)
{
    if (CVehicleAI* ai = startTimed(actor, target, 16.0f))
    {
        ai->evading = 0;
    }
}

void enterFlee(CActor& actor, CEntity* target)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr)
    {
        return;
    }
    const int32_t level = ai->personality.level;
    CEntity* kept = crtRand() % 4 < level ? target : nullptr; // drawn before the duration
    // A level below 0 would make the modulus 0 or negative: such an actor flees the shortest.
    const int modulus = level >= 0 ? (level + 1) * 3 : 1;
    startTimed(actor, kept, 8.0f + drawSeconds(modulus));
}

void enterCircle(CActor& actor, CEntity*) { startTimed(actor, nullptr, 30.0f + drawSeconds(5)); }

void runCircle(CActor& actor, CEntity*)
{
    if (CVehicleAI* ai = vehicleAIOf(actor))
    {
        ai->setSpeed(actor, CIRCLE_SPEED);
        ai->steerToHeading(actor, headingOf(actor) + CIRCLE_TURN);
    }
}

void runPedAttack(CActor& actor, CEntity* target)
{
    CVehicleAI* ai = holdFire(actor, target);
    if (ai == nullptr)
    {
        return;
    }
    const float h0 = headingOf(actor);
    const float h = headingToward(actor, *target);
    const CVector3 d = vectorSubtract(target->transform.row(3), actor.transform.row(3));
    if (d.x * d.x + d.z * d.z > FAR_SQUARED)
    {
        ai->steerToHeading(actor, h);
        ai->fullReverseThrottle(actor);
    }
    const float delta = angleDelta(h0, h);
    if (std::fabs(delta) < FACING)
    {
        ai->steerToHeading(actor, h);
        ai->fullReverseThrottle(actor);
        ai->setControl(AI_LOOK_SLOT, 0.0f);
        if (std::fabs(delta) < ALIGNED)
        {
            ai->setControl(AI_FIRE_SLOT, 1.0f);
        }
        return;
    }
    // Not facing it: step aside on a heading well off the target's, looking toward it.
    float aside = 0.0f;
    float look = 0.0f;
    if (delta <= 0.0f)
    {
        aside = h + SIDESTEP_LEFT;
        aside = aside > PI ? aside - TWO_PI : aside;
        look = -1.0f;
    }
    else
    {
        aside = h - SIDESTEP_RIGHT;
        aside = aside < -PI ? aside + TWO_PI : aside;
        look = 1.0f;
    }
    ai->steerToHeading(actor, aside);
    ai->easeThrottleUp(actor);
    ai->setControl(AI_LOOK_SLOT, look);
    if (std::fabs(angleDelta(h0, aside)) < ALIGNED)
    {
        ai->setControl(AI_FIRE_SLOT, 1.0f);
    }
}

void runPedRam(CActor& actor, CEntity* target)
{
    CVehicleAI* ai = holdFire(actor, target);
    if (ai == nullptr)
    {
        return;
    }
    const float h = headingToward(actor, *target);
    if (std::fabs(angleDelta(headingOf(actor), h)) < FACING)
    {
        ai->steerToHeading(actor, h);
        ai->easeThrottleUp(actor);
    }
}

void runHold(CActor& actor, CEntity*)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr)
    {
        return;
    }
    if (isVehicle(&actor))
    {
        ai->fullReverseThrottle(actor);
    }
    else
    {
        ai->setSpeed(actor, 0.0f);
    }
    ai->steerStraight(actor);
}

void enterHide(CActor& actor, CEntity*)
{
    auto* vehicle = dynamic_cast<CCombatVehicle*>(&actor);
    if (vehicle != nullptr && vehicle->engine.running != 0)
    {
        vehicle->engine.toggleEngine(false);
    }
}

void exitHide(CActor& actor, CEntity*)
{
    if (auto* vehicle = dynamic_cast<CCombatVehicle*>(&actor))
    {
        vehicle->engine.startIfStopped(false);
    }
}
