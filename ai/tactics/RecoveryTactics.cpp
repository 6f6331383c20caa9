/*
 * Notices when an actor is stuck or about to run into something, and gets it out by reversing,
 * steering aside or pushing straight on. The guards do more than answer: isStuck leaves a
 * direction in escapeNormal for enterQuadrantReverse, and the collision guards recast the two
 * probes whose distances the avoid hooks read. Enter hooks set up direction, steering or a
 * deadline, run hooks renew the controls each frame, and the two timed reversals restore forward
 * drive on exit. The timed handlers share one handlerDeadline, so the last one entered decides
 * when handlerTimeUp holds.
 */
#include "ai/tactics/RecoveryTactics.h"

#include "ai/AIObjectTests.h"
#include "ai/CVehicleAI.h"
#include "core/NumericHelpers.h"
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
constexpr float QUADRANT_REVERSE_TIME = 1.2f;
constexpr float JUST_DO_IT_TIME = 1.5f;
constexpr float PROBE_HALF_WIDTH = 1.1f;
constexpr float SIDE_HYSTERESIS = 0.3f;
constexpr float AVOID_SPEED = 6.0f;
constexpr float PI = 3.14159265f;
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
    // Written only on a hit: after a miss the caller's normal keeps its former value, which is why
    // isStuck fills escapeNormal itself when its level look finds nothing.
    normal = hit.normal;
    return true;
}

CCar* carOf(CActor& actor)
{
    return actor.isKindOf(CCar::TAG) ? static_cast<CCar*>(&actor) : nullptr;
}

// The records live in the controller and still hold the previous cast, so both are reset before
// each new one. hitDistance starts at the full length, which reads as nothing within reach.
void resetProbe(SegmentHit& probe, CActor& actor, float length, const CVector3& direction)
{
    probe.ignoreObject = &actor;
    probe.object = nullptr;
    probe.node = nullptr;
    probe.segmentLength = length;
    probe.hitDistance = length;
    probe.unitDirection = direction;
}

// Casts both probes from the front centre P + along F; the reach grows with speed. False with
// the probes off, the records left as they were.
bool probe(CActor& actor, CVehicleAI& ai, float along, float perSpeed, float base)
{
    if (ai.probesEnabled == 0 || gTerrain == nullptr)
    {
        return false;
    }
    const CVector3 right = actor.transform.row(0);
    const CVector3 forward = actor.transform.row(2);
    const CVector3 centre = vectorAdd(actor.transform.row(3), vectorScale(along, forward));
    const CVector3 leftStart = vectorAdd(centre, vectorScale(-PROBE_HALF_WIDTH, right));
    const CVector3 rightStart = vectorAdd(leftStart, vectorScale(2.0f * PROBE_HALF_WIDTH, right));
    // At speed 20 collisionAhead looks 0.35 * 20 + 5 = 12 units ahead and obstacleAhead 0.3 * 20 +
    // 4.5 = 10.5. The length is kept because runAvoidCollision measures the free room against it.
    const float length = perSpeed * actor.getSpeed() + base;
    ai.probeLength = length;
    // Height is dropped so that the probes run level even when the nose points up or down. A nose
    // pointing straight up leaves a zero direction, and the division below is skipped.
    CVector3 direction{forward.x, 0.0f, forward.z};
    const float flat = std::hypot(direction.x, direction.z);
    if (flat > 0.0f)
    {
        direction = vectorScale(0.9999999f / flat, direction);
    }
    resetProbe(ai.rightProbe, actor, length, direction);
    resetProbe(ai.leftProbe, actor, length, direction);
    const CVector3 reach = vectorScale(length, direction);
    ai.rightHit = gTerrain->intersectSegment(rightStart, vectorAdd(rightStart, reach),
                                             &ai.rightProbe, SEGMENT_OBSTACLES);
    ai.leftHit = gTerrain->intersectSegment(leftStart, vectorAdd(leftStart, reach), &ai.leftProbe,
                                            SEGMENT_OBSTACLES);
    return true;
}
} // namespace

// Whenever this returns true, escapeNormal has just been set, so the reverse that follows knows
// which way is out. The throttle's magnitude is tested, so pushing in reverse counts as trying to
// move too.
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
    // The look starts one unit above the actor's position and follows its nose, so on a tilted
    // actor it ends higher or lower than it starts.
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
    setDriveDirection(actor, -1.0f);
    // Off the mesh the way ahead decides the side to back toward; on it, the present steering.
    float side = ai->steering();
    if (actor.aiMeshNode == -1)
    {
        side = ai->pathFollower->waypointHeading(actor.transform.row(3), false, 11.0f);
    }
    // The lock is opposite to the side because a vehicle rolling backward swings its nose against
    // its steering: an actor that had been steering negative gets hard positive, and its nose
    // keeps turning the same way. A side of 0 is treated as negative.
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

// The speed carries no sign; the backing comes from the drive direction of -1 set on entry.
void runReverseSlowly(CActor& actor, CEntity*)
{
    if (CVehicleAI* ai = vehicleAIOf(actor))
    {
        ai->setSpeed(actor, REVERSE_SPEED);
    }
}

void exitFollowReverse(CActor& actor, CEntity*)
{
    setDriveDirection(actor, 1.0f);
    if (CVehicleAI* ai = vehicleAIOf(actor))
    {
        // Makes pathFollowOver true, so the waypoints planned from the place the actor has just
        // backed away from are given up. The next search step clears the flag again.
        ai->pathFollower->waypointReached = 1;
    }
}

bool collisionAhead(CActor& actor, CEntity* target)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr || !probe(actor, *ai, 1.4f, 0.35f, 5.0f))
    {
        return false;
    }
    const CObjectHeader* aim = target;
    bool ahead = false;
    if (ai->rightHit != 0)
    {
        ahead = ai->rightProbe.object != aim;
    }
    if (ai->leftHit != 0)
    {
        ahead = ai->leftProbe.object != aim; // the left probe decides when both hit
    }
    return ahead;
}

bool obstacleAhead(CActor& actor, CEntity*)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    return ai != nullptr && probe(actor, *ai, 1.8f, 0.3f, 4.5f) &&
           (ai->rightHit != 0 || ai->leftHit != 0);
}

// Each call casts the probes again, which renews the distances runAvoidCollision steers by. It
// also holds with the probes off or without a controller.
bool collisionCleared(CActor& actor, CEntity* target) { return !collisionAhead(actor, target); }

bool isReversing(CActor& actor)
{
    if (actor.getSpeed() < 1.0f || carOf(actor) == nullptr || !(actor.getTurnFactor() > 0.0f))
    {
        return false;
    }
    CVector3 velocity;
    actor.getVelocity(velocity);
    // The velocity along the nose must be below -0.05, so a car sliding purely sideways is not
    // reversing.
    return actor.transform.row(2).dot(velocity) + 0.05f < 0.0f;
}

bool notReversing(CActor& actor, CEntity*) { return !isReversing(actor); }

void enterAvoidCollision(CActor& actor, CEntity*)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr)
    {
        return;
    }
    ai->tacticFlags = 0;
    setDriveDirection(actor, 1.0f);
    ai->setSpeed(actor, 0.0f);
    // Reads the distances of the last cast, so a probing guard has to run before this hook. 1
    // means the left probe has the nearer hit; a tie gives -1.
    ai->avoidSide = ai->leftProbe.hitDistance < ai->rightProbe.hitDistance ? 1 : -1;
    // Later turns are measured from this heading and not from the present one, so the goal does
    // not run ahead of the actor as it turns.
    ai->avoidHeading = headingOf(actor);
    ai->avoidStart = aiGameSeconds();
}

void runAvoidCollision(CActor& actor, CEntity*)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr)
    {
        return;
    }
    const float left = ai->leftProbe.hitDistance;
    const float right = ai->rightProbe.hitDistance;
    // The side changes only when the other probe is nearer by more than 0.3, which keeps nearly
    // equal distances from flipping the steering every frame. On side 1 with left at 6.0, a right
    // of 5.8 changes nothing, while 5.6 switches to -1.
    if (ai->avoidSide == 1 && right + SIDE_HYSTERESIS < left)
    {
        ai->avoidSide = -1;
    }
    else if (ai->avoidSide == -1 && left + SIDE_HYSTERESIS < right)
    {
        ai->avoidSide = 1;
    }
    const float room = ai->avoidSide == 1 ? left : right;
    // The nearer the hit, the harder the turn: with probeLength 12, a room of 12 gives 0.2
    // radians, a room of 9 gives 0.2 * 4 = 0.8, and from 7.5 down the cap of 1.1 holds.
    const float turn = std::min(0.2f * (ai->probeLength + 1.0f - room), 1.1f);
    float heading = ai->avoidSide == 1 ? ai->avoidHeading - turn : ai->avoidHeading + turn;
    if (heading > PI)
    {
        heading -= 2.0f * PI;
    }
    else if (heading < -PI)
    {
        heading += 2.0f * PI;
    }
    ai->steerToHeading(actor, heading);
    ai->setSpeed(actor, AVOID_SPEED);
}

void exitAvoidCollision(CActor&, CEntity*) {}

namespace
{
// Whatever is not 1 within the tolerance becomes 1, so a sign of 0 turns into 1 and then
// alternates. Entry and exit of the handler both flip, so one full run brings a sign of 1 or -1
// back to where it was.
void flipJink(CVehicleAI& ai)
{
    ai.jinkSign = std::fabs(ai.jinkSign - 1.0f) < 0.00001f ? -1.0f : 1.0f;
}
} // namespace

void enterJustDoIt(CActor& actor, CEntity*)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr)
    {
        return;
    }
    flipJink(*ai);
    ai->steerStraight(actor);
    ai->handlerDeadline = aiGameSeconds() + JUST_DO_IT_TIME;
}

void runJustDoIt(CActor& actor, CEntity*)
{
    if (CVehicleAI* ai = vehicleAIOf(actor))
    {
        ai->fullThrottle(actor);
    }
}

void exitJustDoIt(CActor& actor, CEntity*)
{
    if (CVehicleAI* ai = vehicleAIOf(actor))
    {
        flipJink(*ai);
    }
}

void enterReverse(CActor& actor, CEntity*)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr)
    {
        return;
    }
    ai->tacticFlags = 0;
    const float limit = actor.steeringLimit();
    // Successive entries alternate the sign; a value of 0 counts as positive and gives -limit
    // first.
    ai->reverseSteer = ai->reverseSteer >= 0.0f ? -limit : limit;
}

void runReverse(CActor& actor, CEntity*)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr)
    {
        return;
    }
    ai->fullReverseThrottle(actor);
    const float limit = actor.steeringLimit();
    // Keeps the sign chosen on entry and takes only the size anew, so the value follows a steering
    // limit that changes on the way.
    ai->reverseSteer = ai->reverseSteer <= 0.0f ? -limit : limit;
}

// Needs the escapeNormal left by isStuck. Only its horizontal heading matters, and the lock is
// opposite in sign to the turn wanted, since the nose swings the other way while backing.
void enterQuadrantReverse(CActor& actor, CEntity*)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr)
    {
        return;
    }
    setDriveDirection(actor, -1.0f);
    const float away = std::atan2(ai->escapeNormal.x, ai->escapeNormal.z);
    if (angleDelta(headingOf(actor), away) > 0.0f)
    {
        ai->steerHardNegative(actor);
    }
    else
    {
        ai->steerHardPositive(actor);
    }
    ai->handlerDeadline = aiGameSeconds() + QUADRANT_REVERSE_TIME;
}

void exitQuadrantReverse(CActor& actor, CEntity*) { setDriveDirection(actor, 1.0f); }
