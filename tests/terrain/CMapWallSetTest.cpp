/*
 * Checks wall outlines on the x-z plane: the geometry of one wall's edges, the index that ties
 * edges to terrain clusters, and the text form walls are stored in. The index is split between two
 * objects, with the terrain giving each cluster's entry range and the wall set resolving the
 * entries. The storage tests go through an in-memory stream, so written text can be compared
 * directly or fed back to the reader.
 */
#include "terrain/CMapWallSet.h"

#include "terrain/CTerrain.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace
{

// Edge i runs from corner i - 1 to corner i, so edge 0 closes the loop from (100, 200) to (100,
// 100). With this winding the edge normals point into the square.
const CVector3 SQUARE[4] = {{100, 0, 100}, {200, 0, 100}, {200, 0, 200}, {100, 0, 200}};

std::string transferText(CMapWallSet& walls, int version)
{
    char* text = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    EXPECT_TRUE(walls.transfer(stream, true, true, version));
    // Closing flushes the stream and settles text and size, so it must come before they are read.
    // The buffer is malloc'd and belongs to the caller, hence the free below.
    std::fclose(stream);
    std::string result(text, size);
    std::free(text);
    return result;
}

} // namespace

TEST(CMapWall, BoundsNormalsAndDepth)
{
    CMapWallSet walls;
    walls.addWall(SQUARE, 4);
    const CMapWall& wall = *walls.getWall(0);
    EXPECT_EQ((std::vector<float>{wall.minX, wall.maxX, wall.minZ, wall.maxZ}),
              (std::vector<float>{100, 200, 100, 200}));
    EXPECT_EQ(wall.getEdgeNormal(0), (CVector3{1, 0, 0}));
    EXPECT_EQ(wall.getEdgeNormal(1), (CVector3{0, 0, 1}));
    EXPECT_EQ(wall.depthBehindEdge(0, {150, 0, 150}), 0.0f); // in front
    EXPECT_FLOAT_EQ(wall.depthBehindEdge(0, {98, 0, 150}), 2.0f);
    float depth = 0.0f;
    // Only a move from front to back counts: x going from 101 to 99.5 ends 0.5 behind the edge at
    // x = 100, while the reverse move is refused.
    EXPECT_TRUE(wall.crossesEdge({101, 0, 150}, {99.5f, 0, 150}, 0, &depth));
    EXPECT_FLOAT_EQ(depth, 0.5f);
    EXPECT_FALSE(wall.crossesEdge({99.5f, 0, 150}, {101, 0, 150}, 0, &depth));
    EXPECT_FALSE(wall.crossesEdge({101, 0, 250}, {99.5f, 0, 250}, 0, &depth)); // beyond its ends
    EXPECT_EQ(walls.getWall(1), nullptr);
    EXPECT_EQ(walls.getWall(-1), nullptr);
}

TEST(CMapWallSet, IndexesEdgesByCluster)
{
    CTerrain terrain;
    terrain.createFlat();
    CMapWallSet walls;
    const CVector3 sliver[3] = {{40, 0, 40}, {50, 0, 40}, {45, 0, 40.0f}};
    walls.addWall(sliver, 3);
    walls.buildCellIndex(&terrain);
    // Edge 1 runs (40, 40) to (50, 40): clusters (0, 0), (1, 0), (0, 1) and (1, 1).
    std::vector<int> clustersOfEdge1;
    // Going up through the clusters gives a sorted list, and an edge entered twice in one cluster
    // would show up as a duplicate. The edge itself lies in cluster 129 (row 1 * 128 + column 1);
    // the other three are neighbours it comes near.
    for (int32_t c = 0; c < OUTSIDE_INDEX; ++c)
    {
        int32_t first = 0, end = 0;
        terrain.getWallEntryRange(c, &first, &end);
        for (int32_t e = first; e < end; ++e)
        {
            int edge = -1;
            if (walls.getCellEntry(e, &edge) != nullptr && edge == 1)
            {
                clustersOfEdge1.push_back(c);
            }
        }
    }
    EXPECT_EQ(clustersOfEdge1, (std::vector<int>{0, 1, 128, 129}));
    int edge = 0;
    EXPECT_EQ(walls.getCellEntry(int(walls.cellEntries.size()), &edge), nullptr);
}

TEST(CMapWallSet, WritesAndReadsItsTail)
{
    CMapWallSet empty;
    // Version 3 writes a wall count and then a cell entry count; version 2 leaves the entries out.
    EXPECT_EQ(transferText(empty, 3), "0\n0\n");
    EXPECT_EQ(transferText(empty, 2), "0\n");

    CMapWallSet walls;
    walls.addWall(SQUARE, 4);
    // The second entry needs more than 16 bits, so a narrowed write or read would not give it
    // back.
    walls.cellEntries = {5, 65536 + 5};
    const std::string text = transferText(walls, 3);
    EXPECT_EQ(text.substr(0, 35), "1\n4\n100.000000\n0.000000\n100.000000\n");
    CRecordCursor cursor(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    CMapWallSet read;
    std::string error;
    ASSERT_TRUE(read.read(cursor, 3, error)) << error;
    EXPECT_EQ(read.wallCount(), 1);
    EXPECT_EQ(read.getWall(0)->points[2], SQUARE[2]);
    EXPECT_EQ(read.cellEntries, walls.cellEntries);
}

TEST(CMapWallSet, RefusesDamagedTails)
{
    // Counts are checked as well as the values they promise: the third entry of three is missing
    // in one case. Corner messages show x and z to six significant digits, so 1000001 appears as
    // 1e+06.
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "map walls: expected wall count"},
        {"-1\n", "map walls: wall count -1 out of range"},
        {"1\n900000\n1\n", "map walls: corner count 900000 out of range"},
        {"1\n1\n5\n6\n", "map walls: expected a corner"},
        {"0\n3\n1\n2\n", "map walls: expected a cell entry"},
        {"1\n2\n131966000000\n1\n0\n1\n0\n0\n", "map walls: corner (1.31966e+11, 0) out of range"},
        {"1\n1\n0\n0\n-2000000\n", "map walls: corner (0, -2e+06) out of range"},
        {"1\n1\n3.4e38\n0\n0\n", "map walls: corner (3.4e+38, 0) out of range"},
        {"1\n1\n0\n0\n1000001\n", "map walls: corner (0, 1e+06) out of range"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        CRecordCursor cursor(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        CMapWallSet walls;
        std::string error;
        EXPECT_FALSE(walls.read(cursor, 3, error));
        EXPECT_EQ(error, c.error);
    }
}
