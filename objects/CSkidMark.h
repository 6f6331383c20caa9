#pragma once

#include "core/CNamedObject.h"
#include "core/CVector3.h"

#include <cstdint>

class CSkidMark;

// The running game's skid marks, newest first; it holds one reference to each segment. The
// editor never creates it.
struct CSkidMarkList
{
    CSkidMark* head = nullptr;
    CSkidMark* tail = nullptr;
    int32_t count = 0;
};

extern CSkidMarkList* gSkidMarks;

// One segment of a sliding wheel's track: up to 32 rungs, each the track point raised 0.05 and a
// point 0.2 to its side, at right angles to the direction of travel.
class CSkidMark : public CLinkedObject
{
  public:
    static constexpr int32_t MAX_POINTS = 32;
    static constexpr float RAISE = 0.05f;      // above the ground point
    static constexpr float WIDTH = 0.2f;       // to the side point
    static constexpr float MIN_SPACING = 0.4f; // horizontal distance between rungs

    // A new segment at the point, linked at the front of gSkidMarks when that list exists.
    explicit CSkidMark(const CVector3& point);

    // Extends the strip; a full segment starts a new one at the point and returns it with one
    // reference for the caller. Otherwise null (also for a point too near the last rung).
    CSkidMark* addPoint(const CVector3& point);

    int32_t pointCount = 1;
    CVector3 rungs[MAX_POINTS][2]; // track point, side point
};
