/*
 * Builds draw meshes from model meshes and road spans and checks the tables that come out. Model
 * faces index positions, normals and texture coordinates separately for each corner; construction
 * gathers the faces that hold one given material, shares equal values and refers to them by index.
 * The material's flags decide the render state and, when a whole mesh is built, the kind of draw
 * mesh. Copies are separate plain meshes, and a dent is measured against an undented mesh passed
 * in as the reference.
 */
#include "meshes/CQuickMesh.h"

#include "meshes/CMesh.h"
#include "terrain/CHeightCluster.h"
#include "terrain/CRoad.h"
#include "terrain/CRoadSpan.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace
{

CRef<CMaterial> materialWith(uint32_t flags)
{
    CRef<CMaterial> material = CRef<CMaterial>::adopt(new CMaterial);
    material->flags = flags;
    return material;
}

// Two triangles sharing the edge (0, 0, 0) - (1, 0, 0); each corner has its own texture
// coordinate, so shared positions give separate vertices.
CRef<CMesh> twoFaceMesh(CMaterial* first, CMaterial* second)
{
    CRef<CMesh> mesh = CRef<CMesh>::adopt(new CMesh);
    mesh->positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    mesh->normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    for (int i = 0; i < 6; ++i)
    {
        mesh->uvs.push_back({0.1f * static_cast<float>(i), 0.0f});
    }
    // Both faces are wound so that their planes face up: for the first, (0, 0, 1) x (1, 0, 0) =
    // (0, 1, 0).
    const uint16_t corners[2][3] = {{0, 2, 1}, {0, 1, 3}};
    for (int f = 0; f < 2; ++f)
    {
        MeshFace face;
        face.material = CRef<CMaterial>(f == 0 ? first : second);
        for (int k = 0; k < 3; ++k)
        {
            face.corners[k] = {corners[f][k], corners[f][k], static_cast<uint16_t>(3 * f + k)};
        }
        // The plane is computed before the push, since the list holds a copy of the face.
        mesh->computeFacePlane(face);
        mesh->faces.push_back(face);
    }
    return mesh;
}

// A material whose faces have more vertices than one draw's pool can take is built as several
// quick meshes, each within the limit, holding the faces in order; faces of other materials
// between them are passed over.
TEST(CQuickMesh, ManyFacesOfOneMaterialAreBuiltInParts)
{
    CRef<CMaterial> material = materialWith(0);
    CRef<CMaterial> other = materialWith(0);
    CRef<CMesh> mesh = CRef<CMesh>::adopt(new CMesh);
    constexpr int FACES = 1000; // 3,000 vertices: one part of 682 faces (2,046), one of 318
    // One face more than FACES, as number 500 takes the other material. The x of each position is
    // its face's number, so a part's positions tell which faces it holds.
    for (int f = 0; f <= FACES; ++f)
    {
        MeshFace face;
        face.material = CRef<CMaterial>(f == 500 ? other.get() : material.get());
        for (int k = 0; k < 3; ++k)
        {
            const auto index = static_cast<uint16_t>(mesh->positions.size());
            mesh->positions.push_back({float(f), 0.0f, float(k)});
            face.corners[k] = {index, index, index};
        }
        mesh->normals.resize(mesh->positions.size(), {0, 1, 0});
        mesh->computeFacePlane(face);
        mesh->faces.push_back(face);
    }
    const std::vector<std::unique_ptr<CQuickMesh>> parts =
        CQuickMesh::constructPartsFromFaces(*mesh, material.get());
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0]->triangles.size(), 682u);
    EXPECT_EQ(parts[1]->triangles.size(), 318u);
    EXPECT_EQ(parts[0]->vertices.size(), 2046u);
    EXPECT_EQ(parts[0]->positions.front().x, 0.0f);
    // Faces 0 to 682 without 500 make up the 682 of the first part, so the second starts at 683.
    EXPECT_EQ(parts[1]->positions.front().x, 683.0f); // face 500 is the other material's
    EXPECT_EQ(parts[1]->positions.back().x, float(FACES));
    EXPECT_EQ(CQuickMesh::constructPartsFromFaces(*mesh, other.get()).size(), 1u);
}

TEST(CQuickMesh, BuildsTheFacesOfOneMaterial)
{
    CRef<CMaterial> material = materialWith(0);
    CRef<CMaterial> other = materialWith(0);
    CRef<CMesh> mesh = twoFaceMesh(material.get(), material.get());
    std::unique_ptr<CQuickMesh> quick = CQuickMesh::constructFromFaces(*mesh, material.get());
    EXPECT_EQ(quick->positions.size(), 4u);
    EXPECT_EQ(quick->normals.size(), 1u);
    EXPECT_EQ(quick->uvs.size(), 6u);
    ASSERT_EQ(quick->vertices.size(), 6u);
    // Both corners lie at (0, 0, 0) but differ in texture coordinate, so there are two vertices
    // with one position between them.
    EXPECT_EQ(quick->vertices[0].positionIndex, quick->vertices[3].positionIndex);
    ASSERT_EQ(quick->triangles.size(), 2u);
    EXPECT_FLOAT_EQ(quick->triangles[0].plane[1], 0.9999999f);
    EXPECT_TRUE(quick->colours.empty());
    // The middle of the box, with x from 0 to 1 and z from -1 to 1; averaging the four positions
    // would give x = 0.25.
    EXPECT_EQ(quick->sphereCentre, CVector3(0.5f, 0.0f, 0.0f));

    // A material with no faces still gives a mesh, with empty tables and a zero sphere, not a null
    // pointer.
    std::unique_ptr<CQuickMesh> none = CQuickMesh::constructFromFaces(*mesh, other.get());
    EXPECT_TRUE(none->positions.empty() && none->vertices.empty() && none->triangles.empty());
    EXPECT_EQ(none->sphereCentre, CVector3());
    EXPECT_EQ(none->sphereRadius, 0.0f);
}

// The tables share equal values as a search from the start would: the first equal entry's
// index, 0 and -0 as one value, every NaN a value of its own.
TEST(CQuickMesh, SharesEqualValuesAsTheSearchFromTheStartDoes)
{
    CRef<CMaterial> material = materialWith(0);
    CRef<CMesh> mesh = CRef<CMesh>::adopt(new CMesh);
    const float nan = std::nanf("");
    // Entries 0 and 3 are equal, 1 and 2 differ only in the sign of a zero, and the NaN in entry 4
    // does not equal even itself, so each corner that uses it adds a new position.
    mesh->positions = {{1, 2, 3}, {-0.0f, 0, 0}, {0, 0, 0}, {1, 2, 3}, {nan, 0, 0}, {4, 5, 6}};
    mesh->normals = {{0, 1, 0}, {0, -0.0f, 1}, {0, 1, 0}, {0, 0, 1}};
    mesh->uvs = {{0, 0}, {0.5f, 0}, {-0.0f, 0}, {0.5f, 0}, {nan, 1}, {0.25f, 1}};
    mesh->colours = {{1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
    uint32_t state = 5;
    // The seed is fixed and unsigned arithmetic wraps, so each run gets the same sequence. The
    // upper half of the state is used, reduced to the range 0 to n - 1.
    const auto next = [&state](uint32_t n)
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<uint16_t>((state >> 16) % n);
    };
    for (int f = 0; f < 200; ++f)
    {
        MeshFace face;
        face.material = material;
        for (MeshCorner& corner : face.corners)
        {
            // A braced list is evaluated left to right, so position, normal and texture coordinate
            // take their numbers in a fixed order.
            corner = {next(6), next(4), next(6)};
        }
        mesh->faces.push_back(face);
    }
    const std::unique_ptr<CQuickMesh> quick = CQuickMesh::constructFromFaces(*mesh, material.get());

    // The reference is built corner by corner with the searching functions, in the order of the
    // faces, since the index a value gets depends on when it is first met.
    CQuickMesh expected;
    std::vector<QuickTriangle> triangles;
    for (const MeshFace& face : mesh->faces)
    {
        QuickTriangle triangle{};
        for (int k = 0; k < 3; ++k)
        {
            const MeshCorner& c = face.corners[k];
            // A corner has no index for colours; they run alongside the texture coordinates.
            const MeshColour& colour = mesh->colours[c.uvIndex];
            const QuickVertex vertex{
                CQuickMesh::findOrAddVector3(mesh->positions[c.positionIndex], expected.positions),
                CQuickMesh::findOrAddVector3(mesh->normals[c.normalIndex], expected.normals),
                CQuickMesh::findOrAddUv({mesh->uvs[c.uvIndex].u, mesh->uvs[c.uvIndex].v},
                                        expected.uvs),
                CQuickMesh::findOrAddVector3({colour.red, colour.green, colour.blue},
                                             expected.colours)};
            triangle.vertex[k] = CQuickMesh::findOrAddVertex(vertex, expected.vertices);
        }
        triangles.push_back(triangle);
    }
    // Compared by bytes, as == would call a NaN different from its own copy and would not notice a
    // 0 stored in place of -0.
    const auto sameBits = [](const auto& a, const auto& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
    };
    EXPECT_TRUE(sameBits(quick->positions, expected.positions));
    EXPECT_TRUE(sameBits(quick->normals, expected.normals));
    EXPECT_TRUE(sameBits(quick->uvs, expected.uvs));
    EXPECT_TRUE(sameBits(quick->colours, expected.colours));
    EXPECT_TRUE(sameBits(quick->vertices, expected.vertices));
    ASSERT_EQ(quick->triangles.size(), triangles.size());
    for (size_t i = 0; i < triangles.size(); ++i)
    {
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ(quick->triangles[i].vertex[k], triangles[i].vertex[k]) << i;
        }
    }
}

TEST(CQuickMesh, RenderStateAndProjectedLightByMaterial)
{
    const struct
    {
        uint32_t flags;
        int32_t state;
        bool projected; // after setFlag(true)
    } cases[] = {
        {0, RS_TEXTURE, true},
        {0x100, RS_TEXTURE_TRANSPARENT, false},
        {0x300, RS_TEXTURE_ALPHA, false},
        {0x500, RS_TEXTURE_ADD, false},
        {0x20, RS_TEXTURE, true},
    };
    for (const auto& c : cases)
    {
        CRef<CMaterial> material = materialWith(c.flags);
        CRef<CMesh> mesh = twoFaceMesh(material.get(), material.get());
        std::unique_ptr<CQuickMesh> quick = CQuickMesh::constructFromFaces(*mesh, material.get());
        EXPECT_EQ(quick->renderState, c.state) << c.flags;
        // Asking for projected light takes effect only in the cases with the plain RS_TEXTURE
        // state; in the other three the flag stays off. Turning it off works in all of them.
        quick->setFlag(true);
        EXPECT_EQ(quick->receivesProjectedLight, c.projected) << c.flags;
        quick->setFlag(false);
        EXPECT_FALSE(quick->receivesProjectedLight);
    }
}

TEST(CMesh, BuildsAQuickMeshKindPerMaterial)
{
    // 0x1000 takes precedence over 0x2, as 0x1002 gives an unlit mesh, and 0x20 leaves the kind
    // plain.
    const struct
    {
        uint32_t flags;
        int32_t tag;
    } cases[] = {
        {0, QUICK_MESH_TAG},       {0x1000, UNLIT_QUICK_MESH_TAG}, {0x1002, UNLIT_QUICK_MESH_TAG},
        {0x2, ENV_QUICK_MESH_TAG}, {0x20, QUICK_MESH_TAG},
    };
    for (const auto& c : cases)
    {
        CRef<CMaterial> material = materialWith(c.flags);
        CRef<CMaterial> plain = materialWith(0);
        // The second face has another material, so two quick meshes are built, and the one under
        // test, from the first face, is at 0.
        CRef<CMesh> mesh = twoFaceMesh(material.get(), plain.get());
        mesh->buildQuickMeshes();
        ASSERT_EQ(mesh->quickMeshes.size(), 2u);
        const CQuickMesh& quick = *mesh->quickMeshes[0];
        EXPECT_TRUE(quick.isKindOf(c.tag)) << c.flags;
        EXPECT_TRUE(quick.isKindOf(QUICK_MESH_TAG));
        EXPECT_EQ(quick.isKindOf(LIGHTMAP_QUICK_MESH_TAG), false);
        EXPECT_FALSE(quick.receivesProjectedLight);
        EXPECT_EQ(quick.material, material.get());
    }
}

TEST(CMesh, CloneOwnsCopiesWithoutPartitionOrAnimation)
{
    CRef<CMaterial> material = materialWith(0x2);
    CRef<CMesh> mesh = twoFaceMesh(material.get(), material.get());
    mesh->buildQuickMeshes();
    mesh->bspNodes.resize(1);
    mesh->bspNodes[0].faceList = {0};
    // Read after the quick meshes are built, so the difference comes from the clone alone. It is 2
    // for two faces, which means the copied quick mesh adds no reference of its own and relies on
    // others to keep the material alive.
    const int32_t before = material->refCount();
    CRef<CMesh> copy = CRef<CMesh>::adopt(mesh->clone());
    EXPECT_EQ(material->refCount(), before + 2); // one per copied face
    EXPECT_TRUE(copy->bspNodes.empty());
    EXPECT_FALSE(copy->animController);
    ASSERT_EQ(copy->quickMeshes.size(), 1u);
    EXPECT_FALSE(copy->quickMeshes[0]->isKindOf(ENV_QUICK_MESH_TAG)); // copies are plain
    EXPECT_EQ(copy->quickMeshes[0]->positions, mesh->quickMeshes[0]->positions);
}

TEST(CMesh, PreparingFacesDisablesDegenerateOnes)
{
    CRef<CMaterial> material = materialWith(0);
    CRef<CMesh> mesh = twoFaceMesh(material.get(), material.get());
    mesh->faces[1].corners[1].positionIndex = 0;
    mesh->faces[1].corners[2].positionIndex = 0;
    // The two altered planes show which faces are recomputed: the degenerate one keeps its 7,
    // while the good one gets its normal back. A disabled face stays in the list with a corner
    // count of 0, so the indices of the other faces do not shift.
    mesh->faces[1].plane[3] = 7.0f;
    mesh->faces[0].plane[1] = 0.0f;
    mesh->splitFaces();
    EXPECT_EQ(mesh->faces[0].cornerCount, 3);
    EXPECT_FLOAT_EQ(mesh->faces[0].plane[1], 0.9999999f);
    EXPECT_EQ(mesh->faces[1].cornerCount, 0);
    EXPECT_EQ(mesh->faces[1].plane[3], 7.0f);
}

TEST(CQuickMesh, DentsNearThePointUpToItsLimit)
{
    CRef<CMaterial> material = materialWith(0);
    CRef<CMesh> mesh = twoFaceMesh(material.get(), material.get());
    std::unique_ptr<CQuickMesh> rest = CQuickMesh::constructFromFaces(*mesh, material.get());
    // Positions: (0,0,0), (0,0,1), (1,0,0), (0,0,-1).
    std::unique_ptr<CQuickMesh> dented = CQuickMesh::copyConstruct(*rest);
    dented->positions[3] = {0.0f, 0.05f, -1.0f}; // already pushed up
    const CVector3 point(0, 0, 0);
    dented->applyDent(*rest, point, {0, -1, 0}, 30000.0f);         // a push of 10 units down
    EXPECT_EQ(dented->positions[3], CVector3(0.0f, 0.05f, -1.0f)); // opposed: unchanged
    // (1, 0, 0) and (0, 0, 1) lie at squared distance 1: pushed to their limits, 0.1 to 0.3.
    for (const int i : {1, 2})
    {
        // The push is along -y, so the drop is the rest height minus the dented one.
        const float moved = rest->positions[i].y - dented->positions[i].y;
        EXPECT_GE(moved, 0.1f - 1e-6f) << i;
        EXPECT_LT(moved, 0.3f) << i;
    }
    const float limit0 = rest->positions[0].y - dented->positions[0].y;

    // Another object's copy gets the same limit at the same index.
    std::unique_ptr<CQuickMesh> other = CQuickMesh::copyConstruct(*rest);
    other->applyDent(*rest, point, {0, -1, 0}, 30000.0f);
    EXPECT_FLOAT_EQ(rest->positions[0].y - other->positions[0].y, limit0);

    // A position at squared distance exactly 2 is out of reach.
    std::unique_ptr<CQuickMesh> far = CQuickMesh::copyConstruct(*rest);
    far->applyDent(*rest, {1, 0, 1}, {0, -1, 0}, 30000.0f); // (0, 0, 0) is at 2.0
    EXPECT_EQ(far->positions[0], rest->positions[0]);
    EXPECT_NE(far->positions[2], rest->positions[2]);
    // The planes follow the moved positions.
    EXPECT_NE(far->triangles[0].plane[1], rest->triangles[0].plane[1]);
}

TEST(CQuickMesh, CopiesArePlainAndUncached)
{
    CRef<CMaterial> material = materialWith(0x2);
    CRef<CMesh> mesh = twoFaceMesh(material.get(), material.get());
    mesh->buildQuickMeshes();
    // A cache is put in place first, so its absence from the copy shows that copying leaves it
    // out. The environment kind is lost as well, and with it that kind's own way of drawing.
    mesh->quickMeshes[0]->lightCache = std::make_unique<QuickLightCache>();
    std::unique_ptr<CQuickMesh> copy = CQuickMesh::copyConstruct(*mesh->quickMeshes[0]);
    EXPECT_FALSE(copy->isKindOf(ENV_QUICK_MESH_TAG));
    EXPECT_FALSE(copy->lightCache);
    EXPECT_EQ(copy->triangles.size(), 2u);
    EXPECT_EQ(copy->material, material.get());
}

} // namespace

// A two-lane road along x at z = 40 from x = 20 to 44, cross-sections 2 units apart.
struct StraightRoad
{
    StraightRoad(uint16_t lanes)
    {
        road.laneCount = lanes;
        float carry = 0.0f;
        road.addStraight({20, 0, 40}, {44, 0, 40}, carry);
        road.finish({44, 0, 40});
    }
    CRoad road{"Untitled"};
};

TEST(CQuickMesh, ARoadPieceIsTheSpanClippedToItsCluster)
{
    StraightRoad straight(2);
    // 24 units in steps of 2 give 12 steps and 13 cross-sections, so the span from 0 to 12 below
    // is the whole road.
    ASSERT_EQ(straight.road.pointCount, 13);
    const auto cluster = CRef<CHeightCluster>::adopt(new CHeightCluster(32, 32));
    const CRoadSpan span(&straight.road, 0, 12);
    const std::unique_ptr<CQuickMesh> piece = CQuickMesh::constructRoadPiece(span, *cluster);
    EXPECT_EQ(piece->renderState, RS_TEXTURE);
    EXPECT_TRUE(piece->receivesProjectedLight);
    float low = 1e9f, high = -1e9f;
    for (const CVector3& p : piece->positions)
    {
        low = std::min(low, p.x);
        high = std::max(high, p.x);
    }
    EXPECT_EQ(low, 32.0f); // the cluster's edge; the road starts at 20
    EXPECT_EQ(high, 44.0f);
    EXPECT_EQ(piece->triangles.size(), 12u); // six quads from x = 32 to 44
    ASSERT_TRUE(piece->lightCache);
    EXPECT_EQ(piece->lightCache->stamp, -1);
    EXPECT_EQ(piece->lightCache->colours.size(), piece->vertices.size());
    // v runs one tile (2 lanes: 5 cross-sections) per unit; x = 32 is cross-section 6.
    for (const QuickVertex& vertex : piece->vertices)
    {
        const CVector3& p = piece->positions[vertex.positionIndex];
        const QuickUv& uv = piece->uvs[vertex.uvIndex];
        // v follows the cross-section's number along the road, not the distance from the cut: at x
        // = 32 it is 6 / 5 = 1.2. The texture therefore runs on across the cluster's edge without
        // a jump.
        EXPECT_NEAR(uv.v, (p.x - 20.0f) / 2.0f / 5.0f, 1e-5f) << p.x;
        EXPECT_TRUE(uv.u == 0.0f || uv.u == 1.0f);
    }
    for (const QuickTriangle& triangle : piece->triangles)
    {
        EXPECT_GT(std::abs(triangle.plane[1]), 0.99f); // flat on the ground, no sliver
    }
}

TEST(CQuickMesh, RoadPieceTilesAndSpansOffTheCluster)
{
    // The tile is 2.5 cross-sections per lane, cut to a whole number and at least 1: two lanes
    // give 5, one gives 2 and none gives 1.
    const struct
    {
        uint16_t lanes;
        int32_t first;
        int32_t last;
        size_t triangles;
        float tile; // cross-sections per texture repeat
    } cases[] = {
        {2, 0, 5, 0, 5},   // x 20 to 30: short of the cluster at 32
        {1, 6, 12, 12, 2}, // one lane: 2.5 rounded down
        {0, 6, 12, 0, 1},  // no lanes: no width, and no division by zero
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.lanes);
        StraightRoad straight(c.lanes);
        const auto cluster = CRef<CHeightCluster>::adopt(new CHeightCluster(32, 32));
        const CRoadSpan span(&straight.road, c.first, c.last);
        const std::unique_ptr<CQuickMesh> piece = CQuickMesh::constructRoadPiece(span, *cluster);
        EXPECT_EQ(piece->triangles.size(), c.triangles);
        EXPECT_EQ(piece->lightCache->colours.size(), piece->vertices.size());
        for (const QuickVertex& vertex : piece->vertices)
        {
            const float x = piece->positions[vertex.positionIndex].x;
            const float crossSection = (x - 20.0f) / 2.0f;
            // Whole repeats before the span's first cross-section are dropped and only the
            // remainder is kept. For one lane 6 % 2 = 0, so v starts at 0 for x = 32 and reaches
            // (0 + 12 - 6) / 2 = 3 at x = 44.
            const float offset = float(c.first % int(c.tile));
            EXPECT_NEAR(piece->uvs[vertex.uvIndex].v, (offset + crossSection - c.first) / c.tile,
                        1e-5f);
        }
    }
}
