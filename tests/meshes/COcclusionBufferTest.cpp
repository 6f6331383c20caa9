/*
 * Fills polygons into the occlusion map and reads the result back, either pixel by pixel or
 * through the bitmap file it writes. Polygon corners are given in units of a 640 by 480 viewport,
 * and the map has 320 columns and 240 rows, so two units make one map pixel. Rows are packed in
 * 32-bit words with the leftmost pixel in the highest bit, an order the picture file keeps.
 */
#include "meshes/COcclusionBuffer.h"

#include "tests/core/ResourceFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace
{

int coveredInRow(const COcclusionBuffer& buffer, int y)
{
    int covered = 0;
    for (int x = 0; x < OCCLUSION_WIDTH; ++x)
    {
        covered += buffer.isCovered(x, y) ? 1 : 0;
    }
    return covered;
}

TEST(COcclusionBuffer, FullViewportSquareCoversTheMapExactly)
{
    COcclusionBuffer buffer;
    buffer.setViewportSize(640, 480);
    // The right and bottom edges map to column 320 and row 240, one past the last pixel, so the
    // fill has to stop at 319 and 239.
    OcclusionPolygon square{4, {{0, 0}, {640, 0}, {640, 480}, {0, 480}}};
    buffer.fillPolygon(square);
    for (int y = 0; y < OCCLUSION_HEIGHT; ++y)
    {
        ASSERT_EQ(coveredInRow(buffer, y), 320) << y;
    }
    buffer.clear();
    EXPECT_EQ(coveredInRow(buffer, 100), 0);
}

TEST(COcclusionBuffer, SpansBetweenTheEdges)
{
    // With two units to a pixel, the first triangle becomes (10, 10), (50, 10), (10, 50): row 10
    // is covered from 10 to 50, both ends included. The sliver's top corners, at 20.1 and 20.3,
    // round to the same column. The last span crosses the word boundaries at 32, 64 and 96.
    const struct
    {
        OcclusionPolygon polygon;
        int row;
        int firstCovered; // -1 none
        int lastCovered;
    } cases[] = {
        // A flat-topped triangle starts at its top row.
        {{3, {{20, 20}, {100, 20}, {20, 100}}}, 10, 10, 50},
        {{3, {{20, 20}, {100, 20}, {20, 100}}}, 9, -1, -1},
        // A thin sliver rounds to one column: nothing.
        {{3, {{40.2f, 20}, {40.6f, 20}, {40.4f, 100}}}, 20, -1, -1},
        // Spans across word boundaries.
        {{4, {{60, 0}, {200, 0}, {200, 8}, {60, 8}}}, 2, 30, 100},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.row);
        COcclusionBuffer buffer;
        OcclusionPolygon polygon = c.polygon;
        buffer.fillPolygon(polygon);
        int first = -1, last = -1;
        for (int x = 0; x < OCCLUSION_WIDTH; ++x)
        {
            if (buffer.isCovered(x, c.row))
            {
                first = first < 0 ? x : first;
                last = x;
            }
        }
        EXPECT_EQ(first, c.firstCovered);
        EXPECT_EQ(last, c.lastCovered);
    }
}

TEST(COcclusionBuffer, PictureOfAnEmptyMap)
{
    CResourceFolder folder;
    const COcclusionBuffer buffer;
    buffer.writeBitmap("occ.bmp");
    std::ifstream in("occ.bmp", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    // 62 bytes before the pixels, 240 rows of 40 bytes (320 pixels, 8 to a byte) and two bytes
    // after them: 62 + 9,600 + 2 = 9,664.
    ASSERT_EQ(bytes.size(), 9664u);
    const uint8_t header[] = {'B', 'M', 0xC0, 0x25, 0, 0, 0, 0,   0, 0, 62, 0, 0, 0, 40,
                              0,   0,   0,    0x40, 1, 0, 0, 240, 0, 0, 0,  1, 0, 1, 0};
    EXPECT_TRUE(std::equal(std::begin(header), std::end(header), bytes.begin()));
    EXPECT_EQ(bytes[58], 0xFF);
    EXPECT_EQ(bytes[61], 0x00);
    EXPECT_TRUE(std::all_of(bytes.begin() + 62, bytes.end(), [](uint8_t b) { return b == 0; }));
}

TEST(COcclusionBuffer, PictureRowsBottomUpMostSignificantBitFirst)
{
    CResourceFolder folder;
    COcclusionBuffer buffer;
    buffer.bits[0] = 0x80000001u; // row 0: pixels 0 and 31
    buffer.writeBitmap("occ.bmp");
    std::ifstream in("occ.bmp", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    const size_t lastRow = 62 + 239 * 40; // row 0 is written last
    // The word goes out highest byte first, so bit 31 lands in the row's first byte as 0x80 and
    // bit 0 in its fourth as 0x01.
    EXPECT_EQ(bytes[lastRow], 0x80);
    EXPECT_EQ(bytes[lastRow + 3], 0x01);
}

} // namespace
