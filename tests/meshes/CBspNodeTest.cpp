#include "meshes/CBspNode.h"

#include "meshes/CMesh.h"

#include <gtest/gtest.h>

namespace
{

// Faces in the planes y = 0 (the root, facing +y) and y = 2 (in front of it); each face is the
// triangle (-1, y, -1), (0, y, 1), (1, y, -1) with texture coordinates (0, 0), (0, 1), (1, 0).
CRef<CMesh> stackedMesh(bool withFront)
{
    CRef<CMesh> mesh = CRef<CMesh>::adopt(new CMesh);
    for (const float y : {0.0f, 2.0f})
    {
        const auto base = static_cast<uint16_t>(mesh->positions.size());
        mesh->positions.insert(mesh->positions.end(), {{-1, y, -1}, {0, y, 1}, {1, y, -1}});
        mesh->uvs.insert(mesh->uvs.end(), {{0, 0}, {0, 1}, {1, 0}});
        MeshFace face;
        for (uint16_t k = 0; k < 3; ++k)
        {
            face.corners[k] = {static_cast<uint16_t>(base + k), static_cast<uint16_t>(base + k),
                               static_cast<uint16_t>(base + k)};
        }
        mesh->computeFacePlane(face);
        mesh->faces.push_back(face);
    }
    mesh->bspNodes.resize(withFront ? 2 : 1);
    mesh->bspNodes[0].faceList = {0};
    if (withFront)
    {
        mesh->bspNodes[0].front = 1;
        mesh->bspNodes[1].faceList = {1};
    }
    return mesh;
}

TEST(CBspNode, SegmentsThroughTheRootFace)
{
    const struct
    {
        CVector3 from, to;
        bool faces;    // hit by the two-sided test
        bool textured; // hit by the front-side test
        float t;
    } cases[] = {
        {{0, 1, 0}, {0, -1, 0}, true, true, 0.5f},
        {{0, -1, 0}, {0, 1, 0}, true, false, 0.5f},
        {{0, 1, 0}, {0, 0.004f, 0}, false, false, 0},
        {{0, 1, 0}, {0, -0.006f, 0}, true, true, 1.0f / 1.006f},
        // Within the side tolerance at both ends: only the front-side test looks at t alone.
        {{0.5f, 0.005f, 0}, {0.5f, -0.005f, 0}, false, true, 0},
        {{3, 1, 0}, {3, -1, 0}, false, false, 0},
    };
    CRef<CMesh> mesh = stackedMesh(false);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from.y << " -> " << c.to.y << " at x " << c.from.x);
        SegmentHit faces;
        EXPECT_EQ(mesh->bspNodes[0].intersectSegmentFaces(*mesh, c.from, c.to, faces), c.faces);
        SegmentHit textured;
        EXPECT_EQ(mesh->bspNodes[0].intersectSegmentTextured(*mesh, c.from, c.to, textured),
                  c.textured);
        if (c.faces)
        {
            EXPECT_NEAR(faces.t, c.t, 1e-5f);
            EXPECT_NEAR(faces.point.y, 0.0f, 1e-5f);
            EXPECT_FLOAT_EQ(faces.normal.y, 0.9999999f);
        }
        else
        {
            EXPECT_EQ(faces.t, 1.0f); // untouched
        }
    }
}

TEST(CBspNode, TexturedHitCarriesTheFaceAndItsCoordinate)
{
    CRef<CMesh> mesh = stackedMesh(false);
    SegmentHit hit;
    ASSERT_TRUE(mesh->bspNodes[0].intersectSegmentTextured(*mesh, {0, 1, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.mesh, mesh.get());
    EXPECT_EQ(hit.face, &mesh->faces[0]);
    // (0, 0, 0) = A + 0.5 (B - A) + 0.25 (C - A) for the corners above.
    EXPECT_NEAR(hit.u, 0.25f, 1e-5f);
    EXPECT_NEAR(hit.v, 0.5f, 1e-5f);
}

TEST(CBspNode, NearSideHitEndsTheWalk)
{
    CRef<CMesh> mesh = stackedMesh(true);
    SegmentHit hit;
    ASSERT_TRUE(mesh->bspNodes[0].intersectSegmentFaces(*mesh, {0, 3, 0}, {0, -1, 0}, hit));
    EXPECT_FLOAT_EQ(hit.t, 0.25f); // the face at y = 2, not the root's at y = 0 (t = 0.75)
    EXPECT_FLOAT_EQ(hit.point.y, 2.0f);
}

TEST(PointInTriangle, EdgeTolerance)
{
    const CVector3 a(0, 0, 0), b(1, 0, 0), c(0, 0, 1), up(0, 1, 0);
    const struct
    {
        CVector3 point;
        bool inside;
    } cases[] = {
        {{0.25f, 0, 0.25f}, true},
        {{0.5f, 0, -0.009f}, true},
        {{0.5f, 0, -0.011f}, false},
        {{0.6f, 0, 0.6f}, false},
    };
    for (const auto& k : cases)
    {
        float alpha = 0, beta = 0;
        // The plane coordinates of a y normal are (z, x): beta runs along b - a here.
        EXPECT_EQ(pointInTriangle(a, b, c, up, k.point, alpha, beta), k.inside)
            << k.point.x << ", " << k.point.z;
    }
}

TEST(CBspNode, DisabledFacesAreNeverHit)
{
    CRef<CMesh> mesh = stackedMesh(false);
    mesh->faces[0].cornerCount = 0;
    SegmentHit hit;
    EXPECT_FALSE(mesh->bspNodes[0].intersectSegmentFaces(*mesh, {0, 1, 0}, {0, -1, 0}, hit));
}

} // namespace
