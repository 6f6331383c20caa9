#pragma once

#include "core/CMatrix43.h"
#include "core/CQuaternion.h"
#include "core/CRefCounted.h"
#include "core/CVector3.h"

// The motion state of one rigid body: position and velocity in world axes, angular velocity in
// the body's own axes, orientation as a quaternion.
class CRigidBody : public CRefCounted
{
  public:
    explicit CRigidBody(float bodyMass);

    void getPosition(CVector3& out) const { out = position; }
    void getVelocity(CVector3& out) const { out = velocity; }
    void getAngularVelocity(CVector3& out) const { out = angularVelocity; }
    // Rotation from the orientation, translation the position.
    void getTransform(CMatrix43& out) const;
    // Velocities as given, position from the matrix translation, orientation the normalised
    // quaternion of its rotation; the stored acceleration is zeroed.
    void setState(const CMatrix43& matrix,
                  const CVector3& linearVelocity,
                  const CVector3& bodyAngularVelocity);
    void setPosition(const CVector3& point) { position = point; }
    void setVelocity(const CVector3& linearVelocity);
    void setAcceleration(const CVector3& linearAcceleration) { acceleration = linearAcceleration; }

    float mass;
    float speed = 0.0f;
    float inverseSpeed = 1e16f;
    CVector3 acceleration;
    CVector3 position;
    CVector3 velocity;
    CVector3 angularVelocity;
    CQuaternion orientation;
};
