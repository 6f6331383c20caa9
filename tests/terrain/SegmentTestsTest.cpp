#include "core/CHierarchyNode.h"
#include "meshes/CMesh.h"
#include "objects/CStructure.h"
#include "physics/CCollisionVolume.h"
#include "terrain/CTerrain.h"
#include "terrain/SegmentHit.h"
#include "tests/terrain/TerrainTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// Records which cells a walk asks, and reports a hit at one of them.
class CProbeCluster : public CHeightCluster
{
  public:
    CProbeCluster(int index, std::vector<int>& log, int hitAt)
        : CHeightCluster(0, 0), m_index(index), m_log(log), m_hitAt(hitAt)
    {
    }
    bool intersectSegment(const CVector3&, const CVector3&, SegmentHit&, int) override
    {
        m_log.push_back(m_index);
        return m_index == m_hitAt;
    }

  private:
    int m_index;
    std::vector<int>& m_log;
    int m_hitAt;
};

struct CWalkTerrain
{
    explicit CWalkTerrain(int hitAt)
    {
        for (int i = 0; i <= OUTSIDE_INDEX; ++i)
        {
            terrain.clusters[size_t(i)] = new CProbeCluster(i, log, hitAt);
        }
    }
    std::vector<int> log;
    CTerrain terrain;
};

// A square mesh of two faces facing up, at height 5, 20 units a side around the origin.
CRef<CMesh> roofMesh()
{
    auto mesh = CRef<CMesh>::adopt(new CMesh());
    mesh->positions = {{-10, 5, -10}, {10, 5, -10}, {10, 5, 10}, {-10, 5, 10}};
    for (const auto& corners : {std::array<uint16_t, 3>{0, 2, 1}, std::array<uint16_t, 3>{0, 3, 2}})
    {
        MeshFace face;
        for (int k = 0; k < 3; ++k)
        {
            face.corners[k].positionIndex = corners[size_t(k)];
        }
        mesh->computeFacePlane(face);
        mesh->faces.push_back(face);
    }
    return mesh;
}

} // namespace

TEST(SegmentTests, SphereParameters)
{
    const float sphere[4] = {0, 0, 0, 1};
    const struct
    {
        CVector3 a, b;
        bool hit;
        float t;
    } cases[] = {
        {{0, 0, 0}, {5, 0, 0}, true, 0.0f},  {{-5, 0, 0}, {0, 0, 0}, true, 1.0f},
        {{-5, 0, 0}, {5, 0, 0}, true, 0.5f}, {{-5, 2, 0}, {5, 2, 0}, false, 0.0f},
        {{2, 0, 0}, {5, 0, 0}, false, 0.0f},
    };
    for (const auto& c : cases)
    {
        float t = -1.0f;
        EXPECT_EQ(segmentHitsSphere(sphere, c.a, c.b, t), c.hit);
        if (c.hit)
        {
            EXPECT_FLOAT_EQ(t, c.t);
        }
    }
}

TEST(SegmentTests, CircleHitsOnlyAheadAndFromOutside)
{
    const float circle[4] = {10, 0, 0, 2};
    float distance = 100.0f;
    EXPECT_TRUE(rayHitsCircleXZ(circle, {0, 0, 0}, {1, 0, 0}, distance));
    EXPECT_FLOAT_EQ(distance, 8.0f);
    distance = 100.0f;
    EXPECT_FALSE(rayHitsCircleXZ(circle, {10, 0, 0}, {1, 0, 0}, distance)); // inside
    EXPECT_FALSE(rayHitsCircleXZ(circle, {0, 0, 0}, {-1, 0, 0}, distance)); // behind
}

TEST(SegmentTests, TriangleHitsFromTheFrontWithinTolerance)
{
    const CVector3 a{0, 0, 0}, b{10, 0, 0}, c{0, 0, 10};
    const struct
    {
        CVector3 start, delta;
        bool hit;
    } cases[] = {
        {{2, 5, 2}, {0, -10, 0}, true},      // (c - a) x (b - a) faces up: hit from above
        {{2, -5, 2}, {0, 10, 0}, false},     // from below, through its back
        {{-0.05f, 5, 2}, {0, -10, 0}, true}, // within 0.01 outside the edge
        {{-0.5f, 5, 2}, {0, -10, 0}, false},
    };
    for (const auto& t : cases)
    {
        SegmentHit hit;
        hit.t = 2.0f;
        EXPECT_EQ(segmentHitsTriangle(t.start, t.delta, a, b, c, hit), t.hit);
    }
}

TEST(SegmentTests, EdgeCrossingsInXZ)
{
    SegmentHit hit;
    hit.segmentLength = 10.0f;
    hit.hitDistance = 100.0f;
    EXPECT_TRUE(segmentCrossesEdgeXZ({0, 0, 5}, {10, 2, 5}, {4, 0, 0}, {4, 0, 10}, hit));
    EXPECT_FLOAT_EQ(hit.hitDistance, 4.0f);
    EXPECT_EQ(hit.point, (CVector3{4, 0.8f, 5}));
    EXPECT_FALSE(segmentCrossesEdgeXZ({0, 0, 5}, {3, 0, 5}, {4, 0, 0}, {4, 0, 10}, hit));
    EXPECT_FALSE(segmentCrossesEdgeXZ({0, 0, 5}, {10, 0, 5}, {0, 0, 6}, {10, 0, 6}, hit));
}

// The walk asks the cells the segment crosses, nearest first, and stops at the first hit.
TEST(SegmentTests, WalksTheCrossedClusters)
{
    // A segment along x across the whole map at z = 40: the outside cluster, once for both its
    // ends off the grid, then row 1 west to east (cells 128 to 255).
    std::vector<int> rowOne = {16384};
    for (int cell = 128; cell < 256; ++cell)
    {
        rowOne.push_back(cell);
    }
    const struct
    {
        CVector3 from, to;
        int hitAt;
        std::vector<int> asked;
        bool hit;
    } cases[] = {
        {{64, 5, 10}, {0, 5, 10}, -1, {2, 1, 0}, false},
        {{64, 5, 10}, {0, 5, 10}, 1, {2, 1}, true},
        {{40, 5, 40}, {40, -5, 40}, -1, {129}, false},
        {{10, 0, 10}, {70, 0, 40}, -1, {0, 1, 129, 130}, false},
        // Off the grid the outside cluster answers, once for the whole stretch.
        {{-100, 0, -100}, {-40, 0, -90}, -1, {16384}, false},
        {{-1e10f, 0, 40}, {1e10f, 0, 40}, -1, rowOne, false},
        {{1e10f, 0, 40},
         {10, 0, 40},
         -1,
         {16384, 255, 254, 253, 252, 251, 250, 249, 248, 247, 246, 245, 244, 243, 242, 241, 240,
          239,   238, 237, 236, 235, 234, 233, 232, 231, 230, 229, 228, 227, 226, 225, 224, 223,
          222,   221, 220, 219, 218, 217, 216, 215, 214, 213, 212, 211, 210, 209, 208, 207, 206,
          205,   204, 203, 202, 201, 200, 199, 198, 197, 196, 195, 194, 193, 192, 191, 190, 189,
          188,   187, 186, 185, 184, 183, 182, 181, 180, 179, 178, 177, 176, 175, 174, 173, 172,
          171,   170, 169, 168, 167, 166, 165, 164, 163, 162, 161, 160, 159, 158, 157, 156, 155,
          154,   153, 152, 151, 150, 149, 148, 147, 146, 145, 144, 143, 142, 141, 140, 139, 138,
          137,   136, 135, 134, 133, 132, 131, 130, 129, 128},
         false},
        {{10, 0, 40}, {1e10f, 0, 1e10f}, 129, {128, 129}, true},
        {{10, 0, 10}, {12, 0, 100}, -1, {0, 128, 256, 384}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.asked));
        CWalkTerrain walk(c.hitAt);
        SegmentHit hit;
        EXPECT_EQ(walk.terrain.intersectSegment(c.from, c.to, &hit, SEGMENT_FULL), c.hit);
        EXPECT_EQ(walk.log, c.asked);
    }
}

TEST(SegmentTests, FindsTheGroundAndFlipsItsDiagonal)
{
    CTerrain terrain;
    terrain.createFlat();
    SegmentHit hit;
    ASSERT_TRUE(terrain.intersectSegment({40, 20, 40}, {40, 0, 40}, &hit, SEGMENT_FULL));
    EXPECT_EQ(hit.object, nullptr);
    EXPECT_NEAR(hit.point.y, 10.0f, 1e-4);
    EXPECT_NEAR(hit.normal.y, 0.9999999f, 1e-6);
    EXPECT_FALSE(terrain.intersectSegment({40, 0, 40}, {40, 20, 40}, &hit, SEGMENT_FULL));

    // A ridge along the diagonal of the first quadrant of cluster 0.
    terrain.setHeightAt(16, 0, 20.0f);
    terrain.setHeightAt(0, 16, 20.0f);
    EXPECT_TRUE(terrain.intersectSegment({6, 30, 2}, {6, 0, 2}, &hit, SEGMENT_FULL));
    const float clearSplit = hit.point.y;
    terrain.setQuadrantBit(6, 2, true);
    EXPECT_TRUE(terrain.intersectSegment({6, 30, 2}, {6, 0, 2}, &hit, SEGMENT_FULL));
    EXPECT_NEAR(clearSplit, 15.0f, 1e-3);
    EXPECT_NEAR(hit.point.y, 12.5f, 1e-3);
}

// Objects reach the tests through their collision volumes: a driveable roof is ground for the
// ground probe, and never an obstacle.
TEST(SegmentTests, StructuresOnTheClusters)
{
    CTerrain terrain;
    terrain.createFlat();
    auto roof = CRef<CStructure>::adopt(new CStructure("roof", nullptr));
    roof->transform.setRow(3, CVector3{48, 0, 48});
    roof->setLodMesh(roofMesh().get(), 0);
    roof->currentMesh = roof->meshSlots[0];
    roof->worldCentre = {48, 5, 48};
    roof->worldRadius = 15;
    CCollisionVolume volume(roof.get());
    CCluster* cluster = terrain.getCluster(terrain.clusterIndexAt(48, 48));
    cluster->addStaticVolume(&volume);

    EXPECT_NEAR(terrain.groundAt(48, 20, 48, nullptr, nullptr, true), 10.0f, 1e-4); // below
    auto* ground = static_cast<CHeightCluster*>(cluster);
    std::fill(ground->heights, ground->heights + 9, uint16_t(100));
    const struct
    {
        float y;
        bool probe;
        uint8_t driveable;
        float expected;
    } cases[] = {
        {10, true, 1, 5.0f},
        {10, false, 1, 1.0f},
        {-2, true, 1, 1.0f},
        {10, true, 0, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.y << " " << c.probe << " " << int(c.driveable));
        roof->driveable = c.driveable;
        CVector3 normal;
        EXPECT_NEAR(ground->groundAt(48, c.y, 48, &normal, nullptr, c.probe), c.expected, 1e-4);
    }

    SegmentHit probe;
    probe.unitDirection = {1, 0, 0};
    probe.segmentLength = 40;
    probe.hitDistance = 40;
    roof->driveable = 1;
    EXPECT_FALSE(cluster->intersectSegment({20, 5, 48}, {60, 5, 48}, probe, SEGMENT_OBSTACLES));
    roof->driveable = 0;
    EXPECT_TRUE(cluster->intersectSegment({20, 5, 48}, {60, 5, 48}, probe, SEGMENT_OBSTACLES));
    EXPECT_EQ(probe.object, roof.get());
    EXPECT_FLOAT_EQ(probe.hitDistance, 12.0f);
    cluster->removeStaticVolume(&volume);
}

// Ground at 45 degrees (its normal as much x as y) is hit like any other: a tie between the
// normal's largest components may not drop an axis the ground runs along.
TEST(SegmentTests, GroundAtFortyFiveDegreesIsHit)
{
    const struct
    {
        float rise; // of the cluster's middle point above the flat 10
        float hitY; // where a vertical segment at (1290, 2004) meets the ground
    } cases[] = {{16.0f, 20.0f}, {32.0f, 30.0f}, {8.0f, 15.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rise);
        CTerrain terrain;
        terrain.createFlat();
        terrain.setHeightAt(1296.0f, 2000.0f, 10.0f + c.rise);
        SegmentHit hit;
        hit.t = 1.0f;
        ASSERT_TRUE(
            terrain.intersectSegment({1290, 400, 2004}, {1290, 0, 2004}, &hit, SEGMENT_FULL));
        EXPECT_NEAR(hit.point.y, c.hitY, 1e-3f);
        EXPECT_NEAR(terrain.groundAt(1290, 1e16f, 2004, nullptr, nullptr, true), c.hitY, 1e-3f);
    }
}
