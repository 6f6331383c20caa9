#pragma once

#include "physics/CCollisionVolume.h"

class CMesh;
struct SegmentHit;

// A static volume of detailed geometry in world space: a mesh with a partition of its faces,
// bounded by its box. The mesh is borrowed and must outlive the volume.
class CBspVolume : public CCollisionVolume
{
  public:
    static constexpr int TYPE = 3;

    CBspVolume(CObjectHeader* ownerObject, const CMesh& worldMesh);
    int getType() const override;
    // The segment from p0 to p1 against the mesh's faces; a mesh without a partition is never hit.
    bool intersectSegment(const CVector3& p0, const CVector3& p1, SegmentHit& hit) const;

    const CMesh* mesh;
};
