/*
 * Keeps a box collision volume's world-space data: its centre now and before, bounds around the
 * path between them, and its corners. The fixed box computes these once from its own transform,
 * while the moving one follows its owner and recomputes them on each update. The centre must be
 * moved before the bounds are computed, since the bounds span both centres. The moving box also
 * places its corners at the start of the motion, taken from the owner's rigid body.
 */
#include "physics/CBoxVolumes.h"

#include "core/CEntity.h"
#include "core/CObjectHeader.h"
#include "physics/CRigidBody.h"

#include <algorithm>

// The maximum corner comes before the minimum. Corners (2, 1, 3) and (-2, -1, -1) give half
// extents (2, 1, 2), local centre (0, 0, 1) and radius 3, the sphere that encloses the box in any
// rotation.
COrientedBoxVolume::COrientedBoxVolume(CObjectHeader* ownerObject,
                                       const CVector3& maxBoxCorner,
                                       const CVector3& minBoxCorner)
    : CCollisionVolume(ownerObject), maxCorner(maxBoxCorner), minCorner(minBoxCorner)
{
    const CVector3 half = vectorScale(0.5f, vectorSubtract(maxCorner, minCorner));
    localCentre = vectorAdd(minCorner, half);
    radius = half.length();
}

COrientedBoxVolume::COrientedBoxVolume(CObjectHeader* ownerObject,
                                       const CVector3& maxBoxCorner,
                                       const CVector3& minBoxCorner,
                                       const CMatrix43& transform)
    : COrientedBoxVolume(ownerObject, maxBoxCorner, minBoxCorner)
{
    boxTransform = transform;
    currentCentre = localCentre.transformPoint(boxTransform);
    // Equal centres make the displacement seen by updateCentre zero, so the fixed box starts
    // without a sweep.
    previousCentre = currentCentre;
    updateCentre();
    computeSweptBounds();
    updateCornerCells();
    updateWorldCorners();
}

int COrientedBoxVolume::getType() const { return TYPE; }

CVector3 COrientedBoxVolume::halfExtents() const
{
    return vectorScale(0.5f, vectorSubtract(maxCorner, minCorner));
}

void COrientedBoxVolume::computeSweptBounds()
{
    // Padding by the radius instead of the half extents makes the bounds hold for any rotation
    // along the way. A centre going from x = 2 to x = 5 with radius 3 gives -1 to 8.
    const CVector3 r{radius, radius, radius};
    boundsMin = vectorSubtract(CVector3(std::min(currentCentre.x, previousCentre.x),
                                        std::min(currentCentre.y, previousCentre.y),
                                        std::min(currentCentre.z, previousCentre.z)),
                               r);
    boundsMax = vectorAdd(CVector3(std::max(currentCentre.x, previousCentre.x),
                                   std::max(currentCentre.y, previousCentre.y),
                                   std::max(currentCentre.z, previousCentre.z)),
                          r);
}

void COrientedBoxVolume::updateCentre() { moveCentre(boxTransform); }

void COrientedBoxVolume::moveCentre(const CMatrix43& frame)
{
    const CVector3 old = currentCentre;
    frame.transformPoints(&currentCentre, &localCentre, 1);
    const CVector3 d = vectorSubtract(currentCentre, previousCentre);
    // The displacement is measured from the previousCentre still stored from the call before: with
    // previous 0, current 1 and a new centre 2 it is 2, and previousCentre then becomes 1. Past
    // the limit both centres are made equal, so a jump does not produce bounds stretching over the
    // whole gap.
    previousCentre = d.dot(d) <= MAX_SWEEP_SQUARED ? old : currentCentre;
}

void COrientedBoxVolume::updateWorldCorners() { placeCorners(worldCorners, boxTransform); }

void COrientedBoxVolume::placeCorners(CVector3* out, const CMatrix43& frame) const
{
    const CVector3& hi = maxCorner;
    const CVector3& lo = minCorner;
    // The edge table in BoxClipping.cpp indexes corners in this order, so the two must change
    // together.
    const CVector3 local[CORNER_COUNT] = {
        {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, hi.y, hi.z},
        {hi.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, lo.y, lo.z}};
    const CVector3 right = frame.row(0);
    const CVector3 up = frame.row(1);
    const CVector3 forward = frame.row(2);
    for (int i = 0; i < CORNER_COUNT; ++i)
    {
        // Rows 0 to 2 of the frame are the box's axes and row 3 its origin, so a corner is the
        // origin plus its coordinates times the axes.
        out[i] = vectorAdd(vectorAdd(vectorAdd(frame.row(3), vectorScale(local[i].x, right)),
                                     vectorScale(local[i].y, up)),
                           vectorScale(local[i].z, forward));
    }
}

CMovingBoxVolume::CMovingBoxVolume(CObjectHeader* ownerObject,
                                   const CVector3& maxBoxCorner,
                                   const CVector3& minBoxCorner)
    : COrientedBoxVolume(ownerObject, maxBoxCorner, minBoxCorner)
{
    // Starting both centres at the owner's present place keeps the first update from sweeping in
    // from an unrelated point.
    currentCentre =
        ownerObject != nullptr ? localCentre.transformPoint(ownerObject->transform) : localCentre;
    previousCentre = currentCentre;
    staticFlag = false;
}

int CMovingBoxVolume::getType() const { return TYPE; }

void CMovingBoxVolume::updateCentre()
{
    if (owner == nullptr)
    {
        moveCentre(boxTransform);
        return;
    }
    moveCentre(owner->transform);
    // The owner's bounding sphere is overwritten with this box's; with several moving boxes on one
    // owner, the last one updated decides it.
    owner->worldCentre = currentCentre;
    owner->worldRadius = radius;
}

void CMovingBoxVolume::update(int32_t stamp)
{
    CCollisionVolume::update(stamp);
    updateCentre();
    computeSweptBounds();
    updateCornerCells();
    updateWorldCorners();
    collidedThisUpdate = false;
}

void CMovingBoxVolume::updateWorldCorners()
{
    const CMatrix43& frame = owner != nullptr ? owner->transform : boxTransform;
    placeCorners(worldCorners, frame);
    CMatrix43 start;
    if (!getStartFrame(start))
    {
        // With no earlier frame to use, start and end corners coincide, which reads as no motion.
        std::copy(std::begin(worldCorners), std::end(worldCorners), std::begin(startCorners));
        return;
    }
    placeCorners(startCorners, start);
}

bool CMovingBoxVolume::getStartFrame(CMatrix43& out) const
{
    const CEntity* entity = ownerEntity();
    if (entity == nullptr || entity->rigidBody == nullptr)
    {
        return false;
    }
    entity->rigidBody->getPreviousTransform(out);
    CVector3 offset;
    // The rigid body's origin sits at rigidBodyOrigin in the entity's frame, so that offset,
    // turned by the earlier rotation, is taken off to get the entity's own origin. Unrotated, a
    // body at (5, 3, 0) with offset (0, 1, 0) puts the entity at (5, 2, 0).
    out.rotateVector(offset, entity->rigidBodyOrigin);
    out.setRow(3, vectorSubtract(out.row(3), offset));
    return true;
}

const CMatrix43& CMovingBoxVolume::worldFrame() const
{
    // The result refers to the live transform, so it changes as the owner moves; copy it to keep a
    // frame.
    return owner != nullptr ? owner->transform : boxTransform;
}
