#include "meshes/CQuickMesh.h"

#include "display/CMaterial.h"

#include <gtest/gtest.h>

namespace
{
// Two triangles sharing an edge with material a, one with material b.
CMesh* makeMesh(CMaterial* a, CMaterial* b)
{
    CMesh* mesh = new CMesh;
    mesh->positions = {{0.0f, 0.0f, 0.0f},
                       {0.0f, 0.0f, 1.0f},
                       {1.0f, 0.0f, 1.0f},
                       {1.0f, 0.0f, 0.0f},
                       {5.0f, 0.0f, 5.0f}};
    mesh->normals = std::vector<CVector3>(5, {0.0f, 1.0f, 0.0f});
    mesh->uvs = std::vector<MeshUv>(9, {0.0f, 0.0f});
    const uint16_t corners[3][3] = {{0, 1, 2}, {0, 2, 3}, {2, 3, 4}};
    CMaterial* materials[3] = {a, a, b};
    for (int f = 0; f < 3; ++f)
    {
        MeshFace face;
        face.material = CRef<CMaterial>(materials[f]);
        for (int k = 0; k < 3; ++k)
        {
            face.corners[k] = {corners[f][k], corners[f][k], uint16_t(3 * f + k)};
        }
        mesh->computeFacePlane(face);
        mesh->faces.push_back(face);
    }
    return mesh;
}
} // namespace

TEST(CQuickMesh, BuildsOneBatchPerMaterialWithSharedEntries)
{
    const struct
    {
        uint32_t flags;
        int32_t renderState;
        uint32_t kind;
    } cases[] = {
        {0, RS_TEXTURE, QUICK_MESH_TAG},
        {0x100, RS_TEXTURE_TRANSPARENT, QUICK_MESH_TAG},
        {0x400 | 0x100, RS_TEXTURE_ADD, QUICK_MESH_TAG},
        {0x200 | 0x400, RS_TEXTURE_ALPHA, QUICK_MESH_TAG},
        {0x1000, RS_TEXTURE, UNLIT_QUICK_MESH_TAG},
        {0x2, RS_TEXTURE, ENV_QUICK_MESH_TAG},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        CMaterial* a = new CMaterial;
        CMaterial* b = new CMaterial;
        a->flags = c.flags;
        CMesh* mesh = makeMesh(a, b);
        mesh->buildQuickMeshes();
        ASSERT_EQ(mesh->quickMeshes.size(), 2u);
        const CQuickMesh& first = *mesh->quickMeshes[0];
        EXPECT_EQ(first.material, a);
        EXPECT_EQ(first.positions.size(), 4u); // the shared edge's corners once
        EXPECT_EQ(first.vertices.size(), 4u);
        EXPECT_EQ(first.triangles.size(), 2u);
        EXPECT_EQ(first.renderState, c.renderState);
        EXPECT_TRUE(first.isKindOf(QUICK_MESH_TAG));
        EXPECT_TRUE(first.isKindOf(c.kind));
        EXPECT_EQ(mesh->quickMeshes[1]->triangles.size(), 1u);
        EXPECT_FLOAT_EQ(first.sphereRadius, 1.05f * std::sqrt(0.5f));

        CMesh* copy = mesh->clone(); // copies are plain
        EXPECT_TRUE(copy->quickMeshes[0]->isKindOf(QUICK_MESH_TAG));
        EXPECT_EQ(copy->quickMeshes[0]->kind, QUICK_MESH_TAG);
        copy->release();
        mesh->release();
        a->release();
        b->release();
    }
}

TEST(CQuickMesh, DentsNearThePointWithinItsLimit)
{
    CMaterial* a = new CMaterial;
    CMesh* mesh = makeMesh(a, a);
    mesh->buildQuickMeshes();
    const CQuickMesh& rest = *mesh->quickMeshes[0];
    CQuickMesh copy(rest);
    copy.applyDent(rest, {0.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 3000.0f);
    // The corner at the point moves down by at most 0.3; the far corner stays.
    const float moved = rest.positions[0].y - copy.positions[0].y;
    EXPECT_GT(moved, 0.09f);
    EXPECT_LT(moved, 0.3f);
    EXPECT_EQ(copy.positions[4], rest.positions[4]);
    for (const QuickTriangle& triangle : copy.triangles)
    {
        for (float value : triangle.plane)
        {
            EXPECT_TRUE(std::isfinite(value));
        }
    }
    mesh->release();
    a->release();
}
