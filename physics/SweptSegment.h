#pragma once

#include "core/CVector3.h"

// The earliest moment before t at which a segment whose ends move linearly (end A from a0 to
// a1, end B from b0 to b1) passes over one of the twelve edges of the box of half extents e
// about the origin. Answers 0 when there is none; otherwise lowers t to the crossing's time,
// sets u to its place along the segment (0 at A, 1 at B) and answers the crossed edge's
// direction: 1 along z, 2 along y, 3 along x.
int sweepSegmentAgainstBoxEdges(const CVector3& a0,
                                const CVector3& b0,
                                const CVector3& a1,
                                const CVector3& b1,
                                const CVector3& e,
                                float& t,
                                float& u);
