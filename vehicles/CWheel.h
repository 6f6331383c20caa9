#pragma once

#include "core/CHierarchyNode.h"

#include <cstdint>

class CCar;
struct SurfaceQuality;

// A car's wheel: a node under the car that carries the wheel mesh, with its tyre and
// suspension. Its position code holds 1 front, 2 back, 4 right and 8 left. The suspension is a
// spring and damper between the hub and the ground, sprung so that a quarter of the car's weight
// compresses it to half its travel; the tyre grips up to friction x load and slides beyond.
class CWheel : public CHierarchyNode
{
  public:
    static constexpr int32_t FRONT = 1;
    static constexpr int32_t BACK = 2;
    static constexpr int32_t RIGHT = 4;
    static constexpr int32_t LEFT = 8;
    static constexpr float DAMPING_RATIO = 1.0f;
    static constexpr float GRIP_SLIP_SPEED = 1.0f;  // sideways speed that takes full grip
    static constexpr float BRAKE_SLIP_SPEED = 0.5f; // forward speed under which brakes ease off

    CWheel(CCar* owner, int32_t positionCode);

    // Only the slick timer is kept.
    bool save(FILE* stream) override;
    bool load(FILE* stream) override;
    // Counts the slick timer down, then the node's animation, children and next sibling.
    void update(float dt) override;
    // Load in newtons, spring travel, grip and sliding friction, relaxation rate, brake torque.
    void
    setParameters(float load, float spring, float friction, float skid, float rate, float brake);

    // Ground contact and the spring-damper force for this step; the drive torque (at the hub)
    // becomes a traction-limited force. Gives how far the spring is pushed past its travel
    // (its force then doubled), else 0.
    float updateSuspension(
        float dt, bool locked, float drive, const CVector3& velocity, const CVector3& spin);
    // The suspension force and the drive force in the wheel's frame (x right, y up, z ahead);
    // zero in the air.
    void getForce(CVector3& out) const;
    // The sideways grip and braking force in world axes for a contact point moving at velocity;
    // brake 0..1, locked slides the wheel.
    void getTyreForce(CVector3& out, const CVector3& velocity, float brakeValue, bool locked);
    bool isTractionLimited(float drive) const;
    float getCompressionRatio() const
    {
        return springLength > 0.0f ? compression / springLength : 0.0f;
    }
    void resetContact();
    // The tyre's lowest point at full extension in world axes, its y replaced by its height
    // above the ground under it.
    void getGroundPoint(CVector3& out) const;
    // The wheel's forward and right axes in world space, steered.
    void getAxes(CVector3& forward, CVector3& right) const;

    CCar* car; // not counted: the car's tree holds the wheel
    int32_t code;
    float staticLoad = 0.0f;   // newtons
    float springLength = 0.0f; // suspension travel
    float friction = 0.0f;
    float skidFriction = 0.0f;
    float relaxation = 0.0f;
    float brakeTorque = 0.0f;
    float slickTimer = -1.0f; // seconds on a slick left, below 0 for none
    CVector3 mountPoint;      // hub at rest, car space
    float radius = 0.3f;
    float inverseRadius = 1.0f / 0.3f;
    float brakeFactor = 1.0f; // brake force per unit of brake: brakeTorque / radius
    float stiffness = 0.0f;   // newtons per unit of compression
    float damping = 0.0f;     // newtons per unit per second
    float compression = 0.0f; // from full extension
    float normalForce = 0.0f;
    float driveForce = 0.0f;
    float steerAngle = 0.0f; // radians, positive toward the car's right
    float groundGap = 0.0f;  // ground-point height of a wheel at rest: minus half the travel
    uint8_t inAir = 1;
    uint8_t grip = 0;
    CVector3 groundNormal{0.0f, 1.0f, 0.0f};
    CVector3 contactPoint; // car space
    const SurfaceQuality* surface = nullptr;

  private:
    // The hub at full extension and the car's up axis, world space.
    void extendedHub(CVector3& hub, CVector3& up) const;
};
