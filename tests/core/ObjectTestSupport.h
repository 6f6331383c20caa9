#pragma once

#include "display/CMaterial.h"
#include "meshes/CMesh.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// Small meshes built in memory for the game-object tests.
struct TestFace
{
    std::vector<CVector3> corners; // three corners, in order
};

// A mesh of the given triangles, planes computed as the mesh reader does.
inline CMesh* makeMesh(const std::vector<TestFace>& faces, CMaterial* material = nullptr)
{
    CMesh* mesh = new CMesh();
    for (const TestFace& source : faces)
    {
        MeshFace face;
        for (int k = 0; k < 3; ++k)
        {
            face.corners[k].positionIndex = uint16_t(mesh->positions.size());
            mesh->positions.push_back(source.corners[k]);
        }
        const CVector3& p0 = source.corners[0];
        CVector3 n = vectorCross(vectorSubtract(source.corners[1], p0),
                                 vectorSubtract(source.corners[2], p0));
        const float length = n.length();
        n.scale(0.9999999f / length);
        face.plane[0] = n.x;
        face.plane[1] = n.y;
        face.plane[2] = n.z;
        face.plane[3] = -n.dot(p0);
        face.material = CRef<CMaterial>(material);
        mesh->faces.push_back(face);
    }
    mesh->computeBoundingSphere();
    return mesh;
}

// A horizontal square at height y, its normal up, from (x0, z0) to (x1, z1).
inline std::vector<TestFace> floorAt(float y, float x0, float z0, float x1, float z1)
{
    return {{{{x0, y, z0}, {x0, y, z1}, {x1, y, z1}}}, {{{x0, y, z0}, {x1, y, z1}, {x1, y, z0}}}};
}

// A mesh holding just the eight corners (+-h, +-h, +-h) and no faces.
inline CMesh* makeCube(float h)
{
    CMesh* mesh = new CMesh();
    for (int corner = 0; corner < 8; ++corner)
    {
        mesh->positions.push_back({corner & 1 ? h : -h, corner & 2 ? h : -h, corner & 4 ? h : -h});
    }
    mesh->computeBoundingSphere();
    return mesh;
}

// Text written to a temporary stream by `write`, for the mission-text writers.
template <typename Write> std::string writtenText(Write write)
{
    FILE* file = std::tmpfile();
    write(file);
    std::string text(size_t(std::ftell(file)), '\0');
    std::rewind(file);
    const size_t read = std::fread(text.data(), 1, text.size(), file);
    text.resize(read);
    std::fclose(file);
    return text;
}

// A temporary stream holding the text, positioned at its start.
inline FILE* streamOf(const std::string& text)
{
    FILE* file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    return file;
}
