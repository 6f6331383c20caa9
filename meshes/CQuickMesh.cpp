#include "meshes/CQuickMesh.h"

#include "core/CRandom.h"
#include "display/CMaterial.h"

#include <algorithm>
#include <cmath>

CNamedHeap gQuickMeshHeap("Quick mesh", 0, 0);

namespace
{
constexpr size_t DENT_LIMITS = 512;

// The first entry exactly equal to value, appended when there is none.
template <typename T, typename Equal>
uint32_t findOrAdd(std::vector<T>& table, const T& value, Equal equal)
{
    for (size_t i = 0; i < table.size(); ++i)
    {
        if (equal(table[i], value))
        {
            return uint32_t(i);
        }
    }
    table.push_back(value);
    return uint32_t(table.size() - 1);
}

bool sameVector(const CVector3& a, const CVector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

int32_t renderStateOf(const CMaterial* material)
{
    const uint32_t flags = material != nullptr ? material->flags : 0;
    if (flags & 0x200)
    {
        return RS_TEXTURE_ALPHA;
    }
    if (flags & 0x400)
    {
        return RS_TEXTURE_ADD;
    }
    return (flags & 0x100) ? RS_TEXTURE_TRANSPARENT : RS_TEXTURE;
}

// Per-position dent limits, 0.1 up to just under 0.3, drawn once a run.
const float* dentLimits()
{
    static float limits[DENT_LIMITS];
    static bool filled = false;
    if (!filled)
    {
        for (float& limit : limits)
        {
            const int r = random15() % 1000;
            limit = float(r - 500) * 0.1f / 500.0f + 0.2f;
        }
        filled = true;
    }
    return limits;
}
} // namespace

CQuickMesh::CQuickMesh(const CMesh& mesh, CMaterial* faceMaterial)
    : renderState(renderStateOf(faceMaterial)), material(faceMaterial)
{
    auto at = [](const auto& table, size_t index)
    {
        return index < table.size() ? table[index]
                                    : typename std::decay_t<decltype(table)>::value_type{};
    };
    for (const MeshFace& face : mesh.faces)
    {
        if (face.material.get() != faceMaterial)
        {
            continue;
        }
        QuickTriangle triangle;
        for (int k = 0; k < 3; ++k)
        {
            const MeshCorner& corner = face.corners[k];
            QuickVertex vertex;
            vertex.positionIndex =
                findOrAdd(positions, at(mesh.positions, corner.positionIndex), sameVector);
            vertex.normalIndex =
                findOrAdd(normals, at(mesh.normals, corner.normalIndex), sameVector);
            vertex.uvIndex = findOrAdd(uvs, at(mesh.uvs, corner.uvIndex),
                                       [](const MeshUv& a, const MeshUv& b)
                                       { return a.u == b.u && a.v == b.v; });
            if (!mesh.colours.empty())
            {
                vertex.colourIndex =
                    findOrAdd(colours, at(mesh.colours, corner.uvIndex),
                              [](const MeshColour& a, const MeshColour& b)
                              { return a.red == b.red && a.green == b.green && a.blue == b.blue; });
            }
            triangle.vertex[k] = findOrAdd(vertices, vertex, std::equal_to<QuickVertex>());
        }
        std::copy(std::begin(face.plane), std::end(face.plane), triangle.plane);
        triangles.push_back(triangle);
    }
    computeBoundingSphere();
}

CQuickMesh::CQuickMesh(const CQuickMesh& source)
    : positions(source.positions), normals(source.normals), uvs(source.uvs),
      colours(source.colours), vertices(source.vertices), triangles(source.triangles),
      renderState(source.renderState), receivesProjectedLight(source.receivesProjectedLight),
      material(source.material), sphereCentre(source.sphereCentre),
      sphereRadius(source.sphereRadius)
{
}

void CQuickMesh::recomputePlanes()
{
    for (QuickTriangle& triangle : triangles)
    {
        const CVector3& p0 = positions[vertices[triangle.vertex[0]].positionIndex];
        const CVector3& p1 = positions[vertices[triangle.vertex[1]].positionIndex];
        const CVector3& p2 = positions[vertices[triangle.vertex[2]].positionIndex];
        CVector3 n = vectorCross(vectorSubtract(p1, p0), vectorSubtract(p2, p0));
        float d = -n.dot(p0);
        const float length = n.length();
        if (length > 0.0f) // a degenerate triangle keeps a zero plane, never NaN
        {
            const float scale = 0.9999999f / length;
            n.scale(scale);
            d *= scale;
        }
        triangle.plane[0] = n.x;
        triangle.plane[1] = n.y;
        triangle.plane[2] = n.z;
        triangle.plane[3] = d;
    }
}

void CQuickMesh::computeBoundingSphere()
{
    if (positions.empty())
    {
        sphereCentre = {};
        sphereRadius = 0.0f;
        return;
    }
    CVector3 min{10000.0f, 10000.0f, 10000.0f};
    CVector3 max{-10000.0f, -10000.0f, -10000.0f};
    for (const CVector3& p : positions)
    {
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
    sphereCentre = vectorScale(0.5f, vectorAdd(min, max));
    float farthest = 0.0f;
    for (const CVector3& p : positions)
    {
        const CVector3 d = vectorSubtract(p, sphereCentre);
        farthest = std::max(farthest, d.dot(d));
    }
    sphereRadius = 1.05f * std::sqrt(farthest);
}

void CQuickMesh::scale(float factor)
{
    sphereCentre.scale(factor);
    sphereRadius *= factor;
    for (CVector3& p : positions)
    {
        p.scale(factor);
    }
    for (QuickTriangle& triangle : triangles)
    {
        triangle.plane[3] *= factor;
    }
}

void CQuickMesh::applyDent(const CQuickMesh& rest,
                           const CVector3& point,
                           const CVector3& direction,
                           float force)
{
    const CVector3 push = vectorScale(force / 3000.0f, direction);
    const float* limits = dentLimits();
    const size_t count = std::min(positions.size(), rest.positions.size());
    for (size_t i = 0; i < count; ++i)
    {
        CVector3& p = positions[i];
        if (push.dot(vectorSubtract(p, rest.positions[i])) < 0.0f)
        {
            continue; // already pushed the other way
        }
        const CVector3 away = vectorSubtract(p, point);
        const float s = away.dot(away);
        if (!(s < 2.0f))
        {
            continue;
        }
        p = vectorAdd(p, vectorScale((1.0f - s / 2.0f) * 0.5f, push));
        const CVector3 offset = vectorSubtract(p, rest.positions[i]);
        const float length = offset.length();
        const float limit = limits[i % DENT_LIMITS];
        if (length > limit)
        {
            p = vectorAdd(rest.positions[i], vectorScale(limit / length, offset));
        }
    }
    recomputePlanes();
}
