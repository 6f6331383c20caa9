/*
 * Checks that a vertex pool grants runs of indices one after another, refuses a run that would
 * pass its capacity, and starts again from zero after a reset. Two further tests pin the byte
 * layout of a vertex against the device's and count the heap blocks a pool takes and gives back.
 */
#include "display/CVertexPool.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

TEST(CVertexPool, HandsOutConsecutiveRunsFromZeroAfterReset)
{
    CVertexPool pool;
    ASSERT_EQ(pool.alloc(5), 0);
    pool.reset();
    EXPECT_EQ(pool.alloc(8), 0);
    EXPECT_EQ(pool.alloc(3), 8);
    EXPECT_EQ(pool.used(), 11);
}

TEST(CVertexPool, ResetKeepsVertexContents)
{
    CVertexPool pool;
    const uint16_t first = pool.alloc(1).value();
    pool[first].x = 12.5f;
    pool[first].colour = 0x80FF0000u;
    pool.reset();
    // The first run after the reset starts at index 0 again, the same slot as first, so the old x
    // must still be there.
    EXPECT_EQ(pool[pool.alloc(1).value()].x, 12.5f);
    EXPECT_EQ(pool[first].colour, 0x80FF0000u);
}

TEST(CVertexPool, RefusesRunsBeyondCapacity)
{
    const struct
    {
        uint16_t before;
        uint16_t request;
        bool granted;
    } cases[] = {
        {0, 4096, true},   {0, 4097, false}, {4000, 96, true},
        {4000, 97, false}, {4096, 1, false}, {4096, 0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.before << " + " << c.request);
        CVertexPool pool;
        ASSERT_TRUE(pool.alloc(c.before).has_value());
        const auto first = pool.alloc(c.request);
        EXPECT_EQ(first.has_value(), c.granted);
        // A refused run leaves the count alone: 4000 + 97 passes 4096, so used stays at 4000.
        EXPECT_EQ(pool.used(), c.granted ? c.before + c.request : c.before);
    }
}

// The transformed-and-lit vertex of device format 0x1C4 (position with rhw, diffuse, specular,
// one coordinate set).
struct DeviceVertex
{
    float sx, sy, sz, rhw;
    uint32_t diffuse;
    uint32_t specular;
    float tu, tv;
};

TEST(CVertexPool, FirstThirtyTwoBytesReadAsDeviceVertex)
{
    Vertex v{};
    v.x = 320.0f;
    v.y = 240.0f;
    v.z = 0.25f;
    v.rhw = 0.5f;
    v.colour = 0xFF102030u;
    v.state = VERTEX_FINAL;
    v.clipCode = 0;
    v.fog = 0x7F;
    v.texCoords[0] = {0.75f, 0.125f};
    v.texCoords[1] = {9.0f, 9.0f};
    DeviceVertex d{};
    static_assert(sizeof(DeviceVertex) == 32);
    std::memcpy(&d, &v, sizeof(d));
    EXPECT_EQ(d.sx, 320.0f);
    EXPECT_EQ(d.sy, 240.0f);
    EXPECT_EQ(d.sz, 0.25f);
    EXPECT_EQ(d.rhw, 0.5f);
    EXPECT_EQ(d.diffuse, 0xFF102030u);
    // Specular fills bytes 20 to 23, and its top byte is the last on a little-endian machine, so
    // fog must sit at offset 23.
    EXPECT_EQ(d.specular >> 24, 0x7Fu);
    EXPECT_EQ(d.tu, 0.75f);
    EXPECT_EQ(d.tv, 0.125f);
}

TEST(CVertexPool, LivesOnTheVertexPoolHeap)
{
    const uint32_t blocks = gVertexPoolHeap.blockCount();
    {
        const std::unique_ptr<CVertexPool> pool(new CVertexPool(16));
        ASSERT_NE(pool, nullptr);
        // One block holds the pool object, the other its 16 vertices.
        EXPECT_EQ(gVertexPoolHeap.blockCount(), blocks + 2);
        EXPECT_GE(gVertexPoolHeap.bytesInUse(), 16 * sizeof(Vertex) + sizeof(CVertexPool));
    }
    EXPECT_EQ(gVertexPoolHeap.blockCount(), blocks);
}
