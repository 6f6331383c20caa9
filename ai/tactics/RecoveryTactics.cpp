#include "ai/tactics/RecoveryTactics.h"

#include "ai/CVehicleAI.h"
#include "objects/CActor.h"
#include "terrain/CTerrain.h"
#include "terrain/SegmentHit.h"
#include "vehicles/CCar.h"

#include <cmath>

namespace
{
constexpr float STUCK_SPEED = 0.8f;    // faster than this is making progress
constexpr float STUCK_THROTTLE = 0.2f; // less throttle than this is not trying to move
constexpr float STUCK_REACH = 5.0f;    // how far ahead a blocking surface is looked for
constexpr float UPRIGHT = 0.8f;        // the up row's height at or above this is upright
constexpr float FOLLOW_REVERSE_TIME = 1.1f;
constexpr float REVERSE_SPEED = 10.0f;

// The segment from..to through the terrain and its objects, skipping the actor itself.
bool blocked(CActor& actor, const CVector3& from, const CVector3& to, CVector3& normal)
{
    SegmentHit hit;
    hit.ignoreObject = &actor;
    hit.t = 1.0f;
    if (gTerrain == nullptr || !gTerrain->intersectSegment(from, to, &hit, SEGMENT_FULL))
    {
        return false;
    }
    normal = hit.normal;
    return true;
}

CCar* carOf(CActor& actor)
{
    return actor.isKindOf(CCar::TAG) ? static_cast<CCar*>(&actor) : nullptr;
}
} // namespace

bool isStuck(CActor& actor, CEntity*)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr || actor.getSpeed() > STUCK_SPEED ||
        std::fabs(ai->throttle()) < STUCK_THROTTLE)
    {
        return false;
    }
    const CVector3 forward = actor.transform.row(2);
    CVector3 from = actor.transform.row(3);
    from.y += 1.0f;
    CVector3 to = vectorAdd(from, vectorScale(STUCK_REACH, forward));
    if (blocked(actor, from, to, ai->escapeNormal))
    {
        return true;
    }
    if (actor.transform.row(1).y >= UPRIGHT)
    {
        return false;
    }
    // Tilted: look level, at the start's height, before deciding the way out is straight back.
    to.y = from.y;
    if (!blocked(actor, from, to, ai->escapeNormal))
    {
        ai->escapeNormal = vectorScale(-1.0f, forward);
    }
    return true;
}

bool handlerTimeUp(CActor& actor, CEntity*)
{
    const CVehicleAI* ai = vehicleAIOf(actor);
    return ai != nullptr && aiGameSeconds() > ai->handlerDeadline;
}

void enterFollowReverse(CActor& actor, CEntity*)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr)
    {
        return;
    }
    if (CCar* car = carOf(actor))
    {
        car->driveDirection = -1.0f;
    }
    // Off the mesh the way ahead decides the side to back toward; on it, the present steering.
    float side = ai->steering();
    if (actor.aiMeshNode == -1)
    {
        side = ai->pathFollower->waypointHeading(actor.transform.row(3), false, 11.0f);
    }
    if (side <= 0.0f)
    {
        ai->steerHardPositive(actor);
    }
    else
    {
        ai->steerHardNegative(actor);
    }
    ai->handlerDeadline = aiGameSeconds() + FOLLOW_REVERSE_TIME;
}

void runReverseSlowly(CActor& actor, CEntity*)
{
    if (CVehicleAI* ai = vehicleAIOf(actor))
    {
        ai->setSpeed(actor, REVERSE_SPEED);
    }
}

void exitFollowReverse(CActor& actor, CEntity*)
{
    if (CCar* car = carOf(actor))
    {
        car->driveDirection = 1.0f;
    }
    if (CVehicleAI* ai = vehicleAIOf(actor))
    {
        ai->pathFollower->waypointReached = 1;
    }
}
