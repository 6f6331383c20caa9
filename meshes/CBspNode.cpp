/*
 * Finds where a segment meets the faces of a mesh by walking its BSP tree. Both tests give
 * walkTree a function that tests one node's faces; walkTree picks the children to enter from the
 * sides of the node's plane on which the segment's ends lie. Candidate points go through
 * pointInMeshFace to pointInTriangle, which works in two dimensions. A later hit overwrites an
 * earlier one, which is right only because the walk goes towards the start point and skips a far
 * side once something nearer was hit.
 */
#include "meshes/CBspNode.h"

#include "meshes/CMesh.h"

#include <cmath>
#include <vector>

CNamedHeap gBspNodesHeap("BSP nodes", 0, 0);

namespace
{

constexpr float SIDE_TOLERANCE = 0.005f; // points this near a plane lie on it
constexpr float MIN_DIVISOR = 0.005f;
constexpr float EDGE_TOLERANCE = 0.01f;

enum class Side
{
    FRONT,
    BACK,
    ON,
};

// The tolerance makes a narrow band count as the plane itself: 0.006 is in front, 0.003 is on it
// and -0.006 is behind.
Side sideOf(float s)
{
    return s > SIDE_TOLERANCE ? Side::FRONT : (s < -SIDE_TOLERANCE ? Side::BACK : Side::ON);
}

// Keeps a divisor away from zero without changing its sign: -0.001 becomes -0.005, and 0 becomes
// 0.005.
float atLeastTolerance(float divisor)
{
    return std::fabs(divisor) < MIN_DIVISOR ? (divisor < 0.0f ? -MIN_DIVISOR : MIN_DIVISOR)
                                            : divisor;
}

// The two coordinates left when the normal's dominant axis is dropped.
void planeCoordinates(const CVector3& n, const CVector3& v, float& c1, float& c2)
{
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // Dropping the largest component keeps the projected triangle from collapsing into a line. A
    // tie with z drops z, so the normal (1, 0, 1) leaves x and y.
    if (ax >= ay && ax > az)
    {
        c1 = v.y;
        c2 = v.z;
    }
    else if (ay >= ax && ay > az)
    {
        c1 = v.z;
        c2 = v.x;
    }
    else
    {
        c1 = v.x;
        c2 = v.y;
    }
}

struct Plane
{
    CVector3 normal;
    float d;

    // Positive on the side the normal points to; a true distance only when the normal has unit
    // length.
    float distance(const CVector3& p) const { return normal.dot(p) + d; }
};

// The node must hold at least one face. Its first face gives the plane for all of them, so the
// faces of a node have to share one plane.
Plane nodePlane(const CBspNode& node, const CMesh& mesh)
{
    const MeshFace& face = mesh.faces[node.faceList.front()];
    return {{face.plane[0], face.plane[1], face.plane[2]}, face.plane[3]};
}

// Fills in only what both tests have in common; the textured test adds the rest itself.
void recordHit(SegmentHit& hit, float t, const CVector3& point, const CVector3& normal)
{
    hit.t = t;
    hit.point = point;
    hit.normal = normal;
}

// One step of a walk kept on its explicit stack: a node to test, or (node null) the far side of
// a node tested earlier, entered only when nothing was hit since that node's test began.
struct PendingVisit
{
    const CBspNode* node;
    const CBspNode* farSide;
    uint32_t hitsBefore;
};

// The walk both segment tests share, near side first, without recursion: a tree of any depth
// costs heap memory, not native stack. testFaces (node, plane, s0, side0, side1) tests one
// node's own faces and answers whether one was hit.
template <typename TestFaces>
bool walkTree(const CBspNode& root,
              const CMesh& mesh,
              const CVector3& p0,
              const CVector3& p1,
              TestFaces testFaces)
{
    // A negative index means that there is no child.
    const auto child = [&mesh](int32_t index) -> const CBspNode*
    { return index < 0 ? nullptr : &mesh.bspNodes[static_cast<size_t>(index)]; };
    std::vector<PendingVisit> pending;
    // This is only the starting capacity; deeper trees make the vector grow.
    pending.reserve(64);
    pending.push_back({&root, nullptr, 0});
    // Counts nodes with a hit, not faces.
    uint32_t hits = 0;
    while (!pending.empty())
    {
        // Copied before the pop, since the pushes below may reuse or move the storage.
        const PendingVisit step = pending.back();
        pending.pop_back();
        if (step.node == nullptr)
        {
            // By now the whole near side has been walked. An unchanged count means that neither
            // the node's own faces nor the near side was hit; if the count was 0 and is now 1, the
            // far side is dropped.
            if (hits == step.hitsBefore)
            {
                pending.push_back({step.farSide, nullptr, 0});
            }
            continue;
        }
        const CBspNode& node = *step.node;
        const Plane plane = nodePlane(node, mesh);
        const float s0 = plane.distance(p0);
        const Side side0 = sideOf(s0);
        const Side side1 = sideOf(plane.distance(p1));
        // Taken before the node's own faces are tested, so that a hit on them also rules out the
        // far side.
        const uint32_t before = hits;
        if (testFaces(node, plane, s0, side0, side1))
        {
            ++hits;
        }
        const CBspNode* front = child(node.front);
        const CBspNode* back = child(node.back);
        // With the start on the plane, only the side holding the end can be crossed. With both
        // ends on it, neither child is entered.
        if (side0 == Side::ON)
        {
            const CBspNode* next =
                side1 == Side::FRONT ? front : (side1 == Side::BACK ? back : nullptr);
            if (next != nullptr)
            {
                pending.push_back({next, nullptr, 0});
            }
            continue;
        }
        const CBspNode* nearSide = side0 == Side::FRONT ? front : back;
        const CBspNode* farSide = side0 == Side::FRONT ? back : front;
        const Side farSideOfEnd = side0 == Side::FRONT ? Side::BACK : Side::FRONT;
        // An end on the plane does not count as reaching the far side, so only the near side is
        // walked.
        if (side1 == farSideOfEnd && farSide != nullptr)
        {
            // Pushed before the near side because the stack hands back the last entry first.
            pending.push_back({nullptr, farSide, before});
        }
        if (nearSide != nullptr)
        {
            pending.push_back({nearSide, nullptr, 0});
        }
    }
    return hits > 0;
}

// A mesh without texture coordinates reads (0, 0).
MeshUv uvAt(const CMesh& mesh, uint16_t index)
{
    return index < mesh.uvs.size() ? mesh.uvs[index] : MeshUv{0.0f, 0.0f};
}

} // namespace

bool pointInTriangle(const CVector3& a,
                     const CVector3& b,
                     const CVector3& c,
                     const CVector3& normal,
                     const CVector3& point,
                     float& alpha,
                     float& beta)
{
    float p1, p2, e11, e12, e21, e22;
    planeCoordinates(normal, vectorSubtract(point, a), p1, p2);
    planeCoordinates(normal, vectorSubtract(b, a), e11, e12);
    planeCoordinates(normal, vectorSubtract(c, a), e21, e22);
    // This is twice the signed area of the projected triangle, which is close to zero for a
    // sliver.
    const float denom = atLeastTolerance(e22 * e11 - e21 * e12);
    beta = (e11 * p2 - e12 * p1) / denom;
    // The margin lets a point on an edge shared by two triangles count despite rounding.
    if (beta < -EDGE_TOLERANCE || beta > 1.0f + EDGE_TOLERANCE)
    {
        return false;
    }
    // Divides by the larger component of the first edge, as the other may be zero.
    alpha = std::fabs(e12) <= std::fabs(e11) ? (p1 - beta * e21) / atLeastTolerance(e11)
                                             : (p2 - beta * e22) / atLeastTolerance(e12);
    return alpha >= -EDGE_TOLERANCE && alpha + beta <= 1.0f + EDGE_TOLERANCE;
}

// Splits the face into a fan around corner 0: four corners give the triangles 0, 1, 2 and 0, 2, 3.
// This covers a convex face exactly. A face with fewer than three corners is never hit.
bool pointInMeshFace(const MeshFace& face,
                     const CMesh& mesh,
                     const CVector3& normal,
                     const CVector3& point,
                     float& alpha,
                     float& beta)
{
    const MeshCorner* corners = face.corners;
    for (int32_t k = 1; k + 1 < face.cornerCount; ++k)
    {
        if (pointInTriangle(
                mesh.positions[corners[0].positionIndex], mesh.positions[corners[k].positionIndex],
                mesh.positions[corners[k + 1].positionIndex], normal, point, alpha, beta))
        {
            return true;
        }
    }
    return false;
}

// Counts crossings in either direction, but both ends must lie clear of the plane on opposite
// sides. On a miss the hit record is unchanged.
bool CBspNode::intersectSegmentFaces(const CMesh& mesh,
                                     const CVector3& p0,
                                     const CVector3& p1,
                                     SegmentHit& hit) const
{
    return walkTree(
        *this, mesh, p0, p1,
        [&](const CBspNode& node, const Plane& plane, float s0, Side side0, Side side1)
        {
            if (!((side0 == Side::FRONT && side1 == Side::BACK) ||
                  (side0 == Side::BACK && side1 == Side::FRONT)))
            {
                return false;
            }
            bool found = false;
            const CVector3 d = vectorSubtract(p1, p0);
            // The ends are on opposite sides, so the divisor is not zero. Distances of 2 and -6
            // give t = 2 / 8 = 0.25.
            const float t = -s0 / plane.normal.dot(d);
            const CVector3 point = vectorAdd(p0, vectorScale(t, d));
            for (const uint16_t index : node.faceList)
            {
                float alpha, beta;
                if (pointInMeshFace(mesh.faces[index], mesh, plane.normal, point, alpha, beta))
                {
                    // The loop goes on after a hit; other faces of the node would record the same
                    // t and point, as they use the same plane.
                    recordHit(hit, t, point, plane.normal);
                    found = true;
                }
            }
            return found;
        });
}

// Unlike the plain test, this one hits only faces whose normal points against the segment, and it
// uses exact distances, so an end lying on the plane can count.
bool CBspNode::intersectSegmentTextured(const CMesh& mesh,
                                        const CVector3& p0,
                                        const CVector3& p1,
                                        SegmentHit& hit) const
{
    return walkTree(*this, mesh, p0, p1,
                    [&](const CBspNode& node, const Plane& plane, float s0, Side, Side)
                    {
                        const CVector3 d = vectorSubtract(p1, p0);
                        const float denominator = plane.normal.dot(d);
                        // A segment parallel to the plane or running along its normal gets -1,
                        // which the range test rejects. A start distance of 2 with a divisor of -8
                        // gives 0.25.
                        const float t = denominator < 0.0f ? -s0 / denominator : -1.0f;
                        if (!(t >= 0.0f && t <= 1.0f))
                        {
                            return false;
                        }
                        bool found = false;
                        const CVector3 point = vectorAdd(p0, vectorScale(t, d));
                        for (const uint16_t index : node.faceList)
                        {
                            const MeshFace& face = mesh.faces[index];
                            float alpha, beta;
                            if (!pointInMeshFace(face, mesh, plane.normal, point, alpha, beta))
                            {
                                continue;
                            }
                            recordHit(hit, t, point, plane.normal);
                            const MeshUv uv0 = uvAt(mesh, face.corners[0].uvIndex);
                            const MeshUv uv1 = uvAt(mesh, face.corners[1].uvIndex);
                            const MeshUv uv2 = uvAt(mesh, face.corners[2].uvIndex);
                            hit.u = uv0.u + alpha * (uv1.u - uv0.u) + beta * (uv2.u - uv0.u);
                            hit.v = uv0.v + alpha * (uv1.v - uv0.v) + beta * (uv2.v - uv0.v);
                            hit.mesh = &mesh;
                            hit.face = &face;
                            // Cleared so that a reused record does not carry these fields over
                            // from an earlier hit.
                            hit.object = nullptr;
                            hit.node = nullptr;
                            hit.reserved1 = 0;
                            hit.reserved2 = 0;
                            found = true;
                        }
                        return found;
                    });
}
