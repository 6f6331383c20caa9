#pragma once

#include "core/CVector3.h"

#include <array>
#include <cstdint>
#include <utility>

class CRoad;
struct SurfaceQuality;

// A run of a road's cross-sections inside one terrain cluster: segments firstPoint ..
// lastPoint - 1, segment i joining cross-sections i and i + 1. Neighbouring spans of one road
// overlap by the segments that cross a cluster border.
class CRoadSpan
{
  public:
    CRoadSpan(CRoad* spanRoad, int32_t first, int32_t last)
        : road(spanRoad), firstPoint(first), lastPoint(last)
    {
    }
    virtual ~CRoadSpan() = default;

    // The road's surface when the point lies on one of the run's segments, else null.
    void surfaceAt(float x, float z, const SurfaceQuality** out) const;
    // In x-z, with a margin of 0.01 so that shared edges count for both triangles.
    static bool
    insideTriangleXZ(float x, float z, const CVector3& p0, const CVector3& p1, const CVector3& p2);

    CRoad* road; // not counted
    int32_t firstPoint;
    int32_t lastPoint;
};

// The cells (column, row) one strip segment touches, from the box of its four corners: slot 0
// (low, low), 1 (high x), 2 (high z), 3 (high, high); slots that repeat a cell are (-1, -1).
void roadSegmentCells(std::array<std::pair<int, int>, 4>& cells,
                      const CVector3& a0,
                      const CVector3& b0,
                      const CVector3& a1,
                      const CVector3& b1);
