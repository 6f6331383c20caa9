/*
 * Lays tyre tracks as strips of paired points and chains the segments through the shared
 * gSkidMarks list. A new segment links itself at the head; addPoint extends it until it is full.
 */
#include "objects/CSkidMark.h"

#include <cmath>

CSkidMarkList* gSkidMarks = nullptr;

CSkidMark::CSkidMark(const CVector3& point) : CLinkedObject(nullptr)
{
    rungs[0][0] = CVector3(point.x, point.y + RAISE, point.z);
    if (gSkidMarks == nullptr)
    {
        return;
    }
    addRef(); // the list's reference
    next = gSkidMarks->head;
    previous = nullptr;
    if (gSkidMarks->head != nullptr)
    {
        gSkidMarks->head->previous = this;
    }
    else
    {
        gSkidMarks->tail = this;
    }
    gSkidMarks->head = this;
    ++gSkidMarks->count;
}

CSkidMark* CSkidMark::addPoint(const CVector3& p)
{
    if (pointCount >= MAX_POINTS)
    {
        return new CSkidMark(p);
    }
    const CVector3& q = rungs[pointCount - 1][0];
    const float dx = p.x - q.x;
    const float dz = p.z - q.z;
    const float dist = std::sqrt(dx * dx + dz * dz);
    if (dist < MIN_SPACING)
    {
        return nullptr;
    }
    // Scales the step to the side offset: a step of dz = 2 gives k = 0.1 and a side point 0.2
    // along x.
    const float k = WIDTH / dist;
    rungs[pointCount][0] = CVector3(p.x, p.y + RAISE, p.z);
    rungs[pointCount][1] = CVector3(p.x + dz * k, p.y + RAISE, p.z - dx * k);
    // The first rung has no direction until a second point arrives.
    if (pointCount == 1)
    {
        rungs[0][1] = CVector3(q.x + dz * k, q.y, q.z - dx * k);
    }
    ++pointCount;
    return nullptr;
}
