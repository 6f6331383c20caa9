#pragma once

#include "core/CHierarchyNode.h"

#include <cstdint>
#include <optional>

class CCameraView;
class CSkidMark;
struct SurfaceQuality;

// The wheel's suspension spring: stiffness, damping, the compression of this step and of the
// last one (for the damper), and the last force.
struct CWheelSpring
{
    float stiffness = 0.0f;
    float damping = 0.0f;
    float compression = 0.0f;
    float lastCompression = 0.0f;
    float force = 0.0f;
};

// One road wheel of a car: a node under the car body carrying the wheel mesh. It owns the
// suspension spring and the ground probe under the tyre, the tyre's grip and slip model, the
// skid decision and the skid marks, the rolling and steering pose of the mesh, a two-quad look
// for distant wheels and the particles and wakes a rolling wheel throws.
class CWheel : public CHierarchyNode
{
  public:
    // Bits of `placement`.
    static constexpr int32_t FRONT = 1;
    static constexpr int32_t REAR = 2;
    static constexpr int32_t RIGHT = 4;
    static constexpr int32_t LEFT = 8;
    static constexpr float SKID_SLIP = 5.0f; // sideways slip that starts a skid

    CWheel(CHierarchyNode* parentNode, int32_t placementBits);
    ~CWheel() override;

    // The slick timer alone is kept.
    bool save(FILE* stream) override;
    bool load(FILE* stream) override;
    // Water, surface particles and wakes, the slick timer, then the node's animation, children
    // and next sibling. Nothing at all for dt 0.
    void update(float dt) override;
    // The mesh, or two textured quads while `lowDetail` is set; nothing for a hidden wheel.
    bool drawAt(const CMatrix43& matrix, CView* view) override;
    // The spring's last compression as 16 bits of 1/65536; -1 for a buffer under 2 bytes.
    int packNetState(uint8_t* buffer, int size) const;
    int unpackNetState(const uint8_t* buffer, int size);

    // Spring, damper, grip and brake from a quarter of the car's weight; the rest frame from the
    // wheel's place under the car body; then a first ground probe.
    void setupSuspension(float staticLoad,
                         float restCompressionFraction,
                         float gripValue,
                         float skidGripValue,
                         float rollingDragValue,
                         float brakeTorque);
    // The ground under the tyre: contact point, height, normal, surface, airborne flag, the
    // spring's compression and the rest-frame and mesh heights.
    void probeGround();
    // Rolls the wheel by rollSpeed over dt and steers it by steerAngle about its up axis.
    void spin(float steerAngle, float speed, float dt);
    // One physics step: ground probe, slip, spring force. Answers how far the wheel is pressed
    // past its bump stop (its spring force then doubled), else 0.
    float updateSuspension(float dt,
                           bool lockedWheel,
                           float torque,
                           const CVector3& velocity,
                           const CVector3& angularVelocity);
    // `slipVelocity`: the contact point's velocity in the steering frame, from the car's world
    // velocity and its angular velocity in car space.
    void computeSlip(const CVector3& velocity, const CVector3& angularVelocity);
    // True when the grip limit would cut the force of the torque at the tyre.
    bool exceedsGrip(float torque) const;
    // Compression over the whole travel: 0 at full droop, 1 at the bump stop.
    float suspensionTravel() const;
    // The tyre's load times the surface's friction.
    float gripForce() const;
    // F clamped to the grip limit, which fades to nothing on ground steeper than about 30 deg.
    float limitForce(float force) const;
    // As limitForce; a cut force starts a skid when alwaysMark is set or the tyre slips.
    float limitForceMarkSkid(float force, bool alwaysMark);
    // Spring and drive force in car space; zero in the air.
    void driveForce(CVector3& out);
    // Sideways grip, braking and rolling drag in car space; zero in the air.
    void tyreForce(CVector3& out, float brake, float lateralGain, float extraDrag);
    void getContactPoint(CVector3& out) const { out = contactPoint; }
    // The per-frame skid decision; wheelRpm is 0 for an undriven wheel.
    void updateSkid(const CVector3& velocity, const CVector3& angularVelocity, float wheelRpm);
    // Lays the skid mark of a skidding wheel (or of any wheel when force is set).
    void updateSkidMark(bool force);
    void endSkidMark();

    CVector3 groundNormal{0.0f, 1.0f, 0.0f};
    const SurfaceQuality* surface = nullptr;
    float groundHeight = 64.0f;
    float bumpTravel = 0.0f; // how far the wheel may rise above its rest position
    float restOffset = 0.0f; // minus the rest compression
    uint8_t airborne = 0;
    float rollSpeed = 0.0f; // ground speed along the heading, units per second
    float stiffness = 0.0f;
    float damping = 0.0f;
    std::optional<CWheelSpring> spring; // none until the suspension is set up
    float springForce = 0.0f;           // the tyre's normal load
    uint8_t locked = 0;                 // held by the e-brake this step
    uint8_t skidLatch = 0;              // the skid decision was taken this step
    uint8_t skidding = 0;
    uint8_t lowDetail = 0; // set by the car from its distance to the camera
    int32_t sideTexture = -1;
    int32_t treadTexture = -1;
    CVector3 lastEmitPoint;
    CVector3 lastWakePoint;
    uint8_t emitted = 0;
    CSkidMark* skidMark = nullptr; // counted
    uint8_t inWater = 0;
    float rollAngle = 0.0f; // radians, kept in [0, 2 pi]
    int32_t placement = 0;
    CMatrix43 restFrame;    // car space: steering yaw; (mount x, tyre-bottom height, mount z)
    CVector3 mountPoint;    // wheel centre in car space at rest
    CVector3 contactPoint;  // bottom of the tyre, world space
    CVector3 slipVelocity;  // x sideways, y up, z along the heading
    float radius = 1.0f;    // height of the mount point above the car's origin
    float invRadius = 1.0f; // 1 / radius
    float rollingDrag = 0.0f;
    float maxBrakeForce = 0.0f; // brake torque / radius
    float grip = 0.0f;
    float skidGrip = 0.0f;
    float driveTorque = 0.0f;
    float slickTimer = -1.0f; // seconds still on oil

  private:
    // One pass of surface particles along the way from the last emission to the contact point.
    void emitParticles(float step);
    void drawQuad(CCameraView& view,
                  const CMatrix43& frame,
                  const CVector3 corners[4],
                  uint32_t colour,
                  uint8_t fog,
                  int32_t texture);
};
