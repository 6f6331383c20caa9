/*
 * Keeps a rigid body as one state vector: position at 0, velocity at 3, angular velocity in body
 * axes at 6 and the quaternion, w first, at 9. integrate advances it under the main forces and
 * integrateSecondary under a second set, after which all forces are cleared. Both end in
 * finishStep, which limits and normalises the state and rebuilds the world inertia that
 * applyImpulse reads. A copy of an earlier state serves restorePreviousState and blend.
 */
#include "physics/CRigidBody.h"

#include "core/ArchiveStream.h"

#include <cmath>

namespace
{

constexpr float ONE_THIRD = 0.33333334f;
constexpr float TWO_THIRDS = 0.6666667f;
constexpr float LEVER_ARM = 1.48f;        // length of every impulse's turning lever
constexpr float MIN_LEVER_LENGTH = 1e-6f; // below this a point has no horizontal offset
constexpr float NORMALISE_SCALE = 0.9999999f;

// The per-axis reciprocal; an axis without inertia (a flat or empty box) gets 0, so that a
// torque about it turns nothing instead of turning the body by infinity.
float safeReciprocal(float value)
{
    const float r = 1.0f / value;
    // The finite check also catches a positive value so small that its reciprocal overflows.
    return value > 0.0f && std::isfinite(r) ? r : 0.0f;
}

CVector3 safeReciprocal(const CVector3& v)
{
    return {safeReciprocal(v.x), safeReciprocal(v.y), safeReciprocal(v.z)};
}

// The state keeps the quaternion w first; CQuaternion keeps it last.
CQuaternion quaternionAt(const float* q) { return {q[1], q[2], q[3], q[0]}; }

void storeQuaternion(float* q, const CQuaternion& from)
{
    q[0] = from.w;
    q[1] = from.x;
    q[2] = from.y;
    q[3] = from.z;
}

// Brings the quaternion to unit length; one of zero (or not finite) length becomes no rotation.
void normaliseQuaternion(float* q)
{
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // The negated comparison is true for a length that is not a number too, so such a quaternion
    // is reset as well.
    if (!(length > 0.0f) || !std::isfinite(length))
    {
        storeQuaternion(q, CQuaternion{});
        return;
    }
    const float s = 1.0f / length;
    for (int i = 0; i < 4; ++i)
    {
        q[i] *= s;
    }
}

// The body's rotation: the matrix of the conjugated quaternion.
CMatrix43& bodyRotation(CMatrix43& out, const float* q)
{
    // setState stores the quaternion of the inverse matrix, so the conjugate taken here gives back
    // the matrix that was passed in. The two have to change together.
    const CQuaternion conjugate{-q[1], -q[2], -q[3], q[0]};
    return conjugate.toMatrix(out);
}

CMatrix43& transformOf(CMatrix43& out, const float* s)
{
    bodyRotation(out, s + 9);
    out.setRow(3, {s[0], s[1], s[2]});
    return out;
}

CVector3 vectorAt(const float* v) { return {v[0], v[1], v[2]}; }

void storeVector(float* v, const CVector3& from)
{
    v[0] = from.x;
    v[1] = from.y;
    v[2] = from.z;
}

// (R * D * R transposed), D diagonal.
CMatrix43& rotateDiagonal(CMatrix43& out, const CMatrix43& r, const CVector3& d)
{
    const float diagonal[3] = {d.x, d.y, d.z};
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k)
            {
                sum += r.m[i][k] * diagonal[k] * r.m[j][k];
            }
            out.m[i][j] = sum;
        }
    }
    out.setRow(3, {0.0f, 0.0f, 0.0f});
    return out;
}

} // namespace

CRigidBody::CRigidBody(float bodyMass, const CMatrix43& transform, const CVector3& halfExtents)
    : CIntegrator(STATE_SIZE), mass(bodyMass)
{
    setMethod(METHOD_PREDICTOR);
    // A mass of zero or less cannot be divided by; such a body is treated as immovable.
    const bool movable = static_cast<double>(mass) < INFINITE_MASS && mass > 0.0f;
    inverseMass = movable ? 1.0f / mass : 0.0f;
    const float a2 = halfExtents.x * halfExtents.x;
    const float b2 = halfExtents.y * halfExtents.y;
    const float c2 = halfExtents.z * halfExtents.z;
    // The moments of a solid box from its half extents. Mass 3 and half extents 1, 2, 3 give 13,
    // 10 and 5.
    inertia = {ONE_THIRD * mass * (b2 + c2), ONE_THIRD * mass * (a2 + c2),
               ONE_THIRD * mass * (a2 + b2)};
    // A second, larger set used for impulses: six times the one above about x and z, twice about
    // y. The same example gives 78, 20 and 30, so an impulse turns the body less than a torque
    // would.
    impulseInertia = {2.0f * mass * (b2 + c2), TWO_THIRDS * mass * (a2 + c2),
                      2.0f * mass * (a2 + b2)};
    if (movable)
    {
        inverseInertia = safeReciprocal(inertia);
        impulseInverseInertia = safeReciprocal(impulseInertia);
    }
    // Has to follow the reciprocals, because setState builds the world inverse inertia from them.
    // Saving the state afterwards gives the previous state valid contents from the start.
    setState(transform, {}, {});
    savePreviousState();
}

// Depends on the totals that integrate or integrateSecondary has just set, and they stay constant
// through all the evaluations of a step. The torque is taken about the body's axes, so each
// component needs only its own reciprocal. The acceleration is also kept as a member, from the
// latest evaluation.
void CRigidBody::derivative(const float* at, float* out)
{
    out[0] = at[3];
    out[1] = at[4];
    out[2] = at[5];
    acceleration = vectorScale(inverseMass, totalForce);
    storeVector(out + 3, acceleration);
    out[6] = inverseInertia.x * totalTorque.x;
    out[7] = inverseInertia.y * totalTorque.y;
    out[8] = inverseInertia.z * totalTorque.z;
    // Half the product of the orientation with the body angular velocity, plus e * q, which
    // pulls the quaternion's length back towards 1.
    const float w = at[9], x = at[10], y = at[11], z = at[12];
    const float p = at[6], q = at[7], r = at[8];
    // A squared length of 0.98 gives e = 0.02 and lets the quaternion grow; 1.02 gives -0.02 and
    // shrinks it.
    const float e = 1.0f - (w * w + x * x + y * y + z * z);
    out[9] = e * w - 0.5f * (p * x + q * y + r * z);
    out[10] = e * x + 0.5f * (p * w + r * y - q * z);
    out[11] = e * y + 0.5f * (q * w - r * x + p * z);
    out[12] = e * z + 0.5f * (r * w + q * x - p * y);
}

// force and torque are copied, not consumed: they go on accumulating until clearForces runs, which
// integrateSecondary does at its end.
void CRigidBody::integrate(CMatrix43& out, float dt)
{
    totalForce = force;
    totalTorque = torque;
    step(dt);
    finishStep(out);
}

void CRigidBody::integrateSecondary(CMatrix43& out, float dt)
{
    totalForce = secondaryForce;
    totalTorque = secondaryTorque;
    stepSecondary(dt);
    finishStep(out);
    clearForces();
}

// The order matters: the angular velocity is limited before refreshWorldInertia computes the
// momentum from it, and the quaternion is normalised before the matrix is built from it.
void CRigidBody::finishStep(CMatrix43& out)
{
    refreshSpeed();
    CVector3 omega = vectorAt(state + 6);
    const float omegaSquared = omega.dot(omega);
    if (omegaSquared > MAX_ANGULAR_SPEED * MAX_ANGULAR_SPEED)
    {
        // Shortens the vector to the limit and keeps its direction; at twice the limit it is
        // scaled by about one half.
        omega.scale(NORMALISE_SCALE / std::sqrt(omegaSquared) * MAX_ANGULAR_SPEED);
        storeVector(state + 6, omega);
    }
    normaliseQuaternion(state + 9);
    transformOf(out, state);
    refreshWorldInertia(out);
}

void CRigidBody::refreshSpeed()
{
    speed = vectorAt(state + 3).length();
    // Near standstill the reciprocal is replaced by a large finite number, so users of
    // inverseSpeed never meet a division by zero.
    inverseSpeed = speed > 1e-5f ? 1.0f / speed : 1e16f;
}

// Uses the impulse inertia, not the one derivative works with. The result holds for the
// orientation and angular velocity of this moment.
void CRigidBody::refreshWorldInertia(const CMatrix43& matrix)
{
    computeWorldInverseInertia(worldInverseInertia, matrix);
    CMatrix43 worldInertia;
    computeWorldInertia(worldInertia, matrix);
    worldInertia.rotateVector(worldAngularMomentum, vectorAt(state + 6));
}

CMatrix43& CRigidBody::getTransform(CMatrix43& out) const { return transformOf(out, state); }

CMatrix43& CRigidBody::getPreviousTransform(CMatrix43& out) const
{
    return transformOf(out, previousState);
}

CVector3& CRigidBody::getPosition(CVector3& out) const { return out = vectorAt(state); }

void CRigidBody::setPosition(const CVector3& point) { storeVector(state, point); }

CVector3& CRigidBody::getVelocity(CVector3& out) const { return out = vectorAt(state + 3); }

// Goes through refreshSpeed so that speed and inverseSpeed keep matching the velocity; writing to
// the state directly would leave them stale.
void CRigidBody::setVelocity(const CVector3& linearVelocity)
{
    storeVector(state + 3, linearVelocity);
    refreshSpeed();
}

CVector3& CRigidBody::getAngularVelocity(CVector3& out) const { return out = vectorAt(state + 6); }

// The speed limit is not applied here but in the next finishStep.
void CRigidBody::setAngularVelocity(const CVector3& bodyAngularVelocity)
{
    storeVector(state + 6, bodyAngularVelocity);
}

CVector3& CRigidBody::getPreviousVelocity(CVector3& out) const
{
    return out = vectorAt(previousState + 3);
}

void CRigidBody::setPreviousVelocity(const CVector3& linearVelocity)
{
    storeVector(previousState + 3, linearVelocity);
}

CVector3& CRigidBody::getPreviousAngularVelocity(CVector3& out) const
{
    return out = vectorAt(previousState + 6);
}

void CRigidBody::setPreviousAngularVelocity(const CVector3& bodyAngularVelocity)
{
    storeVector(previousState + 6, bodyAngularVelocity);
}

// Places the body without touching the previous state. Both velocities are stored first, because
// refreshWorldInertia at the end reads the angular one.
void CRigidBody::setState(const CMatrix43& matrix,
                          const CVector3& linearVelocity,
                          const CVector3& bodyAngularVelocity)
{
    setVelocity(linearVelocity);
    setAngularVelocity(bodyAngularVelocity);
    setPosition(matrix.row(3));
    CMatrix43 inverse;
    CQuaternion q;
    matrix.inverse(inverse).toQuaternion(q);
    storeQuaternion(state + 9, q);
    normaliseQuaternion(state + 9);
    // Built on the normalised orientation, so a matrix that is not a rotation cannot spoil it.
    CMatrix43 rotation;
    bodyRotation(rotation, state + 9);
    refreshWorldInertia(rotation);
    acceleration = {};
}

void CRigidBody::savePreviousState()
{
    for (int i = 0; i < STATE_SIZE; ++i)
    {
        previousState[i] = state[i];
    }
}

void CRigidBody::restorePreviousState()
{
    for (int i = 0; i < STATE_SIZE; ++i)
    {
        state[i] = previousState[i];
    }
    refreshSpeed();
    acceleration = {};
}

// Moves the state back to a fraction t between the previous state and the current one: 2 and 6
// with t = 0.25 give 3. The result overwrites the current state, so a second call starts from the
// blended one, and 0.5 twice ends at a quarter.
void CRigidBody::blend(float t)
{
    for (int i = 0; i < 9; ++i)
    {
        state[i] = previousState[i] + (state[i] - previousState[i]) * t;
    }
    CQuaternion blended;
    // The orientation is interpolated as a rotation, since blending its four numbers one by one
    // would not keep unit length.
    quaternionAt(previousState + 9).slerp(blended, quaternionAt(state + 9), t);
    storeQuaternion(state + 9, blended);
    // The world terms are rebuilt on the body rotation itself, as every other step does, and the
    // speed follows the blended velocity.
    CMatrix43 rotation;
    bodyRotation(rotation, state + 9);
    refreshWorldInertia(rotation);
    refreshSpeed();
}

CMatrix43& CRigidBody::computeWorldInverseInertia(CMatrix43& out, const CMatrix43& matrix) const
{
    return rotateDiagonal(out, matrix, impulseInverseInertia);
}

CMatrix43& CRigidBody::computeWorldInertia(CMatrix43& out, const CMatrix43& matrix) const
{
    return rotateDiagonal(out, matrix, impulseInertia);
}

// Changes the velocities at once, in both the current and the previous state, so a later blend or
// restore does not lose the impulse. worldInverseInertia has to belong to the current orientation.
void CRigidBody::applyImpulse(const CVector3& point, const CVector3& impulse)
{
    CMatrix43 rotation;
    bodyRotation(rotation, state + 9);
    CVector3 bodyLever;
    rotation.inverseRotateVector(bodyLever, vectorSubtract(point, vectorAt(state)));
    // The height of the point in body axes is ignored, so a hit straight above or below the centre
    // changes only the linear velocity.
    bodyLever.y = 0.0f;
    CVector3 lever;
    rotation.rotateVector(lever, bodyLever);
    const float length = lever.length();
    if (length > MIN_LEVER_LENGTH)
    {
        // Only the direction of the lever counts: a point 0.1 or 3 away from the centre turns the
        // body equally.
        lever.scale(NORMALISE_SCALE / length * LEVER_ARM);
        CVector3 turn;
        worldInverseInertia.rotateVector(turn, vectorCross(lever, impulse));
        for (float* omega : {state + 6, previousState + 6})
        {
            CVector3 world;
            // The angular velocity is stored in body axes but the turn is in world axes, so it is
            // rotated out, added to and rotated back.
            rotation.rotateVector(world, vectorAt(omega));
            CVector3 bodyOmega;
            rotation.inverseRotateVector(bodyOmega, vectorAdd(world, turn));
            storeVector(omega, bodyOmega);
        }
    }
    const CVector3 change = vectorScale(inverseMass, impulse);
    setVelocity(vectorAdd(vectorAt(state + 3), change));
    storeVector(previousState + 3, vectorAdd(vectorAt(previousState + 3), change));
}

// Acts at the centre of mass: no torque is added, whatever the direction.
void CRigidBody::addForce(const CVector3& f) { force.addAssign(f); }

void CRigidBody::addForceAndTorque(const CVector3& f, const CVector3& t)
{
    force.addAssign(f);
    torque.addAssign(t);
}

// Collected apart from the main forces; they act only in integrateSecondary.
void CRigidBody::addSecondaryForceAndTorque(const CVector3& f, const CVector3& t)
{
    secondaryForce.addAssign(f);
    secondaryTorque.addAssign(t);
}

void CRigidBody::clearForces()
{
    secondaryForce = {};
    secondaryTorque = {};
    force = {};
    torque = {};
    totalForce = {};
    totalTorque = {};
}

bool CRigidBody::saveState(FILE* archive, bool text) const
{
    bool written = true;
    for (int i = 0; i < STATE_SIZE; ++i)
    {
        // The write comes before the && so that it is carried out even after an earlier one has
        // failed.
        written = writeFloat(archive, state[i], text) && written;
    }
    return written;
}

bool CRigidBody::loadState(FILE* archive, bool text)
{
    // Everything is read into a local array first, so an archive that ends early cannot leave the
    // state half replaced. The order of the values has to match saveState.
    float loaded[STATE_SIZE];
    for (float& value : loaded)
    {
        if (!readFloat(archive, value, text))
        {
            return false; // the body keeps its state
        }
    }
    for (int i = 0; i < STATE_SIZE; ++i)
    {
        state[i] = loaded[i];
    }
    // Stored values may be rounded, above all in text form, so unit length is restored before the
    // quaternion is used.
    normaliseQuaternion(state + 9);
    refreshSpeed();
    return true;
}
