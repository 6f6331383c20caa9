/*
 * Holds what the cameras share: the record of a watched object, sub-view selection, the fixed
 * camera and ground and vector helpers. A subject's refresh copies the object's placement into the
 * record, and the keepEye functions work from that copy, so refresh must come first. Cameras reach
 * their subjects through gCameraManager, which must exist before a slot is asked for.
 */
#include "display/CCamera.h"

#include "core/CObjectHeader.h"
#include "display/CCameraManager.h"
#include "objects/CActor.h"
#include "objects/CPedestrian.h"
#include "terrain/CTerrain.h"
#include "vehicles/CBunker.h"
#include "vehicles/CCar.h"

#include <cmath>

void CCameraSubject::setObject(CObjectHeader* newObject)
{
    if (newObject == object)
    {
        return;
    }
    if (newObject != nullptr)
    {
        // The new reference is taken before the old one is dropped, so a new object kept alive
        // only by the old one survives the change.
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
    if (object->isKindOf(CPedestrian::TAG))
    {
        static_cast<CPedestrian*>(object)->getCarrierTransform(transform);
    }
    else if (object->isKindOf(CBunker::TAG))
    {
        transform = static_cast<CBunker*>(object)->seatTransform();
    }
    else
    {
        transform = object->transform;
    }
    // The centre uses the transform chosen above, so a pedestrian's centre follows its carrier
    // transform.
    centre = object->localCentre.transformPoint(transform);
    radius = object->localRadius;
    // Objects that are not actors leave the mounts as the last actor had them.
    if (object->isKindOf(CActor::TAG))
    {
        for (int i = 0; i < 3; ++i)
        {
            static_cast<CActor*>(object)->getMountTransform(mounts[i], i);
        }
    }
}

void CCameraSubject::keepEyeOutside(CVector3& eye, float nearPlane) const
{
    if (object != nullptr && object->isKindOf(CCar::TAG))
    {
        keepEyeOutsideBox(eye, static_cast<const CCar&>(*object).boxMax);
        return;
    }
    const float reach = 1.2f * nearPlane + radius;
    const CVector3 d = vectorSubtract(eye, centre);
    if (d.dot(d) > reach * reach)
    {
        return;
    }
    // Only the height changes. With near plane 2.5 and radius 2, reach is 5; an eye 3 to the side
    // and 1 above the centre is lifted to sqrt(25 - 9) = 4 above it. The root is never of a
    // negative number, because the eye was found within reach.
    eye.y = centre.y + std::sqrt(reach * reach - (d.x * d.x + d.z * d.z));
}

void CCameraSubject::keepEyeOutsideBox(CVector3& eye, const CVector3& boxMax) const
{
    CMatrix43 inverse;
    transform.inverse(inverse);
    const CVector3 middle = centre.transformPoint(inverse);
    CVector3 e = vectorSubtract(eye.transformPoint(inverse), middle);
    // The box is taken as symmetric about middle, in the subject's coordinates. With boxMax.y 1.5
    // and middle.y 0.5, half.y is 1.5, so an eye inside moves to local height 2.0, which is 0.5
    // above the box.
    const CVector3 half = vectorAdd(vectorSubtract(boxMax, middle), CVector3(0.5f, 0.5f, 0.5f));
    if (std::fabs(e.x) <= half.x && std::fabs(e.y) <= half.y && std::fabs(e.z) <= half.z)
    {
        e.y = half.y;
        eye = vectorAdd(e, middle).transformPoint(transform);
    }
}

CObjectHeader* CCamera::getTarget() const { return getTargetSlot().object; }

CObjectHeader* CCamera::getSecondary() const { return getSecondarySlot().object; }

CCameraSubject& CCamera::getTargetSlot() const { return gCameraManager->target; }

CCameraSubject& CCamera::getSecondarySlot() const { return gCameraManager->secondary; }

bool CCamera::selectNextSubView()
{
    // With four sub-views and start 2, the order tried is 2, 3, 0, 1. subView must be below
    // subViewCount() on entry, or the search may never meet start again and so never end.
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
        // The raise is stored in frame itself, so the camera does not sink back when the ground
        // below it falls.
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

// v must not be zero: its length is the divisor.
CVector3 cameraUnit(const CVector3& v) { return vectorScale(0.9999999f / v.length(), v); }
