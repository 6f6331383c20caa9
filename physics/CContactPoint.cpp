/*
 * Measures how fast two touching bodies close along the contact normal and works out the impulse
 * that answers it. Construction runs update(), which samples both point velocities and sorts the
 * contact into a state. computeImpulse() then combines the stored normal velocity with the bodies'
 * present positions and inertia. It shifts that stored velocity for slow contacts, so update() has
 * to run again before a second computeImpulse().
 */
#include "physics/CContactPoint.h"

#include "core/CEntity.h"
#include "core/CMatrix43.h"
#include "physics/CRigidBody.h"

namespace
{

constexpr float MIN_LEVER_LENGTH = 1e-6f;

// n . (((r x n) W) x r): how much a unit impulse along n at lever r turns the body there.
float turningTerm(const CVector3& r, const CVector3& n, const CMatrix43& w)
{
    CVector3 turned;
    w.rotateVector(turned, vectorCross(r, n));
    return n.dot(vectorCross(turned, r));
}

// The lever of a single body: flattened into its horizontal plane and 1.48 long, or zero when
// the point has no horizontal offset.
CVector3 flattenedLever(const CRigidBody& body, const CVector3& point)
{
    CMatrix43 rotation;
    body.getTransform(rotation);
    CVector3 position;
    CVector3 local;
    rotation.inverseRotateVector(local, vectorSubtract(point, body.getPosition(position)));
    // Dropping y in the body's own axes keeps the lever in its plane even when the body is tilted.
    // A local offset of (3, 2, 4) becomes (3, 0, 4) with length 5, then about (0.888, 0, 1.184).
    local.y = 0.0f;
    CVector3 lever;
    rotation.rotateVector(lever, local);
    const float length = lever.length();
    // The negated test also sends a NaN length to the zero lever.
    if (!(length > MIN_LEVER_LENGTH))
    {
        return {};
    }
    lever.scale(0.9999999f / length * CContactPoint::LEVER_ARM);
    return lever;
}

// The impulse divided by zero stays zero: two immovable bodies exchange nothing.
float safeQuotient(float numerator, float denominator)
{
    return denominator != 0.0f ? numerator / denominator : 0.0f;
}

} // namespace

CContactPoint::CContactPoint(CEntity* a,
                             CEntity* b,
                             const CVector3& touchPoint,
                             const CVector3& touchNormal)
    : entityA(a), entityB(b), point(touchPoint), normal(touchNormal)
{
    update();
}

void CContactPoint::update()
{
    // A missing entity keeps this zero and so counts as standing still.
    velocityA = {};
    velocityB = {};
    if (entityA != nullptr)
    {
        entityA->getPointVelocity(velocityA, point);
    }
    if (entityB != nullptr)
    {
        entityB->getPointVelocity(velocityB, point);
    }
    // A value of exactly -0.001 is COLLIDING, while exactly 0.001 is still RESTING.
    normalVelocity = normal.dot(vectorSubtract(velocityA, velocityB));
    if (normalVelocity > APPROACH_THRESHOLD)
    {
        state = SEPARATING;
    }
    else if (normalVelocity <= -APPROACH_THRESHOLD)
    {
        state = COLLIDING;
    }
    else
    {
        state = RESTING;
    }
}

void CContactPoint::computeImpulse()
{
    if (normalVelocity > -APPROACH_THRESHOLD)
    {
        normalVelocity -= APPROACH_THRESHOLD;
    }
    const CRigidBody* bodyA = entityA != nullptr ? entityA->rigidBody : nullptr;
    const CRigidBody* bodyB = entityB != nullptr ? entityB->rigidBody : nullptr;
    if (entityB == nullptr)
    {
        if (bodyA == nullptr)
        {
            impulse = 0.0f;
            return;
        }
        const CVector3 r = flattenedLever(*bodyA, point);
        impulse =
            safeQuotient(-(1.0f + restitution) * normalVelocity,
                         bodyA->inverseMass + turningTerm(r, normal, bodyA->worldInverseInertia));
        return;
    }
    // A missing rigid body adds nothing, as if it were infinitely heavy. The levers here are the
    // true offsets, not flattened ones. Approaching at 10 with inverse masses of 0.001 each and no
    // turning gives 16 / 0.002 = 8000.
    float denominator = 0.0f;
    for (const CRigidBody* body : {bodyA, bodyB})
    {
        if (body != nullptr)
        {
            CVector3 position;
            const CVector3 r = vectorSubtract(point, body->getPosition(position));
            denominator += body->inverseMass + turningTerm(r, normal, body->worldInverseInertia);
        }
    }
    impulse = safeQuotient(TWO_BODY_FACTOR * normalVelocity, denominator);
}
