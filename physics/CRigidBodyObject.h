#pragma once

#include "objects/CActor.h"

#include <optional>

class CContactPoint;

// A free object whose motion is all its rigid body: mass 1500, shaped by the bounding box of its
// meshes, held up by two support contacts whose forces the contact solver finds, and stopped at
// the ground when a corner of its box passes below it. Its body is the entity's own.
class CRigidBodyObject : public CActor
{
  public:
    static constexpr float MASS = 1500.0f;
    static constexpr float MAX_STEP = 0.1f;

    CRigidBodyObject(const char* objectName, const CRecordCursor* cursor);

    void activate() override;
    void update(float dt) override;
    // The object's pending-motion slot, after its update in the world's step: the ground stop
    // over the time of that update.
    void applyPendingMotion(int argument) override;
    // When a corner passed below the ground, the body is stepped again from the start of the
    // step up to the crossing.
    void stopAtGround(float dt);

    struct GroundCrossing
    {
        float fraction;
        int corner;
    };
    // The earliest fraction of the step at which a corner moving into the ground crossed it.
    std::optional<GroundCrossing> findGroundCrossing();

    CVector3 boxMin;
    CVector3 boxMax;
    CVector3 bodyCorners[8];
    CVector3 startCorners[8];
    CVector3 currentCorners[8];

  private:
    float lastStep = 0.0f; // seconds of the last update, at most MAX_STEP
    void advanceFromPrevious(float t);
    void syncBodyToTransform();
};

// The contact-force solver over n contact points of one body (no second body), n at most 8:
// b the accelerations along the normals without contact forces, A their response to unit
// forces, and f the forces that keep clamped contacts at zero acceleration and the rest free.
constexpr int MAX_SOLVER_CONTACTS = 8;
void computeContactAccelerations(const CContactPoint* contacts, int n, float* b);
void buildContactMatrix(const CContactPoint* contacts, int n, float* a);
void solveContactForces(const float* a, const float* b, float* f, int n);
