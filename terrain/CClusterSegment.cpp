// Segment tests of one cluster: its objects (through their collision volumes) and its ground.
#include "core/CHierarchyNode.h"
#include "objects/CStructure.h"
#include "physics/CCollisionVolume.h"
#include "terrain/CHeightCluster.h"
#include "terrain/SegmentHit.h"

#include <cmath>

namespace
{

// Whether the obstacle probe sees the owner of a static volume.
bool isStaticObstacle(CObjectHeader* owner)
{
    // For a structure the answer rests on these two flags alone, since the return here comes
    // before the CTF base check.
    if (owner->isKindOf(CStructure::TAG))
    {
        const auto* structure = static_cast<const CStructure*>(owner);
        return structure->driveable == 0 && structure->breakaway == 0;
    }
    return !owner->isKindOf(CTF_BASE_TAG);
}

// Full mode asks for an exact hit on the owner's node tree, while obstacle mode settles for a
// circle in x-z around its bounding sphere. Any other mode reports no hit.
bool hitsOwner(CObjectHeader* owner,
               bool fromStaticList,
               const CVector3& from,
               const CVector3& to,
               SegmentHit& hit,
               int mode)
{
    if (mode == SEGMENT_FULL)
    {
        const float sphere[4] = {owner->worldCentre.x, owner->worldCentre.y, owner->worldCentre.z,
                                 owner->worldRadius};
        float t = 0.0f;
        // The sphere is a cheap rejection before the tree is walked, and its t is dropped because
        // only the tree test receives hit. The tag check must come before the cast; owners of
        // other kinds cannot be hit in this mode.
        return owner->isKindOf(CHierarchyNode::TAG) && segmentHitsSphere(sphere, from, to, t) &&
               intersectObjectTree(static_cast<CHierarchyNode*>(owner), from, to, hit);
    }
    // Owners from the moving list skip isStaticObstacle, so they are obstacles whatever their
    // kind.
    if (mode != SEGMENT_OBSTACLES || (fromStaticList && !isStaticObstacle(owner)))
    {
        return false;
    }
    const CVector3& c = owner->worldCentre;
    const float r = owner->worldRadius;
    // Only the start height counts: with a radius of 10, from.y must lie less than 12 from the
    // centre. The negated comparison also turns away NaN.
    if (!(std::fabs(from.y - c.y) < 1.2f * r))
    {
        return false;
    }
    const float circle[4] = {c.x, 0.0f, c.z, r + 1.0f};
    const CVector3 start{from.x, 0.0f, from.z};
    // The ray runs along hit.unitDirection as the caller left it; nothing here derives it from the
    // two end points.
    if (!rayHitsCircleXZ(circle, start, hit.unitDirection, hit.hitDistance))
    {
        return false;
    }
    hit.object = owner;
    hit.node = static_cast<CHierarchyNode*>(owner->isKindOf(CHierarchyNode::TAG) ? owner : nullptr);
    return true;
}

} // namespace

bool CCluster::intersectSegment(const CVector3& from, const CVector3& to, SegmentHit& hit, int mode)
{
    if (staticVolumes == nullptr && movingVolumes == nullptr)
    {
        return false;
    }
    // The value 2 lies past the segment's end at t = 1, so it stands for no hit yet. It restarts
    // on each such call, so a nearest t across clusters has to be kept by the caller.
    hit.t = 2.0f;
    bool result = false;
    for (CList<CCollisionVolume>* list : {staticVolumes, movingVolumes})
    {
        if (list == nullptr)
        {
            continue;
        }
        // The list keeps the position of this walk itself, so nothing called from the loop may
        // start another walk over the same list.
        for (CCollisionVolume* volume = list->first(); volume != nullptr; volume = list->next())
        {
            CObjectHeader* owner = volume->owner;
            if (owner == nullptr || !owner->isAlive() || owner == hit.ignoreObject)
            {
                continue;
            }
            // The call stands left of the || so that it still runs after an earlier hit; swapped,
            // the remaining volumes would be skipped.
            result = hitsOwner(owner, list == staticVolumes, from, to, hit, mode) || result;
        }
    }
    return result;
}

bool CHeightCluster::intersectSegment(const CVector3& from,
                                      const CVector3& to,
                                      SegmentHit& hit,
                                      int mode)
{
    // The base method returns before it sets hit.t when both lists are null, yet the ground tests
    // below still need this start value.
    hit.t = 2.0f;
    bool result = CCluster::intersectSegment(from, to, hit, mode);
    if (mode == SEGMENT_OBSTACLES)
    {
        result = intersectSteepWalls(from, to, hit) || result;
    }
    else if (mode == SEGMENT_FULL)
    {
        result = intersectGround(from, to, hit) || result;
    }
    return result;
}

// Steep ground triangles stand as walls in x-z: the quadrant's diagonal and the other two edges
// of each steep triangle.
bool CHeightCluster::intersectSteepWalls(const CVector3& from,
                                         const CVector3& to,
                                         SegmentHit& hit) const
{
    bool result = false;
    for (int i = 0; i < 4; ++i)
    {
        const uint8_t bits = quadrantFlags[i];
        if ((bits & (QUADRANT_STEEP_FIRST | QUADRANT_STEEP_SECOND)) == 0)
        {
            continue;
        }
        const float x0 = float(originX + 16 * (i / 2));
        const float z0 = float(originZ + 16 * (i % 2));
        const CVector3 lowLow{x0, 0, z0}, highLow{x0 + 16, 0, z0};
        const CVector3 lowHigh{x0, 0, z0 + 16}, highHigh{x0 + 16, 0, z0 + 16};
        // Quadrants count z fastest but splitBits counts x fastest, as in intersectGround.
        // Quadrant 1 (low x, high z) is therefore cell 2, and quadrant 2 is cell 1.
        const int cell = (i / 2) + 2 * (i % 2);
        const bool split = ((splitBits >> cell) & 1) != 0;
        // The first triangle holds low-low (bit clear) or high-low (bit set).
        const CVector3& diagonalA = split ? lowLow : lowHigh;
        const CVector3& diagonalB = split ? highHigh : highLow;
        const CVector3& firstCorner = split ? highLow : lowLow;
        const CVector3& secondCorner = split ? lowHigh : highHigh;
        // The diagonal belongs to both triangles, so it is tested once here if either is steep.
        // One steep triangle gives three edge tests, two give five.
        result = segmentCrossesEdgeXZ(from, to, diagonalA, diagonalB, hit) || result;
        for (const auto& [mask, corner] : {std::pair{QUADRANT_STEEP_FIRST, &firstCorner},
                                           std::pair{QUADRANT_STEEP_SECOND, &secondCorner}})
        {
            if ((bits & mask) != 0)
            {
                result = segmentCrossesEdgeXZ(from, to, diagonalA, *corner, hit) || result;
                result = segmentCrossesEdgeXZ(from, to, *corner, diagonalB, hit) || result;
            }
        }
    }
    return result;
}

// The ground triangles of a level-1 cluster; a level-0 grid does not describe ground here.
bool CHeightCluster::intersectGround(const CVector3& from,
                                     const CVector3& to,
                                     SegmentHit& hit) const
{
    if (level != 1)
    {
        return false;
    }
    const float s = float(gCellSize[1]);
    CVector3 p[9];
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            // Heights are stored in hundredths, row by row along z: a stored 250 at index 5
            // becomes y = 2.5 at column 2 of row 1.
            p[3 * r + c].set(originX + c * s, heights[3 * r + c] * 0.01f, originZ + r * s);
        }
    }
    const CVector3 delta = vectorSubtract(to, from);
    bool result = false;
    for (int cell = 0; cell < 4; ++cell)
    {
        // This is the cell's low corner in the 3 by 3 grid: cell 3 gives 3 * 1 + 1 = 4, so its
        // corners are points 4, 5, 7 and 8.
        const int base = 3 * (cell / 2) + cell % 2;
        const CVector3& p00 = p[base];
        const CVector3& p10 = p[base + 1];
        const CVector3& p01 = p[base + 3];
        const CVector3& p11 = p[base + 4];
        if (((splitBits >> cell) & 1) == 0)
        {
            result = segmentHitsTriangle(from, delta, p00, p10, p01, hit) || result;
            result = segmentHitsTriangle(from, delta, p01, p10, p11, hit) || result;
        }
        else
        {
            result = segmentHitsTriangle(from, delta, p00, p10, p11, hit) || result;
            result = segmentHitsTriangle(from, delta, p00, p11, p01, hit) || result;
        }
    }
    return result;
}
