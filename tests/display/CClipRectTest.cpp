/*
 * Checks polygon clipping against a screen rectangle, a pair of depth planes and a water height.
 * Vertices live in a pool and polygons are records of pool indices, so a cut allocates new
 * vertices and rewrites the record list in place. The helpers build polygons with their clip codes
 * already set, since the clippers decide from those codes what to drop, cut or leave alone. The
 * tests then compare outlines, pool growth and the drop and split counters.
 */
#include "display/CClipRect.h"

#include "core/NumericHelpers.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

struct Point
{
    float x;
    float y;
    float z;
};

// Screen-space vertices (state 1) with their codes computed against rect.
PolygonRecord
addScreenPolygon(CVertexPool& pool, const CClipRect& rect, std::initializer_list<Point> points)
{
    // Nothing here checks the count against the record's index array. The tests stay within eight
    // points, the most that a clipped record holds.
    PolygonRecord polygon{static_cast<int16_t>(points.size()), {}};
    int k = 0;
    for (const Point& p : points)
    {
        const uint16_t index = pool.alloc(1).value();
        Vertex& v = pool[index];
        // Resets the whole slot, so fields not set below, such as texture coordinates, start from
        // their defaults.
        v = Vertex{};
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
        // Depth must not be zero, because its reciprocal drives the perspective-correct
        // interpolation.
        v.rhw = 1.0f / p.z;
        v.colour = 0xFF808080;
        v.state = VERTEX_PROJECTED;
        v.fog = 255;
        v.clipCode = rect.screenCodeForX(p.x) | rect.screenCodeForY(p.y);
        polygon.indices[k++] = index;
    }
    return polygon;
}

// Follows the record's indices in order, so a comparison also pins down the winding and which
// vertex comes first.
std::vector<Point> outlineOf(CVertexPool& pool, const PolygonRecord& polygon)
{
    std::vector<Point> points;
    for (int k = 0; k < polygon.count; ++k)
    {
        const Vertex& v = pool[polygon.indices[k]];
        points.push_back({v.x, v.y, v.z});
    }
    return points;
}

// Compares exactly, so expected coordinates must be representable floats. It shares a namespace
// with Point so that the vector comparison inside the test macros finds it by argument-dependent
// lookup.
bool operator==(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

CClipRect screen640()
{
    CClipRect rect;
    // Takes an origin and a size, then the near and far depths. The stored right and bottom are
    // the last pixels inside: 0 + 640 - 1 = 639.
    rect.set(0.0f, 0.0f, 640.0f, 480.0f, 0.5f, 1000.0f);
    return rect;
}

} // namespace

TEST(CClipRect, EdgesAreInclusive)
{
    const CClipRect rect = screen640();
    EXPECT_EQ(rect.right, 639.0f);
    EXPECT_EQ(rect.bottom, 479.0f);
    // An x of 639.5 is already outside although it is less than the width of 640. The last row
    // shows that the codes of both axes combine.
    const struct
    {
        float x;
        float y;
        uint8_t code;
    } cases[] = {
        {0.0f, 0.0f, 0},
        {639.0f, 479.0f, 0},
        {639.5f, 10.0f, CLIP_RIGHT},
        {-0.5f, 10.0f, CLIP_LEFT},
        {10.0f, -1.0f, CLIP_TOP},
        {10.0f, 479.5f, CLIP_BOTTOM},
        {-1.0f, 500.0f, CLIP_LEFT | CLIP_BOTTOM},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(rect.screenCodeForX(c.x) | rect.screenCodeForY(c.y), c.code) << c.x << "," << c.y;
    }
}

TEST(CClipRect, ScreenClipKnownOutlines)
{
    const struct
    {
        const char* name;
        std::vector<Point> in;
        std::vector<std::vector<Point>> out;
        // Counts pool allocations, not new corners in the result. In the last case each of two
        // sides makes two cuts, but one cut of the first side is removed by the second, so four
        // are allocated and three survive.
        uint16_t newVertices;
    } cases[] = {
        {"inside passes",
         {{10, 10, 1}, {20, 10, 1}, {10, 20, 1}},
         {{{10, 10, 1}, {20, 10, 1}, {10, 20, 1}}},
         0},
        {"all left dropped", {{-30, 10, 1}, {-20, 10, 1}, {-30, 20, 1}}, {}, 0},
        {"one left becomes a quad",
         {{-10, 10, 1}, {10, 10, 1}, {10, 30, 1}},
         {{{0, 20, 1}, {0, 10, 1}, {10, 10, 1}, {10, 30, 1}}},
         2},
        {"beyond right only",
         {{600, 10, 1}, {678, 10, 1}, {600, 88, 1}},
         {{{600, 10, 1}, {639, 10, 1}, {639, 49, 1}, {600, 88, 1}}},
         2},
        {"left and top both cut",
         {{-10, -10, 1}, {10, -10, 1}, {10, 10, 1}, {-10, 10, 1}},
         {{{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {0, 10, 1}}},
         4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CClipRect rect = screen640();
        CVertexPool pool;
        std::vector<PolygonRecord> polygons;
        // An initializer list cannot be built from a vector at run time, so the sizes are spelled
        // out. A case must have three or four points.
        if (c.in.size() == 3)
        {
            polygons.push_back(addScreenPolygon(pool, rect, {c.in[0], c.in[1], c.in[2]}));
        }
        else
        {
            polygons.push_back(addScreenPolygon(pool, rect, {c.in[0], c.in[1], c.in[2], c.in[3]}));
        }
        // Taken after the polygon is built, so that the difference holds just the vertices made by
        // the clip.
        const uint16_t before = pool.used();
        rect.clipToScreen(pool, polygons, 1);
        // Must stop the test on a mismatch, since the loop below indexes the expected outlines by
        // polygon number.
        ASSERT_EQ(polygons.size(), c.out.size());
        for (size_t p = 0; p < polygons.size(); ++p)
        {
            EXPECT_EQ(outlineOf(pool, polygons[p]), c.out[p]);
        }
        EXPECT_EQ(pool.used() - before, c.newVertices);
    }
}

TEST(CClipRect, ScreenIntersectionIsPerspectiveCorrectAndRoundsTiesToEven)
{
    CClipRect rect = screen640();
    CVertexPool pool;
    Vertex a{};
    // The edge runs from x = -10 to x = 10, so the plane x = 0 cuts it at t = 10 / 20 = 0.5.
    a.x = -10.0f;
    a.rhw = 1.0f;
    a.colour = 0x000102C8;
    a.fog = 10;
    Vertex b = a;
    b.x = 10.0f;
    b.rhw = 1.0f;
    b.colour = 0x01020364;
    b.fog = 11;
    b.texCoords[0] = {1.0f, 2.0f};
    // Under any rounding mode the channels at t = 0.5 round half to even:
    // 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, 150 stays, fog 10.5 -> 10.
    const uint32_t previous = setFpuRounding(FPU_ROUND_UP);
    Vertex out{};
    rect.intersectVertical(0.0f, a, b, out, 1);
    // Restored before the checks, so later arithmetic does not round up. Had the cut followed the
    // upward mode, 0.5, 2.5 and fog 10.5 would have become 1, 3 and 11.
    setFpuRounding(previous);
    EXPECT_EQ(out.colour, 0x00020296u);
    EXPECT_EQ(out.fog, 10);
    EXPECT_EQ(out.state, VERTEX_PROJECTED);

    // Depth 1 to depth 2 across the edge: rhw halves linearly in screen space, u does not.
    b.rhw = 0.5f;
    b.colour = a.colour;
    rect.intersectVertical(0.0f, a, b, out, 1);
    // The mean of 1 and 0.5 is 0.75. Both input depths are still zero, so the expected z can come
    // only from 1 / rhw.
    EXPECT_FLOAT_EQ(out.rhw, 0.75f);
    EXPECT_FLOAT_EQ(out.z, 1.0f / 0.75f);
    // u / z runs from 0 to 0.5 and is 0.25 at the middle; divided by 0.75 it gives 1/3, where
    // plain interpolation would give 0.5.
    EXPECT_FLOAT_EQ(out.texCoords[0].u, (1.0f * 0.5f * 0.5f) / 0.75f);
    EXPECT_EQ(out.colour, a.colour);
}

TEST(CClipRect, NearFarClipDropsByCodesAndCutsAtThePlanes)
{
    CClipRect rect = screen640();
    CVertexPool pool;
    auto viewPolygon = [&](std::initializer_list<float> depths)
    {
        PolygonRecord polygon{static_cast<int16_t>(depths.size()), {}};
        int k = 0;
        for (float z : depths)
        {
            const uint16_t index = pool.alloc(1).value();
            Vertex& v = pool[index];
            v = Vertex{};
            v.x = static_cast<float>(k);
            v.y = z;
            v.z = z;
            v.rhw = 1.0f / z;
            v.state = VERTEX_VIEW;
            // Strict comparisons give a vertex lying exactly on a plane no code, which is why the
            // 0.5 and 1000 polygon passes uncut.
            v.clipCode = z < rect.near ? CLIP_NEAR : (z > rect.far ? CLIP_FAR : 0);
            polygon.indices[k++] = index;
        }
        return polygon;
    };
    std::vector<PolygonRecord> polygons = {
        viewPolygon({1100.0f, 1200.0f, 1300.0f}), // wholly beyond far
        viewPolygon({0.25f, 2.0f, 2.0f}),         // one vertex nearer than near
        viewPolygon({0.5f, 1000.0f, 3.0f}),       // on the planes: inside
    };
    const uint16_t before = pool.used();
    rect.clipNearFar(pool, polygons, 1);
    // The polygon beyond far has the same code on all vertices and goes without a cut; the
    // survivors move down and keep their order.
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_EQ(pool.used() - before, 2);
    ASSERT_EQ(polygons[0].count, 4);
    // The first vertex, at depth 0.25, is the one outside. Its two cuts take its place at the
    // front: the closing edge's first, then the one towards the second vertex.
    for (int k : {0, 1})
    {
        const Vertex& v = pool[polygons[0].indices[k]];
        EXPECT_EQ(v.z, 0.5f);
        EXPECT_EQ(v.rhw, 2.0f);
        EXPECT_EQ(v.state, VERTEX_VIEW);
        EXPECT_EQ(v.clipCode, 0);
    }
    EXPECT_EQ(polygons[1].count, 3);

    std::vector<PolygonRecord> far = {viewPolygon({1100.0f, 1200.0f, 1300.0f})};
    rect.clipNearFar(pool, far, 1);
    EXPECT_TRUE(far.empty());
}

TEST(CClipRect, WaterClipTouchesOnlyPolygonsCarryingItsBit)
{
    // No bounds are set, because the water clips get their height as an argument.
    CClipRect rect;
    CVertexPool pool;
    auto worldPolygon = [&](std::initializer_list<float> heights, uint8_t bitAbove)
    {
        PolygonRecord polygon{static_cast<int16_t>(heights.size()), {}};
        int k = 0;
        for (float y : heights)
        {
            const uint16_t index = pool.alloc(1).value();
            Vertex& v = pool[index];
            v = Vertex{};
            v.x = static_cast<float>(k);
            v.y = y;
            v.state = VERTEX_WORLD;
            // Passing zero as the bit leaves even the high vertices unmarked.
            v.clipCode = y >= 0.0f ? bitAbove : 0;
            polygon.indices[k++] = index;
        }
        return polygon;
    };
    // No 0x80 bits: the below-water clip leaves it alone whatever its height.
    std::vector<PolygonRecord> untouched = {worldPolygon({-5.0f, 5.0f, 5.0f}, 0)};
    const PolygonRecord original = untouched[0];
    rect.clipWaterBelow(pool, untouched, 1, 0.0f);
    ASSERT_EQ(untouched.size(), 1u);
    EXPECT_EQ(std::vector<uint16_t>(untouched[0].indices, untouched[0].indices + 3),
              std::vector<uint16_t>(original.indices, original.indices + 3));

    // Just the middle vertex is above the water. Its two cuts replace it, giving four vertices
    // with the cuts at positions 1 and 2.
    std::vector<PolygonRecord> cut = {worldPolygon({-4.0f, 4.0f, -4.0f}, CLIP_WATER_ABOVE)};
    rect.clipWaterAbove(pool, cut, 1, 0.0f);
    ASSERT_EQ(cut.size(), 1u);
    ASSERT_EQ(cut[0].count, 4);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_LE(pool[cut[0].indices[k]].y, 0.0f);
    }
    EXPECT_EQ(pool[cut[0].indices[1]].state, VERTEX_WORLD);
}

TEST(CClipRect, OversizedOutlineIsSplitIntoRecordsKeepingOrder)
{
    CClipRect rect = screen640();
    CVertexPool pool;
    // An octagon with one vertex beyond the left edge clips to nine vertices.
    std::vector<PolygonRecord> polygons = {
        addScreenPolygon(pool, rect,
                         {{-20, 100, 1},
                          {10, 60, 1},
                          {50, 50, 1},
                          {90, 60, 1},
                          {100, 100, 1},
                          {90, 140, 1},
                          {50, 150, 1},
                          {10, 140, 1}}),
        addScreenPolygon(pool, rect, {{300, 300, 1}, {310, 300, 1}, {300, 310, 1}}),
    };
    // Identifies the small triangle after the clip, when the split has moved it from position 1 to
    // position 2.
    const uint16_t last = polygons[1].indices[0];
    rect.clipToScreen(pool, polygons, 1);
    ASSERT_EQ(polygons.size(), 3u);
    // Of the nine outline vertices 0 to 8, the first record takes 0 to 7 and the second takes 0, 7
    // and 8: six triangles plus one, the same seven as before the split.
    EXPECT_EQ(polygons[0].count, 8);
    EXPECT_EQ(polygons[1].count, 3);
    // The fan shares the first vertex and the edge between the pieces.
    EXPECT_EQ(polygons[1].indices[0], polygons[0].indices[0]);
    EXPECT_EQ(polygons[1].indices[1], polygons[0].indices[7]);
    EXPECT_EQ(polygons[2].indices[0], last);
    EXPECT_EQ(rect.statistics().splitPolygons, 1u);
    EXPECT_EQ(rect.statistics().droppedPolygons, 0u);
}

TEST(CClipRect, PolygonsThatCannotBeKeptAreDroppedAndCounted)
{
    CClipRect rect = screen640();
    CVertexPool pool(4);
    // The pool is full once the triangle is built: the cut needs vertices it cannot have.
    std::vector<PolygonRecord> polygons = {
        addScreenPolygon(pool, rect, {{-10, 10, 1}, {10, 10, 1}, {10, 30, 1}}),
        PolygonRecord{9, {}},
        PolygonRecord{3, {0, 1, 4000}},
    };
    // Uses up the slot left beside the triangle's three, so neither of the two cut vertices can be
    // had. The other records fail on their own: one claims nine vertices, one names an index far
    // beyond the pool.
    pool.alloc(1);
    rect.clipToScreen(pool, polygons, 1);
    EXPECT_TRUE(polygons.empty());
    EXPECT_EQ(rect.statistics().droppedPolygons, 3u);
}

TEST(CClipRect, FlatRectClipCutsPositionsAndFirstPair)
{
    CClipRect rect;
    rect.set(0.0f, 0.0f, 64.0f, 64.0f, 0.0f, 0.0f);
    CVertexPool pool;
    std::vector<PolygonRecord> polygons = {
        addScreenPolygon(pool, rect, {{32, 10, 5}, {96, 10, 7}, {96, 20, 7}, {32, 20, 5}}),
        addScreenPolygon(pool, rect, {{70, 10, 5}, {80, 10, 7}, {80, 20, 7}}),
    };
    // Set after building, since the helper leaves the texture coordinates at their defaults.
    pool[polygons[0].indices[1]].texCoords[0] = {1.0f, 0.0f};
    pool[polygons[0].indices[0]].texCoords[0] = {0.0f, 0.0f};
    rect.clipPolygonsToRect(pool, polygons);
    ASSERT_EQ(polygons.size(), 1u);
    ASSERT_EQ(polygons[0].count, 4);
    const Vertex& cut = pool[polygons[0].indices[1]];
    EXPECT_EQ(cut.x, 63.0f);
    // The right edge is 63, so the cut lies at (63 - 32) / (96 - 32) = 31/64. Depth is
    // interpolated linearly here, not derived from rhw as in the screen clip.
    EXPECT_FLOAT_EQ(cut.z, 5.0f + 2.0f * 31.0f / 64.0f);
    EXPECT_FLOAT_EQ(cut.texCoords[0].u, 31.0f / 64.0f);

    std::vector<PolygonRecord> outside = {
        addScreenPolygon(pool, rect, {{70, 10, 5}, {80, 10, 7}, {80, 20, 7}})};
    rect.clipPolygonsToRect(pool, outside);
    EXPECT_TRUE(outside.empty());
}
