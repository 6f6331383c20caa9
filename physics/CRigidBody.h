#pragma once

#include "core/CMatrix43.h"
#include "core/CQuaternion.h"
#include "core/CVector3.h"
#include "physics/CIntegrator.h"

#include <cstdio>

// One rigid body: a 13-variable integrator over position and velocity (world axes), angular
// velocity (the body's own axes) and the orientation quaternion stored w first. The body's
// transform rotates by the conjugated quaternion, so its rotation rows are the body's axes.
// Inertia is that of a solid box; forces go into a main and a secondary set of accumulators.
class CRigidBody : public CIntegrator
{
  public:
    static constexpr int STATE_SIZE = 13;
    // A mass above this is infinite: no impulse or force moves the body.
    static constexpr double INFINITE_MASS = 1e15;
    static constexpr float MAX_ANGULAR_SPEED = 5.0f; // radians per second

    explicit CRigidBody(float bodyMass,
                        const CMatrix43& transform = gIdentityMatrix,
                        const CVector3& halfExtents = {1.0f, 1.0f, 1.0f});

    void derivative(const float* at, float* out) override;

    // One main step with the main accumulators, which are left as they are; out gets the
    // body's new transform.
    void integrate(CMatrix43& out, float dt);
    // One increment step with the secondary accumulators; afterwards every accumulator is zero.
    void integrateSecondary(CMatrix43& out, float dt);

    CMatrix43& getTransform(CMatrix43& out) const;
    CMatrix43& getPreviousTransform(CMatrix43& out) const;
    CVector3& getPosition(CVector3& out) const;
    void setPosition(const CVector3& point);
    CVector3& getVelocity(CVector3& out) const;
    // Also refreshes the speed and the inverse speed.
    void setVelocity(const CVector3& linearVelocity);
    CVector3& getAngularVelocity(CVector3& out) const;
    void setAngularVelocity(const CVector3& bodyAngularVelocity);
    CVector3& getPreviousVelocity(CVector3& out) const;
    void setPreviousVelocity(const CVector3& linearVelocity);
    CVector3& getPreviousAngularVelocity(CVector3& out) const;
    void setPreviousAngularVelocity(const CVector3& bodyAngularVelocity);
    void setAcceleration(const CVector3& linearAcceleration) { acceleration = linearAcceleration; }

    // Velocities as given, position the matrix translation, orientation from its rotation; the
    // world inertia terms are rebuilt and the acceleration zeroed.
    void setState(const CMatrix43& matrix,
                  const CVector3& linearVelocity,
                  const CVector3& bodyAngularVelocity);
    void savePreviousState();
    void restorePreviousState();
    // Moves the state back towards the previous one: t = 0 is the previous state, 1 the current.
    void blend(float t);

    // R * D * R transposed, D the impulse inverse inertia and R the rotation rows of matrix.
    CMatrix43& computeWorldInverseInertia(CMatrix43& out, const CMatrix43& matrix) const;
    CMatrix43& computeWorldInertia(CMatrix43& out, const CMatrix43& matrix) const;

    // A world impulse at a world point. The turning lever is always 1.48 units long and lies in
    // the body's horizontal plane, which keeps hits from spinning bodies wildly; a point with
    // no horizontal offset turns nothing. Both current and previous velocities change.
    void applyImpulse(const CVector3& point, const CVector3& impulse);

    void addForce(const CVector3& f);
    void addForceAndTorque(const CVector3& f, const CVector3& t);
    void addSecondaryForceAndTorque(const CVector3& f, const CVector3& t);
    void clearForces(); // all six accumulators

    // The 13 state values with the archive stream's float calls; false when a write fails. A
    // load that fails part way leaves the state as it was.
    bool saveState(FILE* archive, bool text = false) const;
    bool loadState(FILE* archive, bool text = false);

    float mass;
    float inverseMass = 0.0f; // 0 for an infinite mass
    float speed = 0.0f;
    float inverseSpeed = 1e16f;
    CVector3 inertia;
    CVector3 inverseInertia; // zero on an axis without inertia
    CVector3 impulseInertia;
    CVector3 impulseInverseInertia;
    CVector3 acceleration;
    CVector3 worldAngularMomentum;
    CMatrix43 worldInverseInertia;
    CVector3 secondaryForce;
    CVector3 secondaryTorque;
    CVector3 force;
    CVector3 torque;
    CVector3 totalForce;
    CVector3 totalTorque;
    float previousState[STATE_SIZE] = {};

  private:
    void finishStep(CMatrix43& out);
    void refreshSpeed();
    void refreshWorldInertia(const CMatrix43& matrix);
};
