/*
 * Tests a segment or ray against spheres, circles, edges, triangles and trees of meshes. The edge,
 * triangle and tree tests share one SegmentHit, whose hitDistance or t is both the limit a new hit
 * must beat and the best hit so far, so a caller can run many shapes through the same record and
 * end with the nearest. The tree test works in each mesh's own space and uses the same
 * point-in-triangle step as the ground test; the weights from that step also blend the texture
 * coordinates.
 */
#include "core/CHierarchyNode.h"
#include "meshes/CMesh.h"
#include "terrain/SegmentHit.h"

#include <cmath>

namespace
{

constexpr float UNIT_LENGTH = 0.9999999f;
constexpr float EDGE_EPSILON = 0.00001f;

float component(const CVector3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// The two axes a triangle is projected onto: those of the normal's smaller components.
// The axis dropped is one of the normal's largest components. A tie goes to x, then y: dropping
// an axis the plane runs along would flatten the triangle to a line, so a 45-degree slope (normal
// (-1, 1, 0) scaled) would never be hit.
void projectionAxes(const CVector3& n, int& first, int& second)
{
    const float ax = std::fabs(n.x);
    const float ay = std::fabs(n.y);
    const float az = std::fabs(n.z);
    if (ax >= ay && ax >= az)
    {
        first = 1;
        second = 2;
    }
    else if (ay >= az)
    {
        first = 2;
        second = 0;
    }
    else
    {
        first = 0;
        second = 1;
    }
}

// Barycentric coordinates of p in the triangle a, b, c (projected by the normal); true when it
// lies inside with a tolerance of 0.01.
bool insideTriangle(const CVector3& n,
                    const CVector3& p,
                    const CVector3& a,
                    const CVector3& b,
                    const CVector3& c,
                    float& beta,
                    float& gamma)
{
    int i1 = 0;
    int i2 = 0;
    projectionAxes(n, i1, i2);
    const CVector3 pa = vectorSubtract(p, a);
    const CVector3 e1 = vectorSubtract(b, a);
    const CVector3 e2 = vectorSubtract(c, a);
    const float p1 = component(pa, i1), p2 = component(pa, i2);
    const float e11 = component(e1, i1), e12 = component(e1, i2);
    const float e21 = component(e2, i1), e22 = component(e2, i2);
    const float denominator = e22 * e11 - e21 * e12;
    if (denominator == 0.0f)
    {
        return false;
    }
    // Solves p - a = beta * e1 + gamma * e2 in the two kept axes. For a (0, 0, 0), b (4, 0, 0), c
    // (0, 0, 4), an upward normal and p (1, 0, 2), the axes are z then x, the denominator is -16,
    // gamma is 0.5 and beta 0.25.
    gamma = (e11 * p2 - e12 * p1) / denominator;
    if (gamma < -0.01f || gamma > 1.01f)
    {
        return false;
    }
    // Divides by the larger component of e1, so that an edge running along one axis does not give
    // a zero or tiny divisor.
    if (std::fabs(e12) <= std::fabs(e11))
    {
        if (e11 == 0.0f)
        {
            return false;
        }
        beta = (p1 - gamma * e21) / e11;
    }
    else
    {
        beta = (p2 - gamma * e22) / e12;
    }
    return beta >= -0.01f && beta + gamma <= 1.01f;
}

} // namespace

bool segmentHitsSphere(const float sphere[4], const CVector3& a, const CVector3& b, float& t)
{
    const CVector3 centre{sphere[0], sphere[1], sphere[2]};
    const float r2 = sphere[3] * sphere[3];
    const CVector3 toCentre = vectorSubtract(centre, a);
    if (toCentre.dot(toCentre) <= r2)
    {
        t = 0.0f;
        return true;
    }
    const CVector3 d = vectorSubtract(b, a);
    const float length2 = d.dot(d);
    if (length2 > 0.0f)
    {
        // For a (0, 0, 0), b (10, 0, 0) and a sphere of radius 1 about (5, 0, 0) this gives 0.5,
        // though the surface is entered at 0.4.
        const float along = d.dot(toCentre) / length2;
        const CVector3 closest = vectorSubtract(vectorAdd(a, vectorScale(along, d)), centre);
        if (along >= 0.0f && along <= 1.0f && closest.dot(closest) < r2)
        {
            t = along;
            return true;
        }
    }
    // b can be inside while the closest approach lies past it: on one axis, with a at 0, b at 10
    // and radius 2 about 11, along is 1.1.
    const CVector3 fromEnd = vectorSubtract(centre, b);
    if (fromEnd.dot(fromEnd) <= r2)
    {
        t = 1.0f;
        return true;
    }
    return false;
}

bool rayHitsCircleXZ(const float circle[4],
                     const CVector3& start,
                     const CVector3& direction,
                     float& distance)
{
    const float dx = circle[0] - start.x;
    const float dz = circle[2] - start.z;
    const float projection = direction.x * dx + direction.z * dz;
    if (projection < 0.0f)
    {
        return false;
    }
    // The squared radius less the squared distance from the centre to the ray's line, negative on
    // a miss. A centre 10 ahead and 3 aside with radius 5 gives 25 - 9 = 16, so the hit is at 10 -
    // 4 = 6.
    const float disc = circle[3] * circle[3] - (dx * dx + dz * dz - projection * projection);
    if (disc < 0.0f)
    {
        return false;
    }
    const float along = projection - std::sqrt(disc);
    if (along < distance && along >= 0.0f)
    {
        distance = along;
        return true;
    }
    return false;
}

bool segmentCrossesEdgeXZ(
    const CVector3& a, const CVector3& b, const CVector3& p, const CVector3& q, SegmentHit& hit)
{
    const float A = b.z - a.z, B = a.x - b.x, C = b.x * a.z - a.x * b.z;
    const float A2 = q.z - p.z, B2 = p.x - q.x, C2 = q.x * p.z - p.x * q.z;
    // A point within the epsilon of the line is on neither side, so an edge that just touches is
    // not turned away here.
    const auto sameSide = [](float s1, float s2) {
        return std::fabs(s1) > EDGE_EPSILON && std::fabs(s2) > EDGE_EPSILON && (s1 > 0) == (s2 > 0);
    };
    if (sameSide(A * p.x + B * p.z + C, A * q.x + B * q.z + C) ||
        sameSide(A2 * a.x + B2 * a.z + C2, A2 * b.x + B2 * b.z + C2))
    {
        return false;
    }
    // Parallel lines, even ones that overlap, have no single crossing and give no hit.
    const float det = A * B2 - A2 * B;
    if (std::fabs(det) < EDGE_EPSILON)
    {
        return false;
    }
    const float x = (B * C2 - B2 * C) / det;
    const float z = (A2 * C - A * C2) / det;
    // Takes the fraction from z unless the segment runs almost along x, where the z span would be
    // near zero. From (0, 0, 0) to (10, 0, 0), a crossing at x = 4 gives 0.4.
    const float s = std::fabs(A) <= 0.0001f ? (x - a.x) / (b.x - a.x) : (z - a.z) / (b.z - a.z);
    // hitDistance must hold the reach to search beforehand; at its default 0 no crossing ahead of
    // the start passes.
    if (s * hit.segmentLength >= hit.hitDistance)
    {
        return false;
    }
    hit.hitDistance = s * hit.segmentLength;
    hit.point.set(x, a.y + s * (b.y - a.y), z);
    hit.object = nullptr;
    hit.node = nullptr;
    return true;
}

bool segmentHitsTriangle(const CVector3& start,
                         const CVector3& delta,
                         const CVector3& a,
                         const CVector3& b,
                         const CVector3& c,
                         SegmentHit& hit)
{
    CVector3 n = vectorCross(vectorSubtract(c, a), vectorSubtract(b, a));
    const float length = n.length();
    if (length < EDGE_EPSILON)
    {
        return false;
    }
    n.scale(UNIT_LENGTH / length);
    const float d = -n.dot(a);
    const float denominator = delta.dot(n);
    // Written as a negation so that a NaN is refused along with parallel and back-facing segments.
    if (!(denominator < 0.0f))
    {
        return false;
    }
    const float t = -(start.dot(n) + d) / denominator;
    // An equal t is refused, so the first of two equal hits stays, and with hit.t at 1 a touch at
    // the very end is no hit.
    if (t < 0.0f || t > 1.0f || t >= hit.t)
    {
        return false;
    }
    const CVector3 p = vectorAdd(start, vectorScale(t, delta));
    float beta = 0.0f;
    float gamma = 0.0f;
    if (!insideTriangle(n, p, a, b, c, beta, gamma))
    {
        return false;
    }
    hit.t = t;
    hit.point = p;
    hit.normal = n;
    // The record may hold an earlier mesh hit, so its mesh fields are cleared; a null object marks
    // ground.
    hit.object = nullptr;
    hit.node = nullptr;
    hit.mesh = nullptr;
    hit.face = nullptr;
    hit.u = 0.0f;
    hit.v = 0.0f;
    hit.reserved1 = 0;
    hit.reserved2 = 0;
    return true;
}

namespace
{

// The nearest front face of the mesh that the local segment crosses, with its barycentric
// coordinates; hit.t tightens with every face accepted.
const MeshFace* nearestFace(const CMesh& mesh,
                            const CVector3& from,
                            const CVector3& to,
                            SegmentHit& hit,
                            float& beta,
                            float& gamma)
{
    const MeshFace* nearest = nullptr;
    const CVector3 e = vectorSubtract(to, from);
    for (const MeshFace& face : mesh.faces)
    {
        const CVector3 n{face.plane[0], face.plane[1], face.plane[2]};
        const float denominator = n.dot(e);
        if (face.cornerCount == 0 || !(denominator < 0.0f))
        {
            continue;
        }
        // An affine transform keeps fractions along a segment, so this local t can be compared
        // with a hit.t from other nodes or from world-space tests.
        const float t = -(n.dot(from) + face.plane[3]) / denominator;
        if (t < 0.0f || t > 1.0f || t >= hit.t)
        {
            continue;
        }
        const size_t count = mesh.positions.size();
        const MeshCorner* k = face.corners;
        if (k[0].positionIndex >= count || k[1].positionIndex >= count ||
            k[2].positionIndex >= count)
        {
            continue;
        }
        float faceBeta = 0.0f;
        float faceGamma = 0.0f;
        const CVector3 p = vectorAdd(from, vectorScale(t, e));
        if (insideTriangle(n, p, mesh.positions[k[0].positionIndex],
                           mesh.positions[k[1].positionIndex], mesh.positions[k[2].positionIndex],
                           faceBeta, faceGamma))
        {
            hit.t = t;
            hit.face = &face;
            nearest = &face;
            beta = faceBeta;
            gamma = faceGamma;
        }
    }
    return nearest;
}

CHierarchyNode* rootOf(CHierarchyNode* node)
{
    while (node->parent != nullptr)
    {
        node = node->parent;
    }
    return node;
}

} // namespace

bool intersectObjectTree(CHierarchyNode* node,
                         const CVector3& from,
                         const CVector3& to,
                         SegmentHit& hit)
{
    bool result = false;
    if (node->firstChild != nullptr)
    {
        result = intersectObjectTree(node->firstChild, from, to, hit) || result;
    }
    if (node->nextSibling != nullptr)
    {
        // The call stands left of the ||, so it runs even when a child has been hit; the other way
        // round, nearer siblings would be missed.
        result = intersectObjectTree(node->nextSibling, from, to, hit) || result;
    }
    CMesh* mesh = node->getCurrentMesh();
    if (mesh == nullptr || mesh->positions.empty())
    {
        return result;
    }
    const CMatrix43 world = node->getWorldTransform(nullptr);
    CMatrix43 inverse;
    world.inverse(inverse);
    const CVector3 localFrom = from.transformPoint(inverse);
    const CVector3 localTo = to.transformPoint(inverse);
    float beta = 0.0f;
    float gamma = 0.0f;
    const MeshFace* face = nearestFace(*mesh, localFrom, localTo, hit, beta, gamma);
    if (face == nullptr)
    {
        return result;
    }
    const CVector3 local =
        vectorAdd(localFrom, vectorScale(hit.t, vectorSubtract(localTo, localFrom)));
    hit.point = local.transformPoint(world);
    world.rotateVector(hit.normal, CVector3{face->plane[0], face->plane[1], face->plane[2]});
    // Texture coordinates come three to a face in face order, so face 2 reads entries 6 to 8.
    const size_t base = size_t(face - mesh->faces.data()) * 3;
    if (base + 2 < mesh->uvs.size())
    {
        const MeshUv* uv = &mesh->uvs[base];
        // beta weighs the second corner and gamma the third, with the first taking the rest.
        hit.u = uv[0].u + beta * (uv[1].u - uv[0].u) + gamma * (uv[2].u - uv[0].u);
        hit.v = uv[0].v + beta * (uv[1].v - uv[0].v) + gamma * (uv[2].v - uv[0].v);
    }
    hit.object = rootOf(node);
    hit.node = node;
    hit.mesh = mesh;
    hit.reserved1 = 0;
    hit.reserved2 = 0;
    return true;
}
