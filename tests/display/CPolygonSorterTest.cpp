#include "display/CPolygonSorter.h"

#include "DisplayFixture.h"
#include "core/NumericHelpers.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// A screen-space polygon of n vertices whose deepest vertex is at depth z.
PolygonRecord screenPolygon(CVertexPool& pool, int n, float z)
{
    PolygonRecord polygon{static_cast<int16_t>(n), {}};
    for (int k = 0; k < n; ++k)
    {
        const uint16_t index = pool.alloc(1).value();
        Vertex& v = pool[index];
        v = Vertex{};
        v.x = 10.0f + 5.0f * static_cast<float>(k);
        v.y = 10.0f + static_cast<float>(k % 2) * 5.0f;
        v.z = k == 0 ? z : z * 0.5f;
        v.rhw = 1.0f;
        v.colour = 0x80FFFFFF;
        v.state = VERTEX_FINAL;
        v.fog = 255;
        polygon.indices[k] = index;
    }
    return polygon;
}

RenderRequest request(int32_t stateCode, int32_t texture, int32_t priority = 8)
{
    return RenderRequest{1, {{priority, stateCode, texture}}};
}

} // namespace

class CPolygonSorterTest : public DisplayFixture
{
  protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        const uint8_t grey[4] = {128, 128, 128, 255};
        const char* labels[] = {"t0", "t1", "t2", "t3", "t4", "t5"};
        for (int t = 0; t < 6; ++t)
        {
            addTexture(t, labels[t], grey);
        }
    }

    std::vector<std::string> drawAndTake(CPolygonSorter& sorter)
    {
        recorder->take();
        display->device->beginScene();
        sorter.draw(*display);
        display->device->endScene();
        return recorder->takeDraws();
    }

    CVertexPool pool;
};

TEST_F(CPolygonSorterTest, DepthSorterDrawsFarToNearAndLastInsertedFirst)
{
    CPolygonSorter sorter(1024, 4000, true, false);
    const struct
    {
        int texture;
        float depth;
    } inserts[] = {
        {0, 1.0f},   // bucket 1023: first
        {1, 0.0f},   // bucket 0: last
        {2, 0.5f},   // bucket 511
        {3, 0.5f},   // bucket 511, inserted later: drawn before texture 2
        {4, -0.01f}, // below 0: dropped
        {5, 1.01f},  // bucket 1033: dropped
    };
    // The depth key is floored whatever rounding mode the processor is in.
    const uint32_t previous = setFpuRounding(FPU_ROUND_UP);
    for (const auto& c : inserts)
    {
        sorter.configure(request(13, c.texture));
        sorter.insert(pool, screenPolygon(pool, 3, c.depth));
    }
    setFpuRounding(previous);
    EXPECT_EQ(drawAndTake(sorter),
              (std::vector<std::string>{"TEX 0 t0", "DRAWI 4 3 3", "TEX 0 t3", "DRAWI 4 3 3",
                                        "TEX 0 t2", "DRAWI 4 3 3", "TEX 0 t1", "DRAWI 4 3 3"}));
    EXPECT_EQ(sorter.droppedPolygons(), 2u);
    // The draw empties the sorter.
    EXPECT_TRUE(drawAndTake(sorter).empty());
}

TEST_F(CPolygonSorterTest, OverlaySorterOrdersByPriorityWithFirstListsBeforePlain)
{
    CPolygonSorter sorter(16, 500, false, true);
    const struct
    {
        int32_t stateCode;
        int texture;
        int32_t priority;
    } inserts[] = {
        {0x40D, 0, 8},  // bucket 7
        {0x40D, 1, 15}, // bucket 0: last of the plain lists
        {0x40D, 2, 0},  // bucket 15: first of the plain lists
        {0xC0D, 3, 15}, // first lists: before every plain one
        {0x40D, 4, 16}, // bucket -1: dropped
    };
    for (const auto& c : inserts)
    {
        sorter.configure(request(c.stateCode, c.texture, c.priority));
        sorter.insert(pool, screenPolygon(pool, 4, 0.5f));
    }
    EXPECT_EQ(drawAndTake(sorter),
              (std::vector<std::string>{"TEX 0 t3", "DRAWI 4 4 6", "TEX 0 t2", "DRAWI 4 4 6",
                                        "TEX 0 t0", "DRAWI 4 4 6", "TEX 0 t1", "DRAWI 4 4 6"}));
    EXPECT_EQ(sorter.droppedPolygons(), 1u);
}

TEST_F(CPolygonSorterTest, DrawBufferHoldsAtMost128Vertices)
{
    const struct
    {
        const char* name;
        int lastVertexCount;
        std::vector<std::string> draws;
    } cases[] = {
        // 120 pending: an octagon still fits, 128 vertices in one draw.
        {"fits", 8, {"TEX 0 t0", "DRAWI 4 128 288"}},
        // 121 pending: the buffer is drawn before the next polygon goes in.
        {"drawn first", 3, {"TEX 0 t0", "DRAWI 4 121 270", "DRAWI 4 3 3"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        pool.reset();
        CPolygonSorter sorter(1024, 4000, true, false);
        sorter.configure(request(13, 0));
        for (int k = 0; k < 15; ++k)
        {
            sorter.insert(pool, screenPolygon(pool, 8, 0.5f));
        }
        if (c.lastVertexCount == 3)
        {
            sorter.insert(pool, screenPolygon(pool, 1, 0.5f));
        }
        // The last polygon is the nearest: it comes after the others.
        sorter.insert(pool, screenPolygon(pool, c.lastVertexCount, 0.25f));
        EXPECT_EQ(drawAndTake(sorter), c.draws);
    }
}

TEST_F(CPolygonSorterTest, MalformedAndOverflowingPolygonsAreDroppedAndCounted)
{
    CPolygonSorter sorter(16, 2, false, true);
    sorter.configure(request(0x40D, 0));
    PolygonRecord nine{9, {}};
    sorter.insert(pool, nine);
    PolygonRecord outOfPool = screenPolygon(pool, 3, 0.5f);
    outOfPool.indices[1] = 5000;
    sorter.insert(pool, outOfPool);
    sorter.insert(pool, screenPolygon(pool, 3, 0.5f));
    sorter.insert(pool, screenPolygon(pool, 3, 0.5f));
    sorter.insert(pool, screenPolygon(pool, 3, 0.5f)); // beyond the two records
    EXPECT_EQ(sorter.droppedPolygons(), 3u);
    EXPECT_EQ(drawAndTake(sorter), (std::vector<std::string>{"TEX 0 t0", "DRAWI 4 6 6"}));
}

TEST_F(CPolygonSorterTest, StateChangesFollowTheCodeOfEachPolygon)
{
    CPolygonSorter sorter(1024, 4000, true, false);
    for (const auto& [code, depth] : {std::pair{15, 0.9f}, {15, 0.8f}, {13, 0.1f}})
    {
        sorter.configure(request(code, 0));
        sorter.insert(pool, screenPolygon(pool, 3, depth));
    }
    recorder->take();
    display->device->beginScene();
    sorter.draw(*display);
    display->device->endScene();
    std::vector<std::string> addressing;
    for (const std::string& call : recorder->take())
    {
        if (call.rfind("TSS 0:12=", 0) == 0 || call.rfind("DRAWI", 0) == 0)
        {
            addressing.push_back(call);
        }
    }
    // Both code-15 polygons share one clamped draw; the code-13 one is drawn wrapped.
    EXPECT_EQ(addressing,
              (std::vector<std::string>{"TSS 0:12=3", "DRAWI 4 6 6", "TSS 0:12=1", "DRAWI 4 3 3"}));
}
