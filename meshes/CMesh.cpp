/*
 * Derives a mesh's secondary data from its positions and faces: boxes, bounding sphere, face
 * planes and the quick meshes used for drawing. The box comes from an SSE2 pass with a plain loop
 * to fall back on, and the sphere is centred on that box. splitFaces runs prepareFace on the
 * faces, which disables degenerate ones and gives the rest a plane through computeFacePlane. Quick
 * meshes hold positions of their own, so scale has to change them along with the mesh's.
 */
#include "meshes/CMesh.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

CNamedHeap gMeshesHeap("Meshes", 0, 0);

namespace
{

// The box starts inside out, so the first position replaces both ends on each axis; this needs
// coordinates within 1e10 of zero.
constexpr float BOUNDS_START = 1e10f;
constexpr float UNIT_LENGTH = 0.9999999f; // unit normals are scaled to this length
constexpr float MIN_NORMAL_LENGTH = 0.00001f;

template <typename Transform>
void boundsOf(const std::vector<CVector3>& positions,
              CVector3& min,
              CVector3& max,
              Transform transform)
{
    min = {BOUNDS_START, BOUNDS_START, BOUNDS_START};
    max = {-BOUNDS_START, -BOUNDS_START, -BOUNDS_START};
    for (const CVector3& position : positions)
    {
        const CVector3 p = transform(position);
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
}

#if defined(__SSE2__)
// The first zero of the coordinate among the positions, of its sign.
float firstZero(const std::vector<CVector3>& positions, int axis)
{
    for (const CVector3& v : positions)
    {
        const float c = axis == 0 ? v.x : axis == 1 ? v.y : v.z;
        // +0 and -0 both compare equal to 0.0f, so returning c itself rather than a literal is
        // what carries the sign back.
        if (c == 0.0f)
        {
            return c;
        }
    }
    return 0.0f;
}
#endif

// boundsOf's box of the positions as they stand, four positions a time; false, leaving min and
// max alone, when there are fewer than four. A bound is the smallest or largest value met, the
// same float wherever it is met, whatever the order, save that +0 and -0 compare equal: a zero
// bound is the first zero the plain loop meets, as every value before it lies beyond it.
bool quickBounds(const std::vector<CVector3>& positions, CVector3& min, CVector3& max)
{
#if defined(__SSE2__)
    // The positions are read below as one run of floats, which works only while the struct has no
    // padding.
    static_assert(sizeof(CVector3) == 3 * sizeof(float));
    const size_t quads = positions.size() / 4;
    if (quads == 0)
    {
        return false;
    }
    // Three loads cover four positions; lane j of load k holds coordinate (4k + j) % 3.
    __m128 low[3];
    __m128 high[3];
    for (int k = 0; k < 3; ++k)
    {
        low[k] = _mm_set1_ps(BOUNDS_START);
        high[k] = _mm_set1_ps(-BOUNDS_START);
    }
    const float* p = reinterpret_cast<const float*>(positions.data());
    for (size_t q = 0; q < quads; ++q, p += 12)
    {
        for (int k = 0; k < 3; ++k)
        {
            // For k = 1 this takes floats 4 to 7: y and z of position 1, then x and y of position
            // 2. The load is unaligned because the vector's storage need not start on a 16-byte
            // boundary at p.
            const __m128 v = _mm_loadu_ps(p + 4 * k);
            // The operand order also matters for NaN: the instruction then returns its second
            // operand, so the bound stays as it was, just as in the plain loop.
            low[k] = _mm_min_ps(v, low[k]);   // v < low ? v : low, as std::min(low, v)
            high[k] = _mm_max_ps(v, high[k]); // v > high ? v : high, as std::max(high, v)
        }
    }
    alignas(16) float lows[12];
    alignas(16) float highs[12];
    float lo[3] = {BOUNDS_START, BOUNDS_START, BOUNDS_START};
    float hi[3] = {-BOUNDS_START, -BOUNDS_START, -BOUNDS_START};
    for (int k = 0; k < 3; ++k)
    {
        _mm_store_ps(lows + 4 * k, low[k]);
        _mm_store_ps(highs + 4 * k, high[k]);
    }
    // Folds the twelve lanes into three axes. Entry 5, lane 1 of load 1, is a z, and 5 % 3 = 2
    // picks the z bound.
    for (int i = 0; i < 12; ++i)
    {
        lo[i % 3] = std::min(lo[i % 3], lows[i]);
        hi[i % 3] = std::max(hi[i % 3], highs[i]);
    }
    // The one to three positions left over: of 10, two rounds cover 0 to 7 and this loop takes 8
    // and 9.
    for (size_t i = quads * 4; i < positions.size(); ++i)
    {
        const CVector3& v = positions[i];
        const float c[3] = {v.x, v.y, v.z};
        for (int axis = 0; axis < 3; ++axis)
        {
            lo[axis] = std::min(lo[axis], c[axis]);
            hi[axis] = std::max(hi[axis], c[axis]);
        }
    }
    // The lanes were merged in another order than the plain loop's, so a zero bound may carry the
    // wrong sign until it is looked up again.
    for (int axis = 0; axis < 3; ++axis)
    {
        if (lo[axis] == 0.0f)
        {
            lo[axis] = firstZero(positions, axis);
        }
        if (hi[axis] == 0.0f)
        {
            hi[axis] = firstZero(positions, axis);
        }
    }
    min = {lo[0], lo[1], lo[2]};
    max = {hi[0], hi[1], hi[2]};
    return true;
#else
    (void)positions;
    (void)min;
    (void)max;
    return false;
#endif
}

} // namespace

void CMesh::getBounds(CVector3& min, CVector3& max) const
{
    // With no positions quickBounds declines too, and boundsOf leaves the inside-out start box.
    if (!quickBounds(positions, min, max))
    {
        boundsOf(positions, min, max, [](const CVector3& p) { return p; });
    }
}

void CMesh::getTransformedBounds(CVector3& min, CVector3& max, const CMatrix43& matrix) const
{
    // Transforms the positions themselves, not the corners of the untransformed box, so the result
    // stays tight under rotation; the cost grows with the position count.
    boundsOf(positions, min, max,
             [&matrix](const CVector3& p) { return p.transformPoint(matrix); });
}

void CMesh::computeBoundingSphere()
{
    CVector3 min, max;
    getBounds(min, max);
    sphereCentre = vectorScale(0.5f, vectorAdd(min, max));
    // Squared distances are compared, leaving one square root for the end. Positions at x = 0 and
    // x = 10 give centre 5, farthest 25 and radius 5.25. An empty mesh gets centre 0 and radius 0,
    // as its start bounds cancel out.
    float farthest = 0.0f;
    for (const CVector3& position : positions)
    {
        const CVector3 d = vectorSubtract(position, sphereCentre);
        farthest = std::max(farthest, d.dot(d));
    }
    sphereRadius = 1.05f * std::sqrt(farthest);
}

void CMesh::computeFacePlane(MeshFace& face) const
{
    const MeshCorner* c = face.corners;
    if (c[0].positionIndex == c[1].positionIndex && c[1].positionIndex == c[2].positionIndex)
    {
        return;
    }
    const CVector3& p0 = positions[c[0].positionIndex];
    CVector3 n = vectorCross(vectorSubtract(positions[c[1].positionIndex], p0),
                             vectorSubtract(positions[c[2].positionIndex], p0));
    // d is taken from the unscaled normal, so both must be scaled alike. With n = (0, 0, 4) and p0
    // at z = 2, d is -8; scaling by about 1/4 gives (0, 0, 1) and -2, the plane z = 2.
    float d = -n.dot(p0);
    const float length = n.length();
    // Corners nearly in line give a tiny cross product; it is stored unscaled, which avoids
    // dividing by a length close to zero.
    if (length > MIN_NORMAL_LENGTH)
    {
        const float scale = UNIT_LENGTH / length;
        n.scale(scale);
        d *= scale;
    }
    face.plane[0] = n.x;
    face.plane[1] = n.y;
    face.plane[2] = n.z;
    face.plane[3] = d;
}

void CMesh::scale(float factor)
{
    sphereCentre.scale(factor);
    sphereRadius *= factor;
    for (CVector3& position : positions)
    {
        position.scale(factor);
    }
    for (MeshFace& face : faces)
    {
        if (face.cornerCount > 2)
        {
            // Uniform scaling about the origin leaves the normal alone and moves the plane's
            // distance: d = -2 with factor 3 becomes -6. Disabled faces have corner count 0 and
            // are skipped.
            face.plane[3] *= factor;
        }
    }
    for (const std::unique_ptr<CQuickMesh>& quick : quickMeshes)
    {
        for (CVector3& position : quick->positions)
        {
            position.scale(factor);
        }
        // Planes and sphere are derived from the quick mesh's positions, so both calls must follow
        // the loop that scales them.
        quick->recomputePlanes();
        quick->computeBoundingSphere();
    }
}

void CMesh::prepareFace(MeshFace& face) const
{
    const MeshCorner* c = face.corners;
    if (face.cornerCount < 3 ||
        (c[0].positionIndex == c[1].positionIndex && c[1].positionIndex == c[2].positionIndex))
    {
        // The face stays in the list, so the indices of the others do not shift. A second call
        // finds the count below three and leaves the face disabled.
        face.cornerCount = 0;
        return;
    }
    computeFacePlane(face);
}

void CMesh::splitFaces()
{
    // No face is divided or added here; each is checked in place.
    for (MeshFace& face : faces)
    {
        prepareFace(face);
    }
}

void CMesh::buildQuickMeshes()
{
    quickMeshes.clear();
    // Distinct materials in order of first use, null counting as one: faces using A, B, A, null
    // give A, B, null. The raw pointers stay valid because the faces hold the references.
    std::vector<CMaterial*> materials;
    for (const MeshFace& face : faces)
    {
        CMaterial* material = face.material.get();
        if (std::find(materials.begin(), materials.end(), material) == materials.end())
        {
            materials.push_back(material);
        }
    }
    for (CMaterial* material : materials)
    {
        for (std::unique_ptr<CQuickMesh>& quick :
             CQuickMesh::constructPartsFromFaces(*this, material))
        {
            const uint32_t flags = material != nullptr ? material->flags : 0;
            // 0x1000 is tested first and wins when 0x2 is set as well; a null material counts as
            // flags 0 and keeps the plain kind.
            if ((flags & 0x1000) != 0)
            {
                // The new object takes over the old one's contents before the assignment destroys
                // the old one, so quick may appear on both sides.
                quick = std::make_unique<CUnlitQuickMesh>(std::move(*quick));
            }
            else if ((flags & 0x2) != 0)
            {
                quick = std::make_unique<CEnvQuickMesh>(std::move(*quick));
                quick->receivesProjectedLight = false;
            }
            quickMeshes.push_back(std::move(quick));
        }
    }
}

CMesh* CMesh::clone() const
{
    CMesh* copy = new CMesh;
    if (copy != nullptr)
    {
        copy->sphereCentre = sphereCentre;
        copy->sphereRadius = sphereRadius;
        copy->colours = colours;
        copy->uvs = uvs;
        copy->positions = positions;
        copy->normals = normals;
        // Copying the faces copies their material references, so both meshes keep the same
        // materials alive.
        copy->faces = faces;
        for (const std::unique_ptr<CQuickMesh>& quick : quickMeshes)
        {
            copy->quickMeshes.push_back(CQuickMesh::copyConstruct(*quick));
        }
        std::copy(std::begin(name), std::end(name), copy->name);
    }
    return copy;
}

CMaterial* CMesh::firstMaterial() const
{
    // The pointer is borrowed: it lasts as long as something, such as the face, holds a reference.
    return faces.empty() ? nullptr : faces.front().material.get();
}
