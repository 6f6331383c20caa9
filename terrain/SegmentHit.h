#pragma once

#include "core/CVector3.h"

#include <cstdint>

class CHierarchyNode;
class CMesh;
class CObjectHeader;
struct MeshFace;

// Segment-test modes: the full test of meshes and ground, and the flat obstacle probe that sees
// objects as upright cylinders and steep ground as walls.
constexpr int SEGMENT_FULL = 2;
constexpr int SEGMENT_OBSTACLES = 3;

// Inputs and results of every segment test (terrain, objects, mesh trees). The caller owns it
// and fills the inputs; a miss leaves the outputs as they were, except t.
struct SegmentHit
{
    CObjectHeader* ignoreObject = nullptr; // in: the asker, whose volumes are skipped
    CObjectHeader* object = nullptr;       // out: topmost ancestor of the node hit; null for ground
    CHierarchyNode* node = nullptr;        // out: the node hit; null for ground
    float t = 1.0f;                        // in/out: nearest hit, 0 at the start, 1 at the end
    float segmentLength = 0.0f;            // in (obstacle probe)
    float hitDistance = 0.0f;              // in/out (obstacle probe): nearest hit from the start
    CVector3 point;                        // out
    CVector3 normal;                       // out
    CVector3 unitDirection;                // in (obstacle probe)
    float u = 0.0f;                        // out: texture coordinates at a mesh hit
    float v = 0.0f;
    CMesh* mesh = nullptr; // out
    int32_t reserved1 = 0;
    const MeshFace* face = nullptr; // out
    int32_t reserved2 = 0;
};

// Sphere {x, y, z, r} against the segment a-b; t is the start (0) when a lies inside, the point of
// closest approach when the segment passes through, the end (1) when only b lies inside.
bool segmentHitsSphere(const float sphere[4], const CVector3& a, const CVector3& b, float& t);
// Circle {x, y, z, r} in x-z against the ray from start along the unit direction; a hit nearer
// than distance stores its distance there. A start inside the circle is no hit.
bool rayHitsCircleXZ(const float circle[4],
                     const CVector3& start,
                     const CVector3& direction,
                     float& distance);
// The segment a-b against the edge p-q in x-z; a crossing nearer than hit.hitDistance (measured as
// the fraction along a-b times hit.segmentLength) is recorded.
bool segmentCrossesEdgeXZ(
    const CVector3& a, const CVector3& b, const CVector3& p, const CVector3& q, SegmentHit& hit);
// The segment start + t delta (0 <= t <= 1) against the front of triangle a, b, c; a hit nearer
// than hit.t is recorded as a ground hit.
bool segmentHitsTriangle(const CVector3& start,
                         const CVector3& delta,
                         const CVector3& a,
                         const CVector3& b,
                         const CVector3& c,
                         SegmentHit& hit);
// The segment against the meshes of the node, its descendants and its later siblings.
bool intersectObjectTree(CHierarchyNode* node,
                         const CVector3& from,
                         const CVector3& to,
                         SegmentHit& hit);
