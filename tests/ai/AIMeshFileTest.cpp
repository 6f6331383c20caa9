/*
 * Feeds mesh files made in memory to parseAIMeshFile and compares the tables or the error text
 * with the StripMesh that produced the bytes. Good files cover the format's versions; bad ones
 * come from a good file by changing its header, cutting it short or overwriting one 32-bit word at
 * a known offset. The parse helper gives the file the name strip.aim, which is why that name turns
 * up in the expected messages. The last test needs no mesh and checks texture names against
 * surface codes.
 */
#include "ai/AIMeshFile.h"

#include "tests/ai/StripMesh.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{

// Offsets inside a node record.
constexpr size_t CORNER_COUNT = 0;
// The strip's nodes are triangles: three 4-byte indices fill bytes 36 to 47, so the first edge
// starts at 48.
constexpr size_t FIRST_CORNER = 36;
// An edge is four 4-byte values, 16 bytes in all, so point B of the second edge is at 48 + 16 + 4
// = 68.
constexpr size_t FIRST_EDGE = 48; // point A, point B, neighbour, neighbour surface

bool parse(const std::string& bytes, AIMeshTables& tables, std::string& message)
{
    std::string padded = bytes + std::string(16, '\0'); // records end in zero bytes
    // The cursor gets the length without the padding, so a file cut short still ends where the
    // test cut it.
    CRecordCursor cursor(reinterpret_cast<const uint8_t*>(padded.data()), bytes.size());
    return parseAIMeshFile("strip.aim", cursor, tables, message);
}

// Overwrites four bytes in the machine's byte order and never grows the string, so offset + 4 must
// not pass its end.
void putU32(std::string& bytes, size_t offset, uint32_t value)
{
    std::memcpy(&bytes[offset], &value, 4);
}

TEST(AIMeshFile, ReadsEveryFieldOfEachVersion)
{
    StripMesh strip(2);
    // A cost other than 1 shows whether a version stores it: the files without a version header
    // read back as 1, the others as 2.5.
    strip.nodes[1].costFactor = 2.5f;
    const struct
    {
        int version;
        std::string bytes;
        float secondCost;
    } cases[] = {
        {2, strip.bytes(2), 2.5f},
        {1, strip.bytes(1), 2.5f},
        {0, strip.bytes(0), 1.0f},
        {0, strip.bytes(-1), 1.0f},
        {1, "VERSION:1" + strip.bytes(1).substr(9), 2.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bytes.substr(0, 9));
        AIMeshTables tables;
        std::string message;
        ASSERT_TRUE(parse(c.bytes, tables, message)) << message;
        ASSERT_EQ(tables.points.size(), strip.points.size());
        for (size_t i = 0; i < strip.points.size(); ++i)
        {
            EXPECT_EQ(tables.points[i].x, strip.points[i].x);
            EXPECT_EQ(tables.points[i].z, strip.points[i].z);
        }
        ASSERT_EQ(tables.nodes.size(), strip.nodes.size());
        for (size_t i = 0; i < strip.nodes.size(); ++i)
        {
            const AIMeshNode& node = tables.nodes[i];
            const StripNode& want = strip.nodes[i];
            EXPECT_EQ(node.cornerCount, 3);
            EXPECT_EQ(node.surface, want.surface);
            EXPECT_EQ(node.plane[1], 1.0f);
            EXPECT_EQ(node.centre.x, want.centreX);
            EXPECT_EQ(node.centre.z, want.centreZ);
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_EQ(node.corners[k], want.corners[k]);
                EXPECT_EQ(node.edges[k].pointA, want.corners[k]);
                // Edge k runs from corner k to the next one and wraps round, so edge 2 joins
                // corner 2 to corner 0.
                EXPECT_EQ(node.edges[k].pointB, want.corners[(k + 1) % 3]);
                EXPECT_EQ(node.edges[k].neighbour, want.neighbours[k]);
            }
        }
        EXPECT_EQ(tables.nodes[1].costFactor, c.secondCost);
        EXPECT_EQ(tables.nodes[2].edges[2].neighbourSurface, 0u);
        EXPECT_EQ(tables.nodes[0].edges[1].neighbourSurface, 0u);
        EXPECT_EQ(tables.nodes[1].edges[0].neighbourSurface, 1u);
    }
}

TEST(AIMeshFile, CountsSmallCostFactorsAsOne)
{
    // The limit lies just above 1.01: that value still reads as 1, while 1.02 is kept as stored.
    // Values below 1 and NaN become 1 as well.
    const struct
    {
        float stored;
        float read;
    } cases[] = {{1.005f, 1.0f}, {1.01f, 1.0f}, {1.02f, 1.02f},
                 {0.5f, 1.0f},   {NAN, 1.0f},   {7.0f, 7.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        StripMesh strip(1);
        strip.nodes[0].costFactor = c.stored;
        AIMeshTables tables;
        std::string message;
        ASSERT_TRUE(parse(strip.bytes(), tables, message)) << message;
        EXPECT_EQ(tables.nodes[0].costFactor, c.read);
    }
}

TEST(AIMeshFile, ReportsBadInput)
{
    const StripMesh strip(2);
    const std::string good = strip.bytes();
    const size_t node1 = strip.nodeOffset(1);
    const size_t node3 = strip.nodeOffset(3);
    const size_t pointCount = 10;
    // The header with its end byte takes 10 bytes, the point count 4 and each point 12. Six points
    // put the node count at 10 + 4 + 72 = 86; the messages count from the end of the header and so
    // say 76.
    const size_t nodeCount = pointCount + 4 + strip.points.size() * 12;
    // Works on a fresh copy each time, so a case differs from the good file in one word only.
    auto with = [&](size_t offset, uint32_t value)
    {
        std::string bytes = good;
        putU32(bytes, offset, value);
        return bytes;
    };
    const std::string prefix = "Can't read the Linked Mesh strip.aim";
    // Most rows sit right at a limit. With 6 points and 4 nodes, point index 6 and neighbour 4 are
    // the first ones out of range, and 0xFFFFFFFE is -2, just below the permitted -1. A node count
    // of 9 is refused at once, but 5 passes that check and fails later, when node 4 has no record.
    // A fourth corner is given to the last node because its longer record then runs past the end
    // of the file.
    const struct
    {
        std::string bytes;
        std::string message;
    } cases[] = {
        {"version:3" + good.substr(9),
         prefix +
             ", because its fileversion (3) is higher than the highest supported fileversion (2)"},
        {"version:2", prefix + ": offset 0: expected a point count the file holds"},
        {good.substr(0, nodeCount - 1),
         prefix + ": offset 0: expected a point count the file holds"},
        {with(pointCount, 100000), prefix + ": offset 0: expected a point count the file holds"},
        {good.substr(0, nodeCount),
         prefix + ": offset 76: expected a node count the file holds (at most 65536)"},
        {with(nodeCount, 65537),
         prefix + ": offset 76: expected a node count the file holds (at most 65536)"},
        {with(nodeCount, 9),
         prefix + ": offset 76: expected a node count the file holds (at most 65536)"},
        {with(nodeCount, 5), prefix + ": node 4: expected a corner count of 1 to 7"},
        {with(node1 + CORNER_COUNT, 0), prefix + ": node 1: expected a corner count of 1 to 7"},
        {with(node1 + CORNER_COUNT, 8), prefix + ": node 1: expected a corner count of 1 to 7"},
        {with(node3 + CORNER_COUNT, 4), prefix + ": node 3: expected the rest of the node record"},
        {good.substr(0, good.size() - 1),
         prefix + ": node 3: expected the rest of the node record"},
        {with(node1 + FIRST_CORNER + 8, 6),
         prefix + ": node 1: expected point indices below the point count"},
        {with(node1 + FIRST_EDGE + 16 + 4, 6),
         prefix + ": node 1: expected point indices below the point count"},
        {with(node1 + FIRST_EDGE + 8, 4),
         prefix + ": node 1: expected a neighbour of -1 or below the node count"},
        {with(node1 + FIRST_EDGE + 8, 0xFFFFFFFE),
         prefix + ": node 1: expected a neighbour of -1 or below the node count"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        AIMeshTables tables;
        // Starts with a point in the table, so the checks below show that a failed parse clears
        // what the caller passed in.
        tables.points.resize(1);
        std::string message;
        EXPECT_FALSE(parse(c.bytes, tables, message));
        EXPECT_EQ(message, c.message);
        EXPECT_TRUE(tables.points.empty());
        EXPECT_TRUE(tables.nodes.empty());
    }
}

TEST(AIMeshFile, MapsTextureNamesToSurfaceCodes)
{
    // Case makes no difference, but the whole name counts: another extension, an unlisted name
    // with a known start, or extra text after a known name gives 0.
    const struct
    {
        const char* name;
        uint16_t code;
    } cases[] = {
        {"tas_as00.bmp", 9},
        {"TAS_AS00.BMP", 9},
        {"tas_as00.tga", 0},
        {"lvz4lnrd.bmp", 33},
        {"LVZ0LNRD.bmp", 3},
        {"lvzsdwk.bmp", 4},
        {"lvz_other.bmp", 0},
        {"tce_ce00.bmp", 1},
        {"tcedbe00.bmp", 4},
        {"lazcmhg1.bmp", 11},
        {"lazasrw5.bmp", 17},
        {"tmr_mr03.bmp", 1},
        {"tactac00.bmp", 19},
        {"taw_aw00.bmp", 4},
        {"luzstg1.bmp", 9},
        {"", 0},
        {"tas_as00.bmp_and_a_name_longer_than_31", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(surfaceCodeForTexture(c.name), c.code);
    }
}

} // namespace
