#pragma once

#include "core/CRefCounted.h"
#include "display/CCamera.h"
#include "display/CameraGlobals.h"

#include <cstdint>
#include <memory>

class CCameraView;
class COrbitCamera;

constexpr int CAMERA_MODES = 7;
constexpr int CAMERA_MODE_FIXED = 4;
constexpr int CAMERA_MODE_ORBIT = 5;
constexpr int CAMERA_MODE_SAVED = 7; // setMode: back to the mode saved by the switch to 4

// Owns the seven cameras and the two subjects they look at, switches cameras by mode, turns a
// camera's parameters into a matrix by a smoothed orbit, keeps terrain out of the line of sight
// and hands the matrix and field of view to the camera view each frame.
class CCameraManager : public CRefCounted
{
  public:
    CCameraManager();
    ~CCameraManager() override;

    void setMode(int newMode);
    void setTarget(CObjectHeader* object);
    void update(CCameraView& view, CTerrain* terrain);
    void step(CCameraView& view, CTerrain* terrain, float dt);

    bool currentHidesTarget() const;
    bool currentWantsNearPlane() const;
    float currentNearPlane() const { return currentWantsNearPlane() ? 0.1f : 0.5f; }
    CCameraSubject& currentSubject() const;
    CCamera* camera(int index) const { return cameras[index].get(); }
    COrbitCamera& orbitCamera() const;

    void computeOrbit(CTerrain* terrain, float dt, CCameraParams& params, CMatrix43& m);
    void applyLineOfSight(CTerrain* terrain, CMatrix43& m, float dt);

    std::unique_ptr<CCamera> cameras[CAMERA_MODES];
    int32_t mode = 1;
    int32_t savedMode = 1;
    bool orbitPrimed = false;
    const CObjectHeader* lastOrbitSubject = nullptr; // compared, never followed
    int32_t lastOrbitMode = 7;
    int32_t lastOrbitSubView = -1;
    CRamp yawRamp{0.0f, 0.0f, 0.25f};
    CRamp pitchRamp{0.0f, 0.0f, 0.3f};
    CRamp rollRamp{0.0f, 0.0f, 0.5f};
    CRamp distanceRamp{0.0f, 0.0f, 0.5f};
    CRamp backRamp{0.0f, 0.0f, 0.5f};
    CRamp upRamp{0.0f, 0.0f, 0.5f};
    float eyeDistance = 0.0f;
    CCameraSubject target;
    CCameraSubject secondary;

  private:
    uint32_t controlBits() const;
    bool orbitStillPrimed() const;
};

// How far from a toward b the eye may stand before terrain comes within the near plane of it;
// 1e8 when nothing limits it.
float cameraClearance(
    CTerrain* terrain, const CVector3& a, const CVector3& b, CObjectHeader* object, float near);
bool segmentBlocked(CTerrain* terrain,
                    const CVector3& from,
                    const CVector3& to,
                    CObjectHeader* object);
