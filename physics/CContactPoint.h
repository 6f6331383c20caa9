#pragma once

#include "core/CVector3.h"

class CEntity;

// Where and how two bodies touch: the point and the unit normal (from B towards A, world
// axes), the velocities of both bodies there, and the impulse that stops their approach.
class CContactPoint
{
  public:
    static constexpr float APPROACH_THRESHOLD = 0.001f;
    static constexpr float DEFAULT_RESTITUTION = 0.2f;
    // Between two bodies the restitution is fixed: the impulse is this times the approach.
    static constexpr float TWO_BODY_FACTOR = -1.6f;
    static constexpr float LEVER_ARM = 1.48f;

    enum State
    {
        SEPARATING = 0,
        RESTING = 1,
        COLLIDING = 2
    };

    // entityB is none when B's owner takes no impulse here.
    CContactPoint(CEntity* a, CEntity* b, const CVector3& touchPoint, const CVector3& touchNormal);

    // Velocities at the point, the normal velocity and the state, from the bodies as they are.
    void update();
    // An approach slower than the threshold is first made one threshold faster, so a resting
    // contact still gets a small impulse. A single body turns about a lever of fixed length in
    // its horizontal plane, as its impulses do.
    void computeImpulse();

    CEntity* entityA = nullptr;
    CEntity* entityB = nullptr;
    CVector3 velocityA;
    CVector3 velocityB;
    float normalVelocity = 0.0f; // negative while the bodies approach
    float restitution = DEFAULT_RESTITUTION;
    float impulse = 0.0f;
    int state = RESTING;
    CVector3 point;
    CVector3 normal;
};
