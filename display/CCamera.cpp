#include "display/CCamera.h"

#include "core/CObjectHeader.h"
#include "display/CCameraManager.h"
#include "terrain/CTerrain.h"

#include <cmath>

void CCameraSubject::setObject(CObjectHeader* newObject)
{
    if (newObject == object)
    {
        return;
    }
    if (newObject != nullptr)
    {
        newObject->addRef();
    }
    if (object != nullptr)
    {
        object->release();
    }
    object = newObject;
}

// Pedestrians, bunkers and actors would give their carrier, seat and mount transforms here; none
// of those classes is built in this program, so every subject offers its own transform and the
// mounts keep what they held.
void CCameraSubject::refresh()
{
    if (object == nullptr)
    {
        return;
    }
    transform = object->transform;
    centre = object->localCentre.transformPoint(transform);
    radius = object->localRadius;
}

void CCameraSubject::keepEyeOutside(CVector3& eye, float nearPlane) const
{
    const float reach = 1.2f * nearPlane + radius;
    const CVector3 d = vectorSubtract(eye, centre);
    if (d.dot(d) > reach * reach)
    {
        return;
    }
    eye.y = centre.y + std::sqrt(reach * reach - (d.x * d.x + d.z * d.z));
}

CObjectHeader* CCamera::getTarget() const { return getTargetSlot().object; }

CObjectHeader* CCamera::getSecondary() const { return getSecondarySlot().object; }

CCameraSubject& CCamera::getTargetSlot() const { return gCameraManager->target; }

CCameraSubject& CCamera::getSecondarySlot() const { return gCameraManager->secondary; }

bool CCamera::selectNextSubView()
{
    const uint32_t start = subView;
    while (!isSubViewAvailable())
    {
        subView = (subView + 1) % subViewCount();
        if (subView == start)
        {
            return false;
        }
    }
    return true;
}

CFixedCamera::CFixedCamera()
{
    frame.setFrame({1800.0f, 20.0f, 1800.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
}

bool CFixedCamera::computeView(CTerrain* terrain, float, CCameraParams&, CMatrix43& out)
{
    if (followGround)
    {
        const float ground = cameraGroundAt(terrain, frame.m[3][0], frame.m[3][2]) + groundMargin;
        frame.m[3][1] = std::max(frame.m[3][1], ground);
    }
    out = frame;
    return true;
}

float cameraGroundAt(const CTerrain* terrain, float x, float z)
{
    return terrain != nullptr ? terrain->groundAt(x, 1.0e16f, z, nullptr, nullptr, true)
                              : groundHeightAt(x, 1.0e16f, z, nullptr, nullptr, true);
}

CVector3 cameraUnit(const CVector3& v) { return vectorScale(0.9999999f / v.length(), v); }
