/*
 * Collects where the edges of a moving box cut detailed meshes and merges the hits by surface
 * direction. collectMeshContacts walks the node tree and picks meshes within reach, probeBoxEdges
 * shoots the box's edges at each, and addContactNormal files the world-space hits in the global
 * table. The table is not emptied here, so hits from successive calls add up until the caller
 * resets the count.
 */
#include "physics/ContactNormalGroups.h"

#include "core/CHierarchyNode.h"
#include "meshes/CMesh.h"
#include "physics/CBoxVolumes.h"
#include "terrain/SegmentHit.h"

CContactNormalGroup gContactNormalGroups[CONTACT_NORMAL_GROUP_CAPACITY];
int32_t gContactNormalGroupCount = 0;
int32_t gContactNormalsDropped = 0;

namespace
{

// For unit normals this is an angle of about 8 degrees.
constexpr float SAME_NORMAL = 0.99f;
// A backward hit this close to the forward one (squared) is the same touch.
constexpr float DISTINCT_HIT_SQUARED = 0.05f;

// The pairs depend on the corner order of the box; each corner appears in exactly three edges.
constexpr int PROBE_EDGES[12][2] = {{0, 1}, {0, 2}, {0, 3}, {2, 6}, {6, 3}, {7, 6},
                                    {7, 5}, {7, 4}, {4, 1}, {5, 1}, {5, 3}, {4, 2}};

SegmentHit toWorldHit(const SegmentHit& hit, const CMatrix43& toWorld)
{
    SegmentHit world = hit;
    world.point = hit.point.transformPoint(toWorld);
    toWorld.rotateVector(world.normal, hit.normal);
    return world;
}

} // namespace

bool addContactNormal(const SegmentHit& hit)
{
    for (int32_t i = 0; i < gContactNormalGroupCount; ++i)
    {
        CContactNormalGroup& group = gContactNormalGroups[i];
        // The comparison is with the group's first normal, which later hits do not change, so the
        // order of hits can decide the grouping.
        if (group.normal.dot(hit.normal) > SAME_NORMAL)
        {
            group.pointSum = vectorAdd(group.pointSum, hit.point);
            ++group.count;
            return false;
        }
    }
    if (gContactNormalGroupCount >= CONTACT_NORMAL_GROUP_CAPACITY)
    {
        // A dropped hit returns false just like a merged one; only this counter tells them apart.
        ++gContactNormalsDropped;
        return false;
    }
    gContactNormalGroups[gContactNormalGroupCount] = {hit.normal, hit.point, 1};
    ++gContactNormalGroupCount;
    return true;
}

bool probeBoxEdges(const CVector3* corners, const SegmentQuery& query, const CMatrix43& toWorld)
{
    bool result = false;
    for (const auto& edge : PROBE_EDGES)
    {
        SegmentHit forward;
        if (!query(corners[edge[0]], corners[edge[1]], forward))
        {
            continue;
        }
        const SegmentHit first = toWorldHit(forward, toWorld);
        addContactNormal(first);
        result = true;
        SegmentHit backward;
        // Shooting from the other end finds the surface nearest that end, so an edge passing
        // through a body can yield two contacts. A separation of 0.3 counts as two, since 0.09 is
        // above 0.05; one of 0.2 gives 0.04 and is dropped.
        if (query(corners[edge[1]], corners[edge[0]], backward))
        {
            const SegmentHit second = toWorldHit(backward, toWorld);
            const CVector3 apart = vectorSubtract(first.point, second.point);
            if (apart.dot(apart) > DISTINCT_HIT_SQUARED)
            {
                addContactNormal(second);
            }
        }
    }
    return result;
}

bool collectMeshContacts(CHierarchyNode* node, const CMovingBoxVolume& box)
{
    bool result = false;
    // Children and siblings are visited before this node's own tests, so a node without a mesh or
    // out of reach does not cut off the rest.
    if (node->firstChild != nullptr && collectMeshContacts(node->firstChild, box))
    {
        result = true;
    }
    if (node->nextSibling != nullptr && collectMeshContacts(node->nextSibling, box))
    {
        result = true;
    }
    const CMesh* mesh = node->getCurrentMesh();
    if (mesh == nullptr || mesh->bspNodes.empty() || mesh->positions.empty())
    {
        return result;
    }
    const CMatrix43 world = node->getWorldTransform(nullptr);
    CVector3 centre;
    world.transformPointsFast(&centre, &node->localCentre, 1);
    const CVector3 d = vectorSubtract(centre, box.currentCentre);
    const float reach = node->localRadius + box.radius;
    if (d.dot(d) > reach * reach)
    {
        return result;
    }
    CMatrix43 inverse;
    // The corners go into the mesh's space, so its BSP tree is searched as stored and only the
    // hits are carried back to the world.
    world.inverse(inverse);
    CVector3 corners[COrientedBoxVolume::CORNER_COUNT];
    inverse.transformPoints(corners, box.getCorners(), COrientedBoxVolume::CORNER_COUNT);
    const SegmentQuery query = [mesh](const CVector3& p0, const CVector3& p1, SegmentHit& hit)
    { return mesh->bspNodes[0].intersectSegmentFaces(*mesh, p0, p1, hit); };
    // The probe stands left of the || so that it runs even when a relative was already hit; the
    // other way round this mesh's contacts would be skipped.
    return probeBoxEdges(corners, query, world) || result;
}
