/*
 * Builds small triangle meshes and checks how the indexed mesh made from them merges nearly equal
 * corners, sorts faces into material groups and copes with more data than its tables hold. In the
 * source meshes no two corners share an index, so any sharing in the result comes from the
 * welding. Meshes and materials are counted by hand, and each test releases what it created.
 */
#include "meshes/CIndexedMesh.h"

#include <gtest/gtest.h>

namespace
{
// A mesh of triangles whose corners all use the given material; positions, normals and UVs are
// one per corner, in order.
struct MeshSpec
{
    std::vector<CVector3> positions;
    std::vector<CVector3> normals;
    std::vector<CMaterial*> faceMaterials;
};

CMesh* makeMesh(const MeshSpec& spec)
{
    CMesh* mesh = new CMesh;
    mesh->positions = spec.positions;
    mesh->normals = spec.normals;
    mesh->uvs.resize(spec.positions.size());
    for (size_t f = 0; f < spec.faceMaterials.size(); ++f)
    {
        MeshFace face;
        // This constructor adds a reference, so the caller keeps its own reference to the material
        // and must still release it.
        face.material = CRef<CMaterial>(spec.faceMaterials[f]);
        for (int k = 0; k < 3; ++k)
        {
            const auto index = uint16_t(3 * f + size_t(k));
            face.corners[k] = {index, index, index};
        }
        mesh->faces.push_back(face);
    }
    return mesh;
}

CMaterial* keyed(int32_t key)
{
    CMaterial* material = new CMaterial;
    // The first texture entry is the key by which the indexed mesh orders and groups faces.
    material->textures[0] = key;
    return material;
}
} // namespace

TEST(CIndexedMesh, WeldsWithinTheTolerances)
{
    // The second corner is compared with a first one at the origin whose normal is (0, 1, 0).
    // Position offsets of 0.04 merge and 0.06 do not; normal offsets of 0.015 merge and 0.025 do
    // not. Positions and normals weld independently, so one can merge while the other stays apart.
    const struct
    {
        CVector3 second;
        CVector3 secondNormal;
        size_t positions;
        size_t normals;
    } cases[] = {
        {{0.04f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 1, 1},
        {{0.06f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 2, 1},
        {{0.05f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 2, 1}, // 0.05f is a little above 0.05
        {{0.0f, 0.0f, 0.0f}, {0.0f, 1.015f, 0.0f}, 1, 1},
        {{0.0f, 0.0f, 0.0f}, {0.0f, 1.025f, 0.0f}, 1, 2},
    };
    CMaterial* material = keyed(3);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.second.x);
        const CVector3 up{0.0f, 1.0f, 0.0f};
        CMesh* mesh = makeMesh({{{0.0f, 0.0f, 0.0f}, c.second, {5.0f, 0.0f, 0.0f}},
                                {up, c.secondNormal, up},
                                {material}});
        const CIndexedMesh indexed(*mesh);
        // The extra one is the third corner at x = 5, too far away to merge with either of the
        // others.
        EXPECT_EQ(indexed.positions.size(), c.positions + 1);
        EXPECT_EQ(indexed.normals.size(), c.normals);
        EXPECT_TRUE(indexed.complete);
        mesh->release();
    }
    material->release();
}

TEST(CIndexedMesh, GroupsFacesByAscendingMaterialKey)
{
    CMaterial* five = keyed(5);
    CMaterial* none = keyed(-1);
    std::vector<CVector3> positions;
    for (int i = 0; i < 9; ++i)
    {
        positions.push_back({float(i), 0.0f, 0.0f});
    }
    CMesh* mesh = makeMesh({positions, {}, {five, none, five}});
    const CIndexedMesh indexed(*mesh);
    ASSERT_EQ(indexed.faces.size(), 3u);
    EXPECT_EQ(indexed.faces[0].material.get(), none);
    EXPECT_EQ(indexed.faces[1].material.get(), five);
    // The group ends are running totals, one past the group's last entry: the face with key -1
    // ends at face 1 and vertex 3, the two with key 5 at face 3 and vertex 9.
    ASSERT_EQ(indexed.groups.size(), 2u);
    EXPECT_EQ(indexed.groups[0].faceEnd, 1);
    EXPECT_EQ(indexed.groups[0].vertexEnd, 3);
    EXPECT_EQ(indexed.groups[1].faceEnd, 3);
    EXPECT_EQ(indexed.groups[1].vertexEnd, 9);
    EXPECT_EQ(indexed.vertexScratch.size(), 9u);
    EXPECT_EQ(five->refCount(), 5); // ours, the mesh's two faces, the indexed mesh's two
    mesh->release();
    five->release();
    none->release();
}

TEST(CIndexedMesh, LeavesOutFacesBeyondItsTables)
{
    CMaterial* material = keyed(0);
    MeshSpec spec;
    // The positions lie at least 1 apart, so none weld and every face needs three new entries.
    for (int f = 0; f < 400; ++f) // 1200 distinct positions
    {
        for (int k = 0; k < 3; ++k)
        {
            spec.positions.push_back({float(f), float(k), 0.0f});
        }
        spec.faceMaterials.push_back(material);
    }
    CMesh* mesh = makeMesh(spec);
    const CIndexedMesh indexed(*mesh);
    EXPECT_FALSE(indexed.complete);
    EXPECT_EQ(indexed.positions.size(), INDEXED_MESH_MAX_ENTRIES);
    // Three new positions per face leave room for a third as many faces; the remaining faces are
    // dropped and complete turns false.
    EXPECT_EQ(indexed.faces.size(), INDEXED_MESH_MAX_ENTRIES / 3);
    mesh->release();
    material->release();
}
