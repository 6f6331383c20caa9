#pragma once

#include "core/CMatrix43.h"
#include "core/CVector3.h"

#include <cstdint>
#include <functional>

class CHierarchyNode;
class CMovingBoxVolume;
struct SegmentHit;

// Hits of a box's edges on detailed geometry, grouped by surface normal: each group keeps the
// normal of its first hit and the sum and count of its hits' points.
struct CContactNormalGroup
{
    CVector3 normal;
    CVector3 pointSum;
    int32_t count = 0;
};

constexpr int32_t CONTACT_NORMAL_GROUP_CAPACITY = 32;
extern CContactNormalGroup gContactNormalGroups[CONTACT_NORMAL_GROUP_CAPACITY];
// The groups in use are the first ones; each test that uses them sets the count to 0 first.
extern int32_t gContactNormalGroupCount;
// Hits with a new normal that found the table full.
extern int32_t gContactNormalsDropped;

// Files a hit into the first group whose normal is within a dot product of 0.99, or opens a new
// one; true when it opened a group.
bool addContactNormal(const SegmentHit& hit);

// A segment query in some space: true and the hit filled when the segment from p0 to p1 hits.
using SegmentQuery = std::function<bool(const CVector3& p0, const CVector3& p1, SegmentHit& hit)>;

// Shoots the twelve edges of a box (corners in the query's space) through the query, forward and
// then, after a forward hit, backward; hits go to the groups in world space through toWorld.
// True when any forward query hit.
bool probeBoxEdges(const CVector3* corners, const SegmentQuery& query, const CMatrix43& toWorld);

// The edge probe of the box against the meshes of the node, its descendants and its later
// siblings whose bounding spheres reach the box's; true when any of them was hit.
bool collectMeshContacts(CHierarchyNode* node, const CMovingBoxVolume& box);
