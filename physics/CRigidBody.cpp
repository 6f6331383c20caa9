#include "physics/CRigidBody.h"

#include <cmath>

CRigidBody::CRigidBody(float bodyMass) : mass(bodyMass) {}

void CRigidBody::getTransform(CMatrix43& out) const
{
    orientation.toMatrix(out);
    out.m[3][0] = position.x;
    out.m[3][1] = position.y;
    out.m[3][2] = position.z;
}

void CRigidBody::setState(const CMatrix43& matrix,
                          const CVector3& linearVelocity,
                          const CVector3& bodyAngularVelocity)
{
    setVelocity(linearVelocity);
    angularVelocity = bodyAngularVelocity;
    position = CVector3(matrix.m[3][0], matrix.m[3][1], matrix.m[3][2]);
    matrix.toQuaternion(orientation);
    const float length = std::sqrt(orientation.x * orientation.x + orientation.y * orientation.y +
                                   orientation.z * orientation.z + orientation.w * orientation.w);
    if (length > 0.0f)
    {
        orientation.x /= length;
        orientation.y /= length;
        orientation.z /= length;
        orientation.w /= length;
    }
    acceleration = CVector3(0.0f, 0.0f, 0.0f);
}

void CRigidBody::setVelocity(const CVector3& linearVelocity)
{
    velocity = linearVelocity;
    speed = velocity.length();
    inverseSpeed = speed > 1e-5f ? 1.0f / speed : 1e16f;
}
