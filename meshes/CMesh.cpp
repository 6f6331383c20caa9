#include "meshes/CMesh.h"

#include "meshes/CQuickMesh.h"

#include <algorithm>
#include <cmath>

CNamedHeap gMeshesHeap("Meshes", 0, 0);

namespace
{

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

} // namespace

constexpr size_t MAX_QUICK_MESH_MATERIALS = 64;

CMesh::CMesh() = default;

CMesh::~CMesh() = default;

void CMesh::buildQuickMeshes()
{
    quickMeshes.clear();
    std::vector<CMaterial*> materials;
    for (const MeshFace& face : faces)
    {
        CMaterial* material = face.material.get();
        if (std::find(materials.begin(), materials.end(), material) == materials.end() &&
            materials.size() < MAX_QUICK_MESH_MATERIALS)
        {
            materials.push_back(material);
        }
    }
    for (CMaterial* material : materials)
    {
        auto quick = std::unique_ptr<CQuickMesh>(new CQuickMesh(*this, material));
        if (quick == nullptr)
        {
            continue; // the quick-mesh heap refused
        }
        const uint32_t flags = material != nullptr ? material->flags : 0;
        if (flags & 0x1000)
        {
            quick->kind = UNLIT_QUICK_MESH_TAG;
        }
        else if (flags & 0x2)
        {
            quick->kind = ENV_QUICK_MESH_TAG;
            quick->receivesProjectedLight = false;
        }
        quickMeshes.push_back(std::move(quick));
    }
}

void CMesh::getBounds(CVector3& min, CVector3& max) const
{
    boundsOf(positions, min, max, [](const CVector3& p) { return p; });
}

void CMesh::getTransformedBounds(CVector3& min, CVector3& max, const CMatrix43& matrix) const
{
    boundsOf(positions, min, max,
             [&matrix](const CVector3& p) { return p.transformPoint(matrix); });
}

void CMesh::computeBoundingSphere()
{
    CVector3 min, max;
    getBounds(min, max);
    sphereCentre = vectorScale(0.5f, vectorAdd(min, max));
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
    float d = -n.dot(p0);
    const float length = n.length();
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
            face.plane[3] *= factor;
        }
    }
    for (const auto& quick : quickMeshes)
    {
        quick->scale(factor);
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
        copy->faces = faces;
        for (const auto& quick : quickMeshes)
        {
            copy->quickMeshes.push_back(std::unique_ptr<CQuickMesh>(new CQuickMesh(*quick)));
        }
        std::copy(std::begin(name), std::end(name), copy->name);
    }
    return copy;
}

CMaterial* CMesh::firstMaterial() const
{
    return faces.empty() ? nullptr : faces.front().material.get();
}
