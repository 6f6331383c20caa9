/*
 * Drives a jet of fire from the energy weapon's tank. Each step burns fuel, makes the stream once
 * a muzzle exists, and tells the stream whether it is firing. trackTarget uses the nozzle points
 * of the last two stream updates to predict whether a target will come into reach, so it answers
 * false until the stream exists.
 */
#include "weapons/CFlameThrower.h"

#include "core/CEntity.h"
#include "core/CGameClock.h"
#include "core/CList.h"
#include "core/WorldGlobals.h"
#include "sound/CSoundManager.h"
#include "weapons/CWeaponBuilder.h"

#include <cmath>
#include <strings.h>

namespace
{
using CFlameThrowerBuilder = CWeaponBuilderFor<CFlameThrower>;

CFlameThrowerBuilder gFlameThrowerBuilder("Flame_Thrower");
CFlameThrowerBuilder gTurretedFlameThrowerBuilder("Turreted_Flame_Thrower");

// A root in [0, 1] of a s^2 + b s + c = 0.
bool hasRootWithinOne(float a, float b, float c)
{
    const float discriminant = b * b - 4.0f * a * c;
    // a is zero when nozzle and target move alike; there is then no crossing to find and nothing
    // to divide by.
    if (discriminant < 0.0f || a == 0.0f)
    {
        return false;
    }
    const float root = std::sqrt(discriminant);
    const float s1 = (-b + root) / (2.0f * a);
    const float s2 = (-b - root) / (2.0f * a);
    return (s1 >= 0.0f && s1 <= 1.0f) || (s2 >= 0.0f && s2 <= 1.0f);
}
} // namespace

CFlameThrower::CFlameThrower(const char* tag, int32_t mount)
    : CEnergyWeapon(
          tag, mount, strcasecmp(tag, "Flame_Thrower") == 0 ? "gflthro.wdf" : "gflthrot.wdf")
{
    groupId = 7;
    firingSound = CSoundManager::createSound("wflamthr.wav", this, 11, 4, mount, 8);
}

CFlameThrower::~CFlameThrower()
{
    if (stream)
    {
        stream->die(); // the draw list drops its reference
    }
}

void CFlameThrower::updateFiring(float dt, float timeAgo)
{
    findOwner(muzzleNode, dt);
    const bool firing = drainTank(dt);
    if (!stream && muzzleNode != nullptr)
    {
        stream = CRef<CFlameStream>::adopt(new CFlameStream(muzzleNode));
        // The nozzle has not moved yet: the first step measures from where it is now.
        stream->curveStart = muzzleNode->getWorldTransform(nullptr).row(3);
        if (gDrawList != nullptr)
        {
            // This reference belongs to the draw list; the weapon keeps the adopted one.
            stream->addRef();
            gDrawList->append(stream.get());
        }
        stream->damageRate = static_cast<float>(damage);
    }
    if (stream)
    {
        stream->firing = firing;
        // Has to be saved before the update moves the nozzle point, or the measured velocity would
        // be zero.
        previousNozzle = stream->curveStart;
        stream->update(dt);
    }
    finishStep(dt, timeAgo);
}

bool CFlameThrower::trackTarget(CObjectHeader* target, float, float, bool)
{
    if (!stream)
    {
        return false;
    }
    if (trackTimer > 0.0f)
    {
        return true;
    }
    auto* entity = dynamic_cast<CEntity*>(target);
    const float h = gGameClock.delta;
    if (entity == nullptr || h <= 0.0f)
    {
        return false;
    }
    const CVector3 nozzle = stream->curveStart;
    const CVector3 v = vectorScale(1.0f / h, vectorSubtract(nozzle, previousNozzle));
    CVector3 u;
    entity->getVelocity(u);
    const CVector3 r = vectorSubtract(nozzle, target->transform.row(3));
    const CVector3 w = vectorSubtract(v, u);
    // Solves |r + w s| = 5 for s in seconds. A target 15 units away closing at 20 a second gives a
    // = 400, b = -600, c = 200 and the roots 0.5 and 1, so a burst starts.
    if (hasRootWithinOne(w.dot(w), 2.0f * r.dot(w), r.dot(r) - REACH_SQUARED))
    {
        trackTimer = BURST_SECONDS;
    }
    // The call that starts a burst still answers false; the next ones answer true until findOwner
    // has run the timer down.
    return false;
}
