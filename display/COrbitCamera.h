#pragma once

#include "display/CCamera.h"

class CObjectHeader;

// Mode 5, the editor's camera: sub-view 0 is a free eye flying over the ground, sub-view 1 an
// orbit around the target that follows the target's heading. Keys and five bindings steer it.
class COrbitCamera : public CCamera
{
  public:
    // zoomRate is kept in [0.05, 1] and distanceMax in [2, 80].
    COrbitCamera(float newPitchMax,
                 float newPitchStep,
                 float newYawPeriod,
                 float newYawStep,
                 float newDistanceMax,
                 float newZoomRate);

    bool computeView(CTerrain* terrain, float dt, CCameraParams& params, CMatrix43& out) override;
    void handleControls(uint32_t bits) override;
    bool wantsLineOfSight() const override { return false; }
    uint32_t subViewCount() const override { return 2; }

    // The focus point becomes the object's position; null changes nothing.
    void setFocus(const CObjectHeader* object);

    float pitchStep;
    float pitchMin = -1.3962632f;
    float pitchMax;
    float yawStep;
    float yawPeriod;
    float zoomRate;
    float distanceMax;
    CRamp speedRamp{0.0f, 0.0f, 0.5f};
    CRamp heightRamp{0.0f, 0.0f, 0.5f};
    CMatrix43 focus;

  private:
    void cycleEntity(CObjectHeader* current, bool forward);
    void viewObject(CObjectHeader* object);
};

// The heading of a frame as a quaternion about y: its forward axis flattened onto x-z, or its
// right axis when the forward axis is near vertical.
CQuaternion headingQuaternion(const CMatrix43& m);
