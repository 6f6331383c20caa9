/*
 * Holds world-space geometry as a volume whose centre, radius and bounds are taken from the mesh
 * once, at construction, and passes segment queries to the mesh's partition.
 */
#include "physics/CBspVolume.h"

#include "meshes/CMesh.h"

CBspVolume::CBspVolume(CObjectHeader* ownerObject, const CMesh& worldMesh)
    : CCollisionVolume(ownerObject), mesh(&worldMesh)
{
    mesh->getBounds(boundsMin, boundsMax);
    localCentre = vectorScale(0.5f, vectorAdd(boundsMin, boundsMax));
    radius = vectorScale(0.5f, vectorSubtract(boundsMax, boundsMin)).length();
    previousCentre = localCentre;
    currentCentre = localCentre;
    updateCornerCells();
}

int CBspVolume::getType() const { return TYPE; }

bool CBspVolume::intersectSegment(const CVector3& p0, const CVector3& p1, SegmentHit& hit) const
{
    // An empty partition has no root node to index, so it must be ruled out first.
    return !mesh->bspNodes.empty() && mesh->bspNodes[0].intersectSegmentFaces(*mesh, p0, p1, hit);
}
