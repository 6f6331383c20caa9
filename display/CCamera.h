#pragma once

#include "core/CMatrix43.h"
#include "core/CQuaternion.h"
#include "core/CRamp.h"
#include "core/CVector3.h"

#include <cstdint>

class CObjectHeader;
class CTerrain;

// Control bits the camera manager hands to its cameras each step.
constexpr uint32_t CAMERA_LOOK_NEGATIVE = 0x01; // the look pair below -0.5
constexpr uint32_t CAMERA_LOOK_POSITIVE = 0x02; // the look pair above 0.5
constexpr uint32_t CAMERA_KEY_UP = 0x04;
constexpr uint32_t CAMERA_KEY_DOWN = 0x08;
constexpr uint32_t CAMERA_KEY_HOME = 0x10;
constexpr uint32_t CAMERA_KEY_END = 0x20;

// How a camera that does not write its own matrix describes its view to the manager's orbit.
struct CCameraParams
{
    float yaw = 0.0f;      // heading of the view direction, radians
    float pitch = 0.0f;    // downward tilt, radians (positive looks down)
    float roll = 0.0f;     // smoothed, never applied
    float distance = 1.0f; // eye-offset scale, times the subject's radius
    float back = 0.0f;     // offset along the view direction (negative: behind)
    float up = 0.0f;       // offset along world y
};

// An object a camera looks at, as it was at its last refresh. The record holds a reference.
class CCameraSubject
{
  public:
    CCameraSubject() = default;
    CCameraSubject(const CCameraSubject&) = delete;
    CCameraSubject& operator=(const CCameraSubject&) = delete;
    ~CCameraSubject() { setObject(nullptr); }

    // Moves the reference only when the object differs.
    void setObject(CObjectHeader* newObject);
    void refresh();
    // Keeps the eye out of the subject: a car's box enlarged by 0.5 (the eye rises along the
    // car's up axis to its top), any other subject's sphere of radius 1.2 near + r.
    void keepEyeOutside(CVector3& eye, float nearPlane) const;

    CObjectHeader* object = nullptr;
    CMatrix43 transform;
    CVector3 centre;
    float radius = 0.0f;
    CMatrix43 mounts[3];

  private:
    // boxMax: the box's maximum corner in the subject's own coordinates.
    void keepEyeOutsideBox(CVector3& eye, const CVector3& boxMax) const;
};

// What the seven cameras share. A camera reaches its manager, subjects and mode only through
// gCameraManager.
class CCamera
{
  public:
    CCamera() = default;
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;
    virtual ~CCamera() = default;

    // Either writes the whole camera-to-world matrix into out and answers true, or fills params
    // and answers false for the manager's orbit.
    virtual bool
    computeView(CTerrain* terrain, float dt, CCameraParams& params, CMatrix43& out) = 0;
    virtual void handleControls(uint32_t) {}
    virtual CObjectHeader* getTarget() const;
    virtual CObjectHeader* getSecondary() const;
    virtual CCameraSubject& getTargetSlot() const;
    virtual CCameraSubject& getSecondarySlot() const;
    virtual void resetSubView() { subView = 0; }
    virtual float getFieldOfView() const { return fieldOfView; }
    virtual bool isAvailable() const { return true; }
    virtual bool isStillValid() const { return true; }
    virtual bool wantsNearPlane() const { return false; }
    virtual bool hidesTarget() const { return false; }
    virtual bool isLookingAhead() const { return false; }
    virtual float defaultFieldOfView() const { return 90.0f; }
    virtual bool wantsLineOfSight() const { return true; }
    virtual bool isSubViewAvailable() const { return true; }
    virtual uint32_t subViewCount() const { return 1; }

    // Keeps the current sub-view when available, else the next available one; false, with the
    // index where it began, when none is.
    bool selectNextSubView();

    float yaw = 0.0f;
    float pitch = 0.0f;
    float distance = 0.0f;
    float height = 0.0f;
    float speed = 0.0f;
    float fieldOfView = 90.0f; // degrees
    CRamp yawRamp{0.0f, 0.0f, 0.2f};
    CRamp pitchRamp{0.0f, 0.0f, 0.5f};
    CRamp spareRamp{0.0f, 0.0f, 0.5f};
    CRamp distanceRamp{0.0f, 0.0f, 0.3f};
    CVector3 offset{0.0f, 2.0f, 0.0f};
    CQuaternion headingGoal;
    CQuaternion heading;
    uint32_t subView = 0;
};

// Mode 4: a stored frame, raised to stay above the ground.
class CFixedCamera : public CCamera
{
  public:
    CFixedCamera();
    bool computeView(CTerrain* terrain, float dt, CCameraParams& params, CMatrix43& out) override;
    bool wantsLineOfSight() const override { return false; }

    CMatrix43 frame;
    float groundMargin = 0.0f;
    bool followGround = true;
};

// The ground under x, z asked from far above (1e16), objects included.
float cameraGroundAt(const CTerrain* terrain, float x, float z);
// v scaled by 0.9999999 / |v|.
CVector3 cameraUnit(const CVector3& v);
