/*
 * Builds the render form of a mesh by walking its faces once per material key, in ascending key
 * order. Each corner's position, normal and texture coordinate is welded into its own table, and
 * the resulting index triple plus the key is welded into the vertex table. Faces then refer to
 * vertices by index, and a group entry records where each key's faces and vertices end. Building
 * stops at the first face that needs an entry in a full table.
 */
#include "meshes/CIndexedMesh.h"

#include <cmath>
#include <limits>

namespace
{
// Lies below -1, the key of faces without a material, so a search that starts after NO_KEY still
// finds them.
constexpr int32_t NO_KEY = -2;
// Faces with a key at or above this are not picked by nextKey and so join no group.
constexpr int32_t KEY_LIMIT = 30000;
constexpr double POSITION_TOLERANCE = 0.05;
constexpr double NORMAL_TOLERANCE = 0.02;
constexpr double UV_TOLERANCE = 0.05;

int32_t materialKey(const MeshFace& face)
{
    return face.material ? face.material->textures[0] : -1;
}

// The smallest key of the faces above after and below the limit, or NO_KEY.
int32_t nextKey(const CMesh& mesh, int32_t after)
{
    int32_t best = std::numeric_limits<int32_t>::max();
    for (const MeshFace& face : mesh.faces)
    {
        const int32_t key = materialKey(face);
        if (key > after && key < KEY_LIMIT && key < best)
        {
            best = key;
        }
    }
    return best == std::numeric_limits<int32_t>::max() ? NO_KEY : best;
}

bool near(float a, float b, double tolerance)
{
    return std::fabs(double(a) - double(b)) <= tolerance;
}

// The index of the first entry within the tolerance of value, appended when there is none;
// false when the table is full.
template <typename T, typename Near>
bool weld(std::vector<T>& table, const T& value, Near isNear, uint16_t& index)
{
    for (size_t i = 0; i < table.size(); ++i)
    {
        if (isNear(table[i], value))
        {
            index = uint16_t(i);
            return true;
        }
    }
    // Checked only after the search fails, so a full table still serves values it already holds.
    if (table.size() >= INDEXED_MESH_MAX_ENTRIES)
    {
        return false;
    }
    index = uint16_t(table.size());
    table.push_back(value);
    return true;
}

bool nearVector(const CVector3& a, const CVector3& b, double tolerance)
{
    return near(a.x, b.x, tolerance) && near(a.y, b.y, tolerance) && near(a.z, b.z, tolerance);
}
} // namespace

CIndexedMesh::CIndexedMesh(const CMesh& source)
    : sphereCentre(source.sphereCentre), sphereRadius(source.sphereRadius),
      animController(source.animController)
{
    faces.reserve(source.faces.size());
    for (int32_t key = nextKey(source, NO_KEY); key != NO_KEY && complete;
         key = nextKey(source, key))
    {
        for (const MeshFace& face : source.faces)
        {
            if (materialKey(face) != key)
            {
                continue;
            }
            IndexedFace out;
            out.material = face.material;
            std::copy(std::begin(face.plane), std::end(face.plane), out.plane);
            for (int k = 0; k < 3 && complete; ++k)
            {
                const MeshCorner& corner = face.corners[k];
                IndexedVertex vertex;
                // The key -1 becomes 65535 here, which cannot collide with a real key because
                // those stay below KEY_LIMIT.
                vertex.materialKey = uint16_t(key);
                const CVector3 position = corner.positionIndex < source.positions.size()
                                              ? source.positions[corner.positionIndex]
                                              : CVector3{};
                const CVector3 normal = corner.normalIndex < source.normals.size()
                                            ? source.normals[corner.normalIndex]
                                            : CVector3{};
                const MeshUv uv =
                    corner.uvIndex < source.uvs.size() ? source.uvs[corner.uvIndex] : MeshUv{};
                // The order matters: the vertex is welded last, once its three indices are known.
                // The first full table ends the chain and the corner loop, though entries added
                // before that remain.
                complete =
                    weld(
                        positions, position,
                        [](const CVector3& a, const CVector3& b)
                        { return nearVector(a, b, POSITION_TOLERANCE); },
                        vertex.position) &&
                    weld(
                        normals, normal,
                        [](const CVector3& a, const CVector3& b)
                        { return nearVector(a, b, NORMAL_TOLERANCE); },
                        vertex.normal) &&
                    weld(
                        uvs, uv,
                        [](const MeshUv& a, const MeshUv& b)
                        { return near(a.u, b.u, UV_TOLERANCE) && near(a.v, b.v, UV_TOLERANCE); },
                        vertex.uv) &&
                    weld(
                        vertices, vertex,
                        [](const IndexedVertex& a, const IndexedVertex& b)
                        {
                            // Exact comparison is enough because close values already share an
                            // index. Including the key keeps groups from sharing vertices.
                            return a.position == b.position && a.normal == b.normal &&
                                   a.uv == b.uv && a.materialKey == b.materialKey;
                        },
                        out.vertex[k]);
            }
            if (!complete)
            {
                break; // the tables are full: the remaining faces are left out
            }
            faces.push_back(std::move(out));
        }
        // Ends are running totals: groups of 2 and 3 faces get faceEnd 2 and 5. A group cut short
        // by a full table is recorded too.
        groups.push_back({uint16_t(faces.size()), uint16_t(vertices.size())});
    }
    vertexScratch.resize(vertices.size());
}
