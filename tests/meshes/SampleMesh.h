#pragma once

#include "tests/meshes/MeshFileBuilder.h"

// A small mesh file of ours: ROOT with the children frm-H_POV (a triangle with UVs, colours, a
// BSP node and an animation; its child frm-H_WHEEL1) and frm-H_LOD1 (its child G_GUN). The
// fields tests change are knobs.
struct SampleMesh
{
    int32_t version = 9;
    int32_t objectCount = 5;
    int16_t triangleVertex = 2; // third vertex of the triangle
    int16_t triangleMaterial = 0;
    int16_t lodSibling = -1; // next sibling of frm-H_LOD1
    size_t cutBinaryAt = 0;  // bytes kept of the binary form, 0 for all
    std::string textureName;
    int32_t renderFlags = 0;
    int16_t bspLeft = -1; // front node of the one BSP node
    int16_t bspFace = 0;  // its face
    int32_t materialCount = 1;
    int32_t headerFlags = 0;    // 4: the animation is a vertex animation
    int32_t keyVertexCount = 3; // vertices of a vertex key, all of the mesh's
    int16_t scaleKeyCount = 1;  // scale keys of the SRT animation (0 or 1)

    CMeshFileBuilder build() const
    {
        CMeshFileBuilder b;
        b.longs({version}, ";version").longs({materialCount}, ";num materials");
        b.longs({objectCount}, ";num objects");
        if (version >= 5)
        {
            b.longs({headerFlags}, ";flags");
        }
        b.sep();
        if (materialCount == 1)
        {
            material(b);
        }
        object(b, "ROOT", -1, -1, 1, 0.0f, false);
        object(b, "frm-H_POV", 0, 2, 3, 1.0f, true);
        object(b, "frm-H_LOD1", 0, lodSibling, 4, 0.0f, false);
        object(b, "frm-H_WHEEL1", 1, -1, -1, 0.0f, false);
        object(b, "G_GUN", 2, -1, -1, 0.0f, false);
        if (cutBinaryAt != 0)
        {
            b.binary.resize(cutBinaryAt);
        }
        return b;
    }

  private:
    void material(CMeshFileBuilder& b) const
    {
        b.floats({0.2f, 0.2f, 0.2f}, ";ambient").floats({1.0f, 0.5f, 0.0f}, ";diffuse");
        b.floats({0.0f, 0.0f, 0.0f}, ";specular").floats({1.0f}, ";alpha");
        if (version >= 6)
        {
            b.floats({0.0f}, ";reflectivity");
        }
        b.string(textureName, 16, ";textureName").longs({renderFlags}, ";renderFlags");
        if (version >= 4)
        {
            b.longs({1}, ";num uv animation sequences").sep();
            b.longs({2}, ";flags").floats({0.0f}, ";start time").floats({1.0f}, ";end time");
            b.words({1}, ";num uv keys").sep();
            b.floats({0.0f}, ";time").floats({0.0f, 0.5f, 1.0f, 1.0f}, ";uOffset").sep().sep();
        }
        b.sep();
    }

    void object(CMeshFileBuilder& b,
                const char* name,
                int parent,
                int sibling,
                int child,
                float x,
                bool geometry) const
    {
        const int n = geometry ? 3 : 0;
        b.string(name, 32, ";name").words({parent}, ";parent").words({sibling}, ";sibling");
        b.words({child}, ";child");
        b.floats({1, 0, 0, 0}, ";local transform").floats({0, 1, 0, 0}).floats({0, 0, 1, 0});
        b.floats({x, 2.0f * x, 3.0f * x, 1.0f});
        b.words({n}, ";num vertices").words({n}, ";num normals").words({n}, ";num UVs");
        if (version >= 9)
        {
            b.words({n}, ";num vertex colors");
        }
        b.words({geometry ? 1 : 0}, ";num triangles");
        if (version >= 8)
        {
            b.words({geometry ? 1 : 0}, ";num BSP Nodes");
        }
        b.words({geometry ? 1 : 0}, ";num animation sequences").sep();
        if (!geometry)
        {
            b.sep().sep().sep().sep();
            return;
        }
        b.floats({0, 0, 0}, ";vertex 0").floats({1, 0, 0}).floats({0, 0, 1}).sep();
        b.floats({0, 1, 0}, ";normal 0").floats({0, 1, 0}).floats({0, 1, 0}).sep();
        b.floats({0, 0}, ";uv 0").floats({1, 0}).floats({0, 1}).sep();
        if (version >= 9)
        {
            b.bytes({255, 0, 51}, ";vertex color 0").bytes({0, 255, 0}).bytes({0, 0, 255});
        }
        b.sep();
        b.words({triangleMaterial}, ";material index").words({0, 1, triangleVertex}).sep();
        if (version >= 8)
        {
            b.sep().words({bspLeft}, ";left node").words({-1}).words({1}).words({bspFace}).sep();
        }
        if ((headerFlags & 4) != 0)
        {
            // Two keys of the three vertices: raised by 1, then by 2.
            b.sep().floats({0.0f}, ";start time").floats({2.0f}).words({2}, ";num keys").sep();
            for (int key = 1; key <= 2; ++key)
            {
                const float y = float(key);
                b.floats({float(key - 1)}, ";time").longs({keyVertexCount}, ";num vertices");
                b.floats({0, y, 0}).floats({1, y, 0}).floats({0, y, 1}).sep();
            }
            b.sep();
            return;
        }
        b.sep().floats({0.0f}, ";start time").floats({2.0f}).words({1}).words({scaleKeyCount});
        b.words({1}).sep().floats({0.0f}).floats({0, 0, 0, 1}).sep();
        if (scaleKeyCount != 0)
        {
            b.floats({0.0f}).floats({1, 1, 1}).sep();
        }
        b.floats({0.0f}).floats({0, 0, 0}).sep();
    }
};
