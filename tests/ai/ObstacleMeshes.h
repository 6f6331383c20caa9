#pragma once

#include "core/CHierarchyNode.h"
#include "meshes/CMesh.h"

#include <array>
#include <cstring>
#include <vector>

// Small obstacle meshes for the AI-mesh build tests: walls, slabs and boxes made of quads.
using Quad = std::array<CVector3, 4>;

// A mesh of quads, each cut into two triangles.
inline CRef<CMesh> quadMesh(const char* name, const std::vector<Quad>& quads)
{
    auto mesh = CRef<CMesh>::adopt(new CMesh());
    std::strncpy(mesh->name, name, MESH_NAME_SIZE - 1);
    for (const Quad& q : quads)
    {
        const auto base = static_cast<uint16_t>(mesh->positions.size());
        mesh->positions.insert(mesh->positions.end(), q.begin(), q.end());
        for (const std::array<uint16_t, 3>& corners :
             {std::array<uint16_t, 3>{0, 1, 2}, std::array<uint16_t, 3>{0, 2, 3}})
        {
            MeshFace face;
            for (int k = 0; k < 3; ++k)
            {
                face.corners[k].positionIndex = static_cast<uint16_t>(base + corners[size_t(k)]);
            }
            mesh->computeFacePlane(face);
            mesh->faces.push_back(face);
        }
    }
    return mesh;
}

// A vertical wall from (x0, z0) to (x1, z1), 30 units high from local height 0.
inline Quad wall(float x0, float z0, float x1, float z1)
{
    return {CVector3{x0, 0, z0}, CVector3{x1, 0, z1}, CVector3{x1, 30, z1}, CVector3{x0, 30, z0}};
}

// A horizontal square at local height y.
inline Quad slab(float x0, float z0, float size, float y)
{
    return {CVector3{x0, y, z0}, CVector3{x0 + size, y, z0}, CVector3{x0 + size, y, z0 + size},
            CVector3{x0, y, z0 + size}};
}

// The four walls of a box of the given size with its low corner at the origin.
inline std::vector<Quad> box(float size)
{
    return {wall(0, 0, size, 0), wall(size, 0, size, size), wall(size, size, 0, size),
            wall(0, size, 0, 0)};
}

inline void giveMesh(CHierarchyNode& node, CMesh* mesh)
{
    node.setLodMesh(mesh, 0);
    node.currentMesh = node.meshSlots[0];
}
