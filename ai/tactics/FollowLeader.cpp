#include "ai/tactics/FollowLeader.h"

#include "ai/CVehicleAI.h"
#include "ai/tactics/CombatManoeuvres.h"
#include "ai/tactics/TacticSupport.h"
#include "core/CEntity.h"
#include "objects/CActor.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float CLOSE_DISTANCE = 2.5f; // within this the actor is at its place
constexpr float MOVING = 1.0f;         // a leader this fast or faster is moving
constexpr float HARD_TURN = 0.4f;      // a steering magnitude this large or larger turns hard

// The speed asked for while the leader moves and the actor turns hard: catch up far out or
// behind a slow leader, hold back once past the place, else match the leader by the time the
// two come closest.
void speedWhileTurning(CActor& actor,
                       CEntity& leader,
                       CVehicleAI& ai,
                       const CVector3& g,
                       const CVector3& d,
                       float dist,
                       float v)
{
    if (dist >= 100.0f || v <= 5.0f)
    {
        ai.setSpeed(actor, actor.getRangeFactor());
        return;
    }
    const CVector3 forward = actor.transform.row(2);
    const CVector3 leaderForward = leader.transform.row(2);
    if (forward.dot(leaderForward) > 0.7f && d.dot(forward) < 0.0f)
    {
        // Past the place and facing the same way: aim well ahead along the leader's way.
        const CVector3 aim = vectorAdd(g, vectorScale(4.0f * dist, leaderForward));
        ai.steerToHeading(actor, headingTo(actor.transform.row(3), aim));
        ai.setSpeed(actor, 0.75f * v);
        return;
    }
    CVector3 actorVelocity;
    CVector3 leaderVelocity;
    actor.getVelocity(actorVelocity);
    leader.getVelocity(leaderVelocity);
    const float t = closestApproachTime(actor.transform.row(3), actorVelocity, g, leaderVelocity);
    ai.setSpeed(actor, t > 0.0f ? v - 5.0f : actor.getRangeFactor());
}

void speedWhileSteady(CActor& actor, CVehicleAI& ai, float dist, float v)
{
    if (dist > 150.0f)
    {
        ai.setSpeed(actor, 1000.0f);
    }
    else if (dist > 50.0f)
    {
        ai.setSpeed(actor, v + std::max(0.0f, 0.7f * (dist - 2.0f)));
    }
    else
    {
        ai.setSpeed(actor, v + 0.4f * std::max(0.0f, dist - 1.0f));
    }
}

// Behind a leader that stands (almost) still: close in slowly, back off once nearly there.
void speedBehindStill(CActor& actor, CVehicleAI& ai, float dist, float s)
{
    if (s >= HARD_TURN)
    {
        ai.setSpeed(actor, actor.getRangeFactor());
    }
    else if (dist >= 4.0f)
    {
        ai.setSpeed(actor, std::max(0.0f, 0.3f * (dist - 1.0f)));
    }
    else
    {
        ai.fullReverseThrottle(actor);
    }
}
} // namespace

CVector3 formationPoint(const CEntity& leader, const AIFollowSpec& spec)
{
    const CVector3 side = vectorScale(spec.sideOffset, leader.transform.row(0));
    const CVector3 back = vectorScale(spec.backOffset, leader.transform.row(2));
    return vectorAdd(leader.transform.row(3), vectorAdd(side, back));
}

void enterFollowLeader(CActor& actor, CEntity*)
{
    if (CVehicleAI* ai = vehicleAIOf(actor))
    {
        ai->tacticFlags = 0;
        driveForward(actor);
    }
}

void runFollowLeader(CActor& actor, CEntity* leader)
{
    CVehicleAI* ai = vehicleAIOf(actor);
    if (ai == nullptr || leader == nullptr)
    {
        return;
    }
    const CVector3 g = formationPoint(*leader, ai->followSpec);
    const CVector3 d = vectorSubtract(g, actor.transform.row(3));
    const float dist = d.length();
    ai->followSpec.close = dist < CLOSE_DISTANCE ? 1 : 0;
    ai->steerToHeading(actor, dist >= 0.000001f ? std::atan2(d.x, d.z) : headingOf(actor));
    const float v = leader->getSpeed();
    const float s = std::fabs(ai->steering());
    if (v >= MOVING && s >= HARD_TURN)
    {
        speedWhileTurning(actor, *leader, *ai, g, d, dist, v);
    }
    else if (v >= MOVING)
    {
        speedWhileSteady(actor, *ai, dist, v);
    }
    else
    {
        speedBehindStill(actor, *ai, dist, s);
    }
}
