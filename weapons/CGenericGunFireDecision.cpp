/*
 * Decides whether a gun should fire at a target at this moment. trackTarget turns a null target
 * away and hands the rest to one of four tests by weaponType: the driver's lock, the mortar's
 * landing point, the chaser on the track, or the lead time for the other types. The lead-time and
 * drop tests roll random numbers, so the same situation can give different answers on successive
 * calls. trackTimer carries a burst from one call to the next.
 */
#include "core/CEntity.h"
#include "core/CRandom.h"
#include "core/WorldGlobals.h"
#include "display/CPlayerFeedback.h"
#include "objects/CActor.h"
#include "objects/CScoreBoard.h"
#include "objects/CTargetTracker.h"
#include "terrain/CTerrain.h"
#include "terrain/SegmentHit.h"
#include "weapons/CGenericGun.h"
#include "weapons/CProjectile.h"

#include <cmath>

namespace
{
constexpr float MAX_LEAD_TIME = 4.0f;  // seconds: a target no shot reaches sooner is let go
constexpr float BURST_TIME = 1.3f;     // a machine gun's burst once its test passed
constexpr float MORTAR_GRAVITY = 9.8f; // the landing estimate's, not the shell's own
constexpr float LANDING_RADIUS_SQ = 64.0f;
constexpr float DROP_RANGE_SQ = 6400.0f; // 80 units
constexpr float BEHIND_DISTANCE = 20.0f;

CVector3 velocityOf(CObjectHeader* object)
{
    CVector3 v;
    if (CEntity* entity = asEntity(object))
    {
        entity->getVelocity(v);
    }
    return v;
}

float speedOf(CObjectHeader* object)
{
    CEntity* entity = asEntity(object);
    return entity != nullptr ? entity->getSpeed() : 0.0f;
}

float lengthSquared(const CVector3& v) { return v.dot(v); }
} // namespace

// The root of the parent chain, so that the velocity, the driver's tracker and the object left out
// of the sight test all belong to the same vehicle.
CHierarchyNode* CGenericGun::shooter() { return parent != nullptr ? parent->getRoot() : this; }

CMatrix43 CGenericGun::muzzleTransform() const
{
    return muzzleNode != nullptr ? muzzleNode->getWorldTransform(nullptr)
                                 : getWorldTransform(nullptr);
}

bool CGenericGun::trackTarget(CObjectHeader* target,
                              float eagerness,
                              float accuracy,
                              bool checkSight)
{
    if (target == nullptr)
    {
        return false;
    }
    switch (weaponType)
    {
    case 5:
    case 6:
        return lockTest();
    case 11:
        return landingTest(target);
    case 12:
        return dropTest(target, false);
    case 14:
        return dropTest(target, true);
    default:
        return leadTimeTest(target, eagerness, accuracy, checkSight);
    }
}

// A missile launcher fires once its driver's tracker has completed a lock; a lock building on
// the player's pedestrian tells the player a missile is locking on (IR on channel 1, radar on 0).
bool CGenericGun::lockTest()
{
    auto* vehicle = dynamic_cast<CActor*>(shooter());
    CTargetTracker* tracker = vehicle != nullptr ? vehicle->getPedRecord() : nullptr;
    if (tracker == nullptr)
    {
        return false;
    }
    const float lock = tracker->lockProgress;
    if (lock > 0.0f && gUserEntity != nullptr && tracker->getTarget() == gUserEntity &&
        gPlayerFeedback != nullptr)
    {
        gPlayerFeedback->raiseChannel(weaponType == 5 ? 1 : 0, 1);
    }
    // Compared exactly: a lock at 0.99 can warn the player but does not fire. The target given to
    // trackTarget plays no part here; the tracker's own lock decides.
    return lock == 1.0f;
}

bool CGenericGun::leadTimeTest(CObjectHeader* target,
                               float eagerness,
                               float accuracy,
                               bool checkSight)
{
    if (trackTimer > 0.0f)
    {
        return true; // a burst in progress goes on untested
    }
    // The sum of three rolls runs from 0 to 2997 and bunches near 1500. Eagerness 1 needs 800 or
    // less and passes seldom; from 5.4 up the limit is 3000 and the gate stays open.
    const int gate = crtRand() % 1000 + crtRand() % 1000 + crtRand() % 1000;
    if (static_cast<float>(gate) > eagerness * 500.0f + 300.0f)
    {
        return false;
    }
    const CMatrix43 muzzle = muzzleTransform();
    const CVector3 m = muzzle.row(3);
    const CVector3 t = target->transform.row(3);
    const CVector3 vt = velocityOf(target);
    const CVector3 vp =
        vectorAdd(velocityOf(shooter()), vectorScale(bulletVelocity, muzzle.row(2)));
    float time = relativeProjection(m, vp, t, vt);
    // The aiming error is a shift in time: up to 0.275 seconds either way at accuracy 0, none at
    // accuracy 1.
    time += static_cast<float>(crtRand() % 1000 - 500) * ((1.0f - accuracy) * 1.1f) * 0.0005f;
    if (time < 0.0f)
    {
        time = 0.0f;
    }
    if (time >= MAX_LEAD_TIME)
    {
        return false;
    }
    // The gap between shot and target at that time, both moving in straight lines. A time set to 0
    // compares their present places.
    const CVector3 miss =
        vectorSubtract(vectorAdd(m, vectorScale(time, vp)), vectorAdd(t, vectorScale(time, vt)));
    // The level distance alone picks the tolerance. Unless the mount kind is 2, a target 20 units
    // off gives 400, so the shot must pass within 6 units.
    const float dx = m.x - t.x;
    const float dz = m.z - t.z;
    const float h2 = dx * dx + dz * dz;
    float tolerance;
    if (mountKind == 2)
    {
        tolerance = h2 < 10000.0f ? 100.0f : 3.0f;
    }
    else
    {
        tolerance = h2 < 144.0f ? 3.0f : (h2 < 625.0f ? 6.0f : 10.0f);
    }
    if (miss.length() >= tolerance)
    {
        return false;
    }
    if (checkSight && gTerrain != nullptr)
    {
        // Both ends are raised one unit above the muzzle and the target's origin. Meeting the
        // target itself does not count as blocked.
        SegmentHit hit;
        hit.ignoreObject = shooter();
        if (gTerrain->intersectSegment(vectorAdd(m, {0.0f, 1.0f, 0.0f}),
                                       vectorAdd(t, {0.0f, 1.0f, 0.0f}), &hit, SEGMENT_FULL) &&
            hit.object != target)
        {
            return false;
        }
    }
    if (weaponType == 1 || weaponType == 2)
    {
        trackTimer = BURST_TIME;
    }
    return true;
}

bool CGenericGun::landingTest(CObjectHeader* target)
{
    const CMatrix43 muzzle = muzzleTransform();
    const CVector3 m = muzzle.row(3);
    const CVector3 u =
        vectorAdd(vectorScale(bulletVelocity * 0.25f, muzzle.row(2)), velocityOf(shooter()));
    // The time to rise and fall back to muzzle height: an upward speed of 19.6 gives 4 seconds.
    // The ground is not looked up, so a target higher or lower than the muzzle uses up part of the
    // 8 units allowed.
    const float flight = 2.0f * u.y / MORTAR_GRAVITY;
    const CVector3 landing = vectorAdd(m, {flight * u.x, 0.0f, flight * u.z});
    const CVector3 aim =
        vectorAdd(target->transform.row(3), vectorScale(flight, velocityOf(target)));
    return lengthSquared(vectorSubtract(aim, landing)) < LANDING_RADIUS_SQ;
}

// Whether a chaser is about to drive over the vehicle's track: the mine dropper's test, and with
// smoke set the smoke sprayer's (no reversing test, a lower speed and a fixed lateral limit).
bool CGenericGun::dropTest(CObjectHeader* target, bool smoke)
{
    if (smoke && trackTimer > 0.0f)
    {
        return true;
    }
    CHierarchyNode* vehicle = shooter();
    if (speedOf(vehicle) < (smoke ? 3.0f : 8.0f) || speedOf(target) < 4.0f)
    {
        return false;
    }
    // With a roll of 16500 and a full load of 100, a mine dropper needs 20 rounds left and the
    // smoke sprayer 50.
    const float q = static_cast<float>(random15());
    if (static_cast<float>(ammo) <
        q * (smoke ? 1.0f : 0.4f) * static_cast<float>(maxAmmo) / 33000.0f)
    {
        return false; // the fewer are left, the rarer a drop
    }
    const CVector3 v = vehicle->transform.row(3);
    const CVector3 g = vehicle->transform.row(2);
    if (!smoke && velocityOf(vehicle).dot(g) < 0.0f)
    {
        return false; // reversing
    }
    const CVector3 t = target->transform.row(3);
    const CVector3 behind = vectorSubtract(v, vectorScale(BEHIND_DISTANCE, g));
    if (lengthSquared(vectorSubtract(t, behind)) > DROP_RANGE_SQ)
    {
        return false;
    }
    const CVector3 d = vectorSubtract(v, t);
    const float d2 = lengthSquared(d);
    if (d2 > DROP_RANGE_SQ)
    {
        return false;
    }
    if (d2 > static_cast<float>(random15()) * DROP_RANGE_SQ / 33000.0f)
    {
        return false; // the farther, the rarer
    }
    const CVector3 ft = target->transform.row(2);
    // The limit is 6 units when both head along the same line and grows to 14 for a mine dropper
    // crossed at right angles.
    const float k = smoke ? 6.0f : 6.0f + 8.0f * (1.0f - std::fabs(ft.dot(g)));
    const float f = ft.dot({d.x, 0.0f, d.z});
    if (f < 0.0f)
    {
        return false; // facing away
    }
    // What remains is the squared sideways distance of the vehicle from the target's line of
    // travel: 30 units ahead and 5 aside give 925 - 900 = 25, within 36.
    return k * k - (d2 - f * f) >= 0.0f;
}
