/*
 * Works out where each camera mode stands and looks. A mode's computeView either writes a finished
 * matrix to out and returns true, or fills yaw, pitch, distance and offsets in params and returns
 * false, which leaves the matrix to the orbit code of CCameraManager. handleControls sets the
 * wanted yaw from the look bits beforehand, and computeView then reads it. The target and mount
 * modes take their subjects straight from gCameraManager, so the manager must exist before they
 * are asked anything.
 */
#include "display/CCameraModes.h"

#include "core/CEntity.h"
#include "core/CObjectHeader.h"
#include "core/NumericHelpers.h"
#include "core/WorldGlobals.h"
#include "display/CCameraManager.h"
#include "display/CameraGlobals.h"
#include "objects/CPedestrian.h"

#include <algorithm>
#include <cmath>

namespace
{

const uint32_t PEDESTRIAN_TAG = typeTag("PEDO");
const uint32_t BUNKER_TAG = typeTag("BUNK");
const uint32_t VEHICLE_TAG = typeTag("VHCL");
const uint32_t CAR_TAG = 0x43415200u; // 'C', 'A', 'R', 0

// An empty slot matches no tag, so callers can pass a null target; CMountCamera::isStillValid
// therefore holds for an empty slot.
bool objectIs(const CObjectHeader* object, uint32_t tag)
{
    return object != nullptr && object->isKindOf(tag);
}

CMatrix43 rotationRows(const CVector3& r0, const CVector3& r1, const CVector3& r2)
{
    CMatrix43 m;
    m.setRow(0, r0);
    m.setRow(1, r1);
    m.setRow(2, r2);
    return m;
}

CMatrix43 chain(std::initializer_list<CMatrix43> matrices)
{
    CMatrix43 out;
    for (const CMatrix43& m : matrices)
    {
        // Matrices act on row vectors, so the first in the list is applied first. The product
        // starts from the default matrix, which has to be the identity, and out is both operand
        // and destination.
        matrixMultiply(out, out, m);
    }
    return out;
}

} // namespace

CInteriorCamera::CInteriorCamera() { yawRamp.target = yaw; }

void CInteriorCamera::handleControls(uint32_t bits)
{
    if ((bits & CAMERA_LOOK_POSITIVE) != 0)
    {
        // max and min keep a yaw already further round. After looking back at -3.14 the negative
        // bit leaves the yaw there, while the positive bit brings it to 1.57.
        yaw = std::max(yaw, lookPositive);
    }
    else if ((bits & CAMERA_LOOK_NEGATIVE) != 0)
    {
        yaw = std::min(yaw, lookNegative);
    }
    else if ((bits & CAMERA_KEY_DOWN) != 0)
    {
        yaw = std::min(yaw, lookBack);
    }
    else
    {
        yaw = 0.0f;
    }
}

bool CInteriorCamera::isStillValid() const { return getTargetSlot().object != nullptr; }

// Tests the smoothed yaw rather than the wanted one, so it stays false while the view is still
// swinging back, until within 12 degrees of ahead.
bool CInteriorCamera::isLookingAhead() const { return std::fabs(yawRamp.value) < 0.20943948f; }

bool CInteriorCamera::computeView(CTerrain*, float dt, CCameraParams&, CMatrix43& out)
{
    CObjectHeader* object = getTarget();
    if (!objectIs(object, CEntity::TAG))
    {
        return false;
    }
    auto* entity = static_cast<CEntity*>(object);
    if (CHierarchyNode* node = entity->findNode("POV", true))
    {
        out = object->isKindOf(CPedestrian::TAG)
                  ? static_cast<CPedestrian*>(object)->viewTransform()
                  : node->getWorldTransform(nullptr);
        return true;
    }
    const float p = std::clamp(pitch, pitchMin, pitchMax);
    const CMatrix43 x =
        rotationRows({1, 0, 0}, {0, std::cos(p), std::sin(p)}, {0, -std::sin(p), std::cos(p)});
    const float r = std::clamp(roll, rollMin, rollMax);
    const CMatrix43 z =
        rotationRows({std::cos(r), -std::sin(r), 0}, {std::sin(r), std::cos(r), 0}, {0, 0, 1});
    yawRamp.setTarget(yaw).update(dt);
    // With the sign turned, the z row is (sin yaw, 0, cos yaw): a yaw of 1.57 looks along +x.
    const float a = -yawRamp.value;
    const CMatrix43 y =
        rotationRows({std::cos(a), 0, std::sin(a)}, {0, 1, 0}, {-std::sin(a), 0, std::cos(a)});
    const CMatrix43& w = object->transform;
    const MeshFrame* frame =
        entity->geometry ? entity->geometry->findFrame("frm-H_POV", 0, false) : nullptr;
    if (frame != nullptr)
    {
        CMatrix43 t;
        t.setRow(3, frame->transform.row(3));
        // The frame offset sits between yaw and roll, so yaw and pitch turn about the eye while
        // roll also swings the eye about the object's origin.
        out = chain({x, y, t, z, w});
    }
    else
    {
        out = chain({x, z, y, w});
    }
    return true;
}

void CChaseCamera::handleControls(uint32_t bits)
{
    if ((bits & CAMERA_LOOK_POSITIVE) != 0)
    {
        yaw = 1.570796f;
    }
    else if ((bits & CAMERA_LOOK_NEGATIVE) != 0)
    {
        yaw = -1.570796f;
    }
    else if ((bits & CAMERA_KEY_DOWN) != 0)
    {
        yaw = std::max(yaw, 3.141592f);
    }
    else
    {
        yaw = 0.0f;
    }
}

bool CChaseCamera::computeView(CTerrain*, float, CCameraParams& params, CMatrix43&)
{
    const CCameraSubject& subject = getTargetSlot();
    // The heading is that of the subject's z row on the ground plane; a row of (1, 0, 0) gives pi
    // / 2 before the look yaw is added.
    params.yaw = std::atan2(subject.transform.m[2][0], subject.transform.m[2][2]) + yaw;
    params.pitch = 0.1745329f;
    // The cap takes over below a radius of about 3.67: radius 5 gives 1.1, radius 2 would give
    // 2.75 and gets 1.5.
    params.distance = std::min(5.5f / subject.radius, 1.5f);
    params.back = -1.57f;
    params.up = 0.5f;
    return false;
}

CCameraSubject& CTargetCamera::getTargetSlot() const
{
    return subView == 0 ? gCameraManager->target : gCameraManager->secondary;
}

CCameraSubject& CTargetCamera::getSecondarySlot() const
{
    return subView == 0 ? gCameraManager->secondary : gCameraManager->target;
}

bool CTargetCamera::isAvailable() const
{
    // While mode 2 is current it stays available even if the secondary slot empties.
    return gCameraManager->mode == 2 || gCameraManager->secondary.object != nullptr;
}

bool CTargetCamera::isSubViewAvailable() const
{
    if (getTargetSlot().object == gViewedObject)
    {
        return true;
    }
    const CVector3 d =
        vectorSubtract(gCameraManager->target.centre, gCameraManager->secondary.centre);
    // Squared distance, so the limit is 150 units between the two centres.
    return d.dot(d) <= 22500.0f;
}

bool CTargetCamera::computeView(CTerrain*, float, CCameraParams& params, CMatrix43&)
{
    const CCameraSubject& a = getTargetSlot();
    const CCameraSubject& b = getSecondarySlot();
    float back = -2.5f;
    float up = 0.8f;
    if (a.radius < 1.1f)
    {
        back *= 1.5f;
        up *= 1.5f;
    }
    // The aim starts from a point shifted along y by back radii: for radius 2 that is 5 below the
    // centre.
    const CVector3 v = vectorAdd(a.centre, {0.0f, back * a.radius, 0.0f});
    // asin below needs a unit vector.
    const CVector3 d = cameraUnit(vectorSubtract(b.centre, v));
    params.yaw = std::atan2(d.x, d.z);
    params.pitch = std::asin(d.y);
    params.distance = std::min(7.0f / a.radius, 1.0f);
    params.back = back;
    params.up = up;
    return false;
}

bool CMountCamera::isStillValid() const { return !objectIs(getTarget(), BUNKER_TAG); }

bool CMountCamera::hidesTarget() const
{
    return subView == 2 && objectIs(getTarget(), VEHICLE_TAG);
}

bool CMountCamera::wantsLineOfSight() const
{
    return !objectIs(getTarget(), CAR_TAG) && subView <= 2;
}

bool CMountCamera::isSubViewAvailable() const
{
    // A null flag pointer counts as above ground.
    return !(subView == 3 && gWorldUnderground != nullptr && *gWorldUnderground != 0);
}

bool CMountCamera::computeView(CTerrain*, float, CCameraParams& params, CMatrix43& out)
{
    const CCameraSubject& subject = gCameraManager->target;
    if (subView <= 2)
    {
        matrixMultiply(out, subject.mounts[subView], subject.transform);
        return true;
    }
    if (subView == 3)
    {
        // Just short of pi / 2; yaw is left as the caller set it.
        params.pitch = 1.5706964f;
        params.up = std::min(50.0f / subject.radius, 20.0f);
        return false;
    }
    return true;
}

bool CCircleCamera::computeView(CTerrain*, float dt, CCameraParams& params, CMatrix43&)
{
    // The cap of 36 degrees bites when a frame lasts longer than about 0.95 s.
    const float step = std::min(0.663225f * dt, 0.6283185f);
    // Wraps to -pi..pi so the angle never grows: 3.2 becomes about -3.083.
    angle = float(ieeeRemainder(angle + step, 6.2831854820251465));
    params.yaw = angle;
    params.pitch = 0.2617993f;
    params.back = -1.7f;
    params.distance = 2.4f;
    return false;
}
