/*
 * Flies a missile one step at a time: update drops a dead or invalid target, turns the nose, pulls
 * up over ground, gains speed, moves, tests for hits and lays the smoke trail. That order matters,
 * since the move follows the axes just turned and the hit test sweeps the path just flown.
 * launchPhase holds back both steering and ground avoidance until the launch is over. Which
 * targets stay valid and what a hit does are left to overrides of hasValidTarget and onHit.
 */
#include "weapons/CGuidedMissile.h"

#include "core/ArchiveStream.h"
#include "core/CEntity.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "objects/CActor.h"
#include "objects/CTargetTracker.h"
#include "terrain/CTerrain.h"
#include "terrain/SegmentHit.h"

#include <cmath>

namespace
{
constexpr float UNIT_LENGTH = 0.9999999f;
constexpr float TURN_PER_SPEED = 0.1f; // radians a second per unit of speed
constexpr float PROBE_AHEAD = 10.0f;
constexpr float PROBE_BELOW = 1.0f;
constexpr float TRAIL_SPACING = 0.5f;
constexpr int32_t EFFECT_MISSILE_SMOKE = 13;
constexpr uint32_t MAGMA_EFFECT_TAG = typeTag("AFXM");

CVector3 scaledToUnit(const CVector3& v)
{
    // A zero vector comes back unchanged, which avoids a division by zero.
    const float length = v.length();
    return length > 0.0f ? vectorScale(UNIT_LENGTH / length, v) : v;
}

// v turned by angle about the unit axis, as the quaternion (axis sin(angle/2), cos(angle/2))
// turns it.
CVector3 rotated(const CVector3& v, const CVector3& axis, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return vectorAdd(vectorAdd(vectorScale(c, v), vectorScale(s, vectorCross(axis, v))),
                     vectorScale((1.0f - c) * axis.dot(v), axis));
}

// Right and up perpendicular to a new forward axis, up as near the old up as can be.
void rebuildAxes(CMatrix43& m, const CVector3& forward, const CVector3& upHint)
{
    // The cross product vanishes when the hint lies along forward. World up is tried next, and for
    // a vertical forward the x axis is taken.
    CVector3 right = vectorCross(upHint, forward);
    if (right.length() < 1e-6f)
    {
        right = vectorCross({0.0f, 1.0f, 0.0f}, forward);
    }
    if (right.length() < 1e-6f)
    {
        right = {1.0f, 0.0f, 0.0f};
    }
    right = scaledToUnit(right);
    m.setRow(0, right);
    m.setRow(1, vectorCross(forward, right));
    m.setRow(2, forward);
}
} // namespace

CGuidedMissile::CGuidedMissile(
    CHierarchyNode* launcher, const char* geometry, float speed, float flight, float hitDamage)
    : CProjectile(launcher, geometry, false), topSpeed(speed), thrust(speed * 0.5f)
{
    flightTime = flight;
    damage = hitDamage;
    acceleration = {0.0f, 0.0f, thrust};
    // In flight z grows from 1 by half the top speed each second, so a top speed of 100 is reached
    // after 1.98 seconds.
    velocity = {0.0f, 0.0f, 1.0f};
    trailPoint = position;
}

CGuidedMissile::~CGuidedMissile() = default;

bool CGuidedMissile::isKindOf(uint32_t tag) const
{
    return tag == TAG || CProjectile::isKindOf(tag);
}

bool CGuidedMissile::hasValidTarget() { return false; }

void CGuidedMissile::setTarget(CHierarchyNode* object)
{
    if (object != target.get())
    {
        target = CRef<CHierarchyNode>(object);
    }
}

void CGuidedMissile::takeSourceLock(int32_t kind)
{
    auto* shooter = dynamic_cast<CActor*>(getSource());
    CTargetTracker* tracker = shooter != nullptr ? shooter->getPedRecord() : nullptr;
    // Without a tracker the target is cleared, not kept.
    setTarget(tracker != nullptr ? tracker->getLockedTarget(shooter, kind) : nullptr);
}

void CGuidedMissile::onHit(SegmentHit&) {}

void CGuidedMissile::expire() {}

void CGuidedMissile::update(float dt)
{
    if (!isAlive())
    {
        return;
    }
    if (target && !target->isAlive())
    {
        setTarget(nullptr);
    }
    if (!liveStep(dt))
    {
        return;
    }
    if (target)
    {
        // A target of this kind ends the launch phase before steer runs, so the missile can turn
        // toward it in this same step.
        if (launchPhase != 0 && target->isKindOf(MAGMA_EFFECT_TAG))
        {
            launchPhase = 0;
        }
        if (!hasValidTarget())
        {
            setTarget(nullptr);
        }
    }
    // Stays the forward axis unless steer has a target to aim at; avoidGround derives its up axis
    // from it.
    CVector3 bearing = transform.row(2);
    steer(dt, bearing);
    if (launchPhase == 0)
    {
        avoidGround(bearing);
    }
    velocity.z = std::fmin(velocity.z + thrust * dt, topSpeed);
    // Kept before the move: testHits sweeps the segment from here to the new position, so a fast
    // missile does not jump over what lies between.
    previousPosition = position;
    transform.setRow(3, vectorAdd(position, vectorScale(velocity.z * dt, transform.row(2))));
    position = transform.row(3);
    testHits();
    afterStep(dt);
}

void CGuidedMissile::steer(float dt, CVector3& bearing)
{
    const CVector3 forward = transform.row(2);
    if (launchPhase != 0)
    {
        launchTimer -= dt;
        if (launchTimer < 0.0f)
        {
            launchPhase = 0;
        }
        // While more than 0.5 seconds remain the nose rises by dt radians a step, about half a
        // radian in all. After that the missile flies straight until the timer falls below 0.
        if (launchTimer > CLIMB_TIME)
        {
            const CVector3 right = transform.row(0);
            const CVector3 climbed = rotated(forward, right, -dt); // nose up
            transform.setRow(2, climbed);
            transform.setRow(1, vectorCross(climbed, right));
        }
        return;
    }
    if (!target)
    {
        return;
    }
    // At speed 60 and a step of 0.02 seconds theta is 0.12 radian. A target 0.07 off the nose is
    // overshot by 0.05, which the next step finds within half a turn and takes up exactly.
    const float theta = velocity.z * dt * TURN_PER_SPEED;
    const CVector3 u = scaledToUnit(vectorSubtract(target->transform.row(3), position));
    bearing = u;
    const float d = u.dot(forward);
    if (d > std::cos(theta * 0.5f))
    {
        // Within half a step's turn: straight onto the bearing.
        const CVector3 right =
            u.y >= 0.99f ? CVector3{1.0f, 0.0f, 0.0f} : scaledToUnit({u.z, 0.0f, -u.x});
        transform.setRow(0, right);
        transform.setRow(1, vectorCross(u, right));
        transform.setRow(2, u);
        return;
    }
    // Turn by theta toward the target; straight behind, about the current up axis.
    const CVector3 axis =
        d > -0.99f ? scaledToUnit(vectorCross(forward, u)) : scaledToUnit(transform.row(1));
    const CVector3 turned = scaledToUnit(rotated(forward, axis, theta));
    rebuildAxes(transform, turned, transform.row(1));
}

void CGuidedMissile::avoidGround(const CVector3& bearing)
{
    const CVector3 forward = transform.row(2);
    CVector3 probe = vectorAdd(position, vectorScale(PROBE_AHEAD, forward));
    probe.y -= PROBE_BELOW;
    const float ground = groundHeightAt(probe.x, probe.y, probe.z, nullptr, nullptr, false);
    // Written as a negation so that a NaN height also leaves the course alone.
    if (!(probe.y < ground))
    {
        return;
    }
    CVector3 v = vectorScale(PROBE_AHEAD, forward);
    // Aims one unit above the ground found at the probe. Flying level at height 20 toward ground
    // at 22, the rise is 3 over 10, a climb of about 17 degrees.
    v.y = ground - position.y + 1.0f;
    const CVector3 pulled = scaledToUnit(v);
    // Up from the bearing when it gives one, else kept as near the old up as it can be.
    const CVector3 up = vectorCross(pulled, bearing);
    rebuildAxes(transform, pulled,
                up.length() > 1e-6f ? vectorCross(up, pulled) : transform.row(1));
}

void CGuidedMissile::testHits()
{
    if (target)
    {
        // The sphere is that of the whole object, even when the target is one of its parts. A hit
        // here returns at once, so onHit runs at most once a step.
        CHierarchyNode* root = target->getRoot();
        const float sphere[4] = {root->worldCentre.x, root->worldCentre.y, root->worldCentre.z,
                                 root->worldRadius};
        float t = 0.0f;
        if (root->worldRadius > 0.0f && segmentHitsSphere(sphere, previousPosition, position, t))
        {
            SegmentHit proximity;
            proximity.object = root;
            proximity.node = target.get();
            proximity.point = position;
            proximity.normal = {0.0f, 1.0f, 0.0f};
            proximity.ignoreObject = attacker.get();
            onHit(proximity);
            return;
        }
    }
    if (gTerrain == nullptr)
    {
        return;
    }
    SegmentHit hit;
    // The sweep leaves out the source, so the missile does not strike its own launcher; the
    // attacker takes that place before onHit sees the hit.
    hit.ignoreObject = source.get();
    if (gTerrain->intersectSegment(previousPosition, position, &hit, SEGMENT_FULL))
    {
        hit.ignoreObject = attacker.get();
        onHit(hit);
    }
}

void CGuidedMissile::afterStep(float)
{
    const CVector3 d = vectorSubtract(position, trailPoint);
    const float length = d.length();
    if (!(length > 0.001f))
    {
        return;
    }
    // A distance of 1.2 gives three puffs, at 0.5, 1.0 and 1.5. trailPoint stays at the last puff
    // and the next step measures from there.
    const CVector3 step = vectorScale(TRAIL_SPACING / length, d);
    for (float t = 0.0f; t <= length; t += TRAIL_SPACING)
    {
        trailPoint.addAssign(step);
        if (gEffectManager != nullptr)
        {
            gEffectManager->spawn(EFFECT_MISSILE_SMOKE, &trailPoint, nullptr, nullptr, 0.0f);
        }
    }
}

bool CGuidedMissile::save(FILE* stream)
{
    CEntity* entity = asEntity(target.get());
    float trail[3] = {trailPoint.x, trailPoint.y, trailPoint.z};
    // This order is the saved format: load must read the same fields in the same order, the base's
    // last. The first failed write stops the rest.
    return saveEntityRef(stream, entity, false) && writeFloat(stream, reserved1) &&
           writeFloat(stream, reserved2) && writeMatrixRow(stream, trail) &&
           writeFloat(stream, topSpeed) && writeFloat(stream, thrust) &&
           writeBool(stream, launchPhase) && writeFloat(stream, launchTimer) &&
           CProjectile::save(stream);
}

bool CGuidedMissile::load(FILE* stream)
{
    CEntity* loaded = nullptr;
    if (!serializeEntityRef(stream, loaded, false, false))
    {
        return false;
    }
    setTarget(loaded);
    float trail[3] = {};
    // When a read fails, the target and the fields read before it have already been replaced;
    // trailPoint changes only once all of them are in.
    if (!readFloat(stream, reserved1) || !readFloat(stream, reserved2) ||
        !readMatrixRow(stream, trail) || !readFloat(stream, topSpeed) ||
        !readFloat(stream, thrust) || !readBool(stream, launchPhase) ||
        !readFloat(stream, launchTimer))
    {
        return false;
    }
    trailPoint = {trail[0], trail[1], trail[2]};
    return CProjectile::load(stream);
}
