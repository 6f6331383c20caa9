/*
 * Builds the static collision shapes. Each constructor fills in the centre, radius and bounds kept
 * by the base volume and calls updateCornerCells last, once the bounds are in place.
 */
#include "physics/CShapeVolumes.h"

#include "core/CObjectHeader.h"

#include <utility>

CSegmentVolume::CSegmentVolume(CObjectHeader* ownerObject, const CVector3& a, const CVector3& b)
    : CCollisionVolume(ownerObject), endA(a), endB(b)
{
    previousCentre = a;
    currentCentre = a;
    const CVector3 half = vectorScale(0.5f, vectorSubtract(a, b));
    localCentre = vectorScale(0.5f, vectorAdd(a, b));
    radius = half.length();
    boundsMin = a;
    boundsMax = b;
    // Orders the bounds axis by axis, since the ends may come in either order: (3, 0, 5) and (1,
    // 2, 4) give (1, 0, 4) to (3, 2, 5).
    for (float CVector3::*axis : {&CVector3::x, &CVector3::y, &CVector3::z})
    {
        if (boundsMin.*axis > boundsMax.*axis)
        {
            std::swap(boundsMin.*axis, boundsMax.*axis);
        }
    }
    updateCornerCells();
}

int CSegmentVolume::getType() const { return TYPE; }

CFixedBoxVolume::CFixedBoxVolume(CObjectHeader* ownerObject,
                                 const CVector3& maxCorner,
                                 const CVector3& minCorner)
    : CCollisionVolume(ownerObject)
{
    // Half the diagonal serves as the radius, so the sphere holds the box however the owner is
    // turned; a 2 x 4 x 4 box gets radius 3. Without an owner the corners count as world points.
    const CVector3 half = vectorScale(0.5f, vectorSubtract(maxCorner, minCorner));
    localCentre = vectorAdd(minCorner, half);
    radius = half.length();
    currentCentre =
        ownerObject != nullptr ? localCentre.transformPoint(ownerObject->transform) : localCentre;
    previousCentre = currentCentre;
    setBoundsAroundCentre();
    updateCornerCells();
}

int CFixedBoxVolume::getType() const { return TYPE; }

CSphereVolume::CSphereVolume(CObjectHeader* ownerObject, const CVector3& centre, float sphereRadius)
    : CCollisionVolume(ownerObject)
{
    // The centre is already in world space, so unlike the box it is not put through the owner's
    // transform.
    localCentre = centre;
    previousCentre = centre;
    currentCentre = centre;
    radius = sphereRadius;
    setBoundsAroundCentre();
    updateCornerCells();
}

int CSphereVolume::getType() const { return TYPE; }
