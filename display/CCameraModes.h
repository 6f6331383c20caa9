#pragma once

#include "display/CCamera.h"

// Mode 0: from the driver's seat ("POV" node, else the "frm-H_POV" frame), looking left, right
// or back under the look bits.
class CInteriorCamera : public CCamera
{
  public:
    CInteriorCamera();
    bool computeView(CTerrain* terrain, float dt, CCameraParams& params, CMatrix43& out) override;
    void handleControls(uint32_t bits) override;
    bool isStillValid() const override;
    bool wantsNearPlane() const override { return true; }
    bool hidesTarget() const override { return true; }
    bool isLookingAhead() const override;
    bool wantsLineOfSight() const override { return false; }

    float pitchMin = -0.1745329f;
    float pitchMax = 0.1745329f;
    float rollMin = -0.3490658f;
    float rollMax = 0.3490658f;
    float lookPositive = 1.570796f;
    float lookNegative = -1.570796f;
    float lookBack = -3.141592f;
    float roll = 0.0f;
};

// Mode 1: behind the target, turned by the look bits.
class CChaseCamera : public CCamera
{
  public:
    bool computeView(CTerrain* terrain, float dt, CCameraParams& params, CMatrix43& out) override;
    void handleControls(uint32_t bits) override;
    bool isLookingAhead() const override { return true; }
};

// Mode 2: behind one subject looking at the other; sub-view 1 swaps them.
class CTargetCamera : public CCamera
{
  public:
    bool computeView(CTerrain* terrain, float dt, CCameraParams& params, CMatrix43& out) override;
    CCameraSubject& getTargetSlot() const override;
    CCameraSubject& getSecondarySlot() const override;
    bool isAvailable() const override;
    bool isLookingAhead() const override { return subView == 0; }
    bool isSubViewAvailable() const override;
    uint32_t subViewCount() const override { return 2; }
};

// Mode 3: the actor's three mounts, then high above it (sub-view 3).
class CMountCamera : public CCamera
{
  public:
    bool computeView(CTerrain* terrain, float dt, CCameraParams& params, CMatrix43& out) override;
    bool isAvailable() const override { return isStillValid(); }
    bool isStillValid() const override;
    bool wantsNearPlane() const override { return subView < 3; }
    bool hidesTarget() const override;
    bool wantsLineOfSight() const override;
    bool isSubViewAvailable() const override;
    uint32_t subViewCount() const override { return 4; }
};

// Mode 6: circles the target at 38 degrees per second.
class CCircleCamera : public CCamera
{
  public:
    bool computeView(CTerrain* terrain, float dt, CCameraParams& params, CMatrix43& out) override;

    float angle = 0.0f;
};
