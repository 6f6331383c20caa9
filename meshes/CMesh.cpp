#include "meshes/CMesh.h"

#include "display/CMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
void extend(CVector3& min, CVector3& max, const CVector3& p)
{
    min.x = std::min(min.x, p.x);
    min.y = std::min(min.y, p.y);
    min.z = std::min(min.z, p.z);
    max.x = std::max(max.x, p.x);
    max.y = std::max(max.y, p.y);
    max.z = std::max(max.z, p.z);
}
} // namespace

CMesh::~CMesh()
{
    for (MeshFace& face : faces)
    {
        if (face.material != nullptr)
        {
            face.material->release();
        }
    }
}

void CMesh::getBounds(CVector3& min, CVector3& max) const
{
    min = CVector3(1e10f, 1e10f, 1e10f);
    max = CVector3(-1e10f, -1e10f, -1e10f);
    for (const CVector3& p : positions)
    {
        extend(min, max, p);
    }
}

void CMesh::getTransformedBounds(CVector3& min, CVector3& max, const CMatrix43& matrix) const
{
    min = CVector3(1e10f, 1e10f, 1e10f);
    max = CVector3(-1e10f, -1e10f, -1e10f);
    for (const CVector3& p : positions)
    {
        extend(min, max, p.transformPoint(matrix));
    }
}

void CMesh::computeBoundingSphere()
{
    CVector3 min;
    CVector3 max;
    getBounds(min, max);
    sphereCentre = vectorAdd(min, max);
    sphereCentre.scale(0.5f);
    float largest = 0.0f;
    for (const CVector3& p : positions)
    {
        const CVector3 d = vectorSubtract(p, sphereCentre);
        largest = std::max(largest, d.dot(d));
    }
    sphereRadius = 1.05f * std::sqrt(largest);
}

void CMesh::scale(float factor)
{
    sphereCentre.scale(factor);
    sphereRadius *= factor;
    for (CVector3& p : positions)
    {
        p.scale(factor);
    }
    for (MeshFace& face : faces)
    {
        if (face.cornerCount > 2)
        {
            face.plane[3] *= factor;
        }
    }
}

CMesh* CMesh::clone() const
{
    CMesh* copy = new CMesh();
    copy->sphereCentre = sphereCentre;
    copy->sphereRadius = sphereRadius;
    copy->colours = colours;
    copy->uvs = uvs;
    copy->positions = positions;
    copy->normals = normals;
    copy->faces = faces;
    for (MeshFace& face : copy->faces)
    {
        if (face.material != nullptr)
        {
            face.material->addRef();
        }
    }
    std::memcpy(copy->name, name, sizeof(name));
    return copy;
}

CMaterial* CMesh::firstMaterial() const { return faces.empty() ? nullptr : faces.front().material; }
