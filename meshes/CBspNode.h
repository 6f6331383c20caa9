#pragma once

#include "core/CNamedHeap.h"
#include "core/CVector3.h"
#include "terrain/SegmentHit.h"

#include <cstdint>
#include <vector>

class CMesh;
struct MeshFace;

extern CNamedHeap gBspNodesHeap; // "BSP nodes": every node array and face list

template <typename T> using BspVector = CNamedHeapVector<T, gBspNodesHeap>;

// One node of a mesh's partition of its faces. A mesh's nodes form one array, element 0 the
// root; all faces of a node lie in one plane, the plane of its first face.
struct CBspNode
{
    BspVector<uint16_t> faceList; // indices into the mesh's faces, at least one
    int32_t front = -1;           // node on the positive side of the plane, -1 none
    int32_t back = -1;            // node on the negative side

    // The segment p0 -> p1 (the mesh's space) against the subtree from either side: true and
    // t, point and normal of the hit when a face was hit.
    bool intersectSegmentFaces(const CMesh& mesh,
                               const CVector3& p0,
                               const CVector3& p1,
                               SegmentHit& hit) const;
    // Only segments entering a plane from its positive side count; the hit also gets the mesh,
    // the face and the texture coordinate there.
    bool intersectSegmentTextured(const CMesh& mesh,
                                  const CVector3& p0,
                                  const CVector3& p1,
                                  SegmentHit& hit) const;
};

// Whether point, in the plane of the triangle a, b, c with that normal, lies inside it (with a
// small tolerance); alpha and beta are its coordinates along b - a and c - a.
bool pointInTriangle(const CVector3& a,
                     const CVector3& b,
                     const CVector3& c,
                     const CVector3& normal,
                     const CVector3& point,
                     float& alpha,
                     float& beta);
// The point-in-face test over the face's corner fan.
bool pointInMeshFace(const MeshFace& face,
                     const CMesh& mesh,
                     const CVector3& normal,
                     const CVector3& point,
                     float& alpha,
                     float& beta);
