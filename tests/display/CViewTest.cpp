#include "display/CView.h"

#include "DisplayFixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

RenderRequest request(std::initializer_list<std::pair<int32_t, int32_t>> entries)
{
    RenderRequest r{static_cast<int32_t>(entries.size()), {}};
    int k = 0;
    for (const auto& [code, texture] : entries)
    {
        r.entries[k++] = {RENDER_NEUTRAL_PRIORITY, code, texture};
    }
    return r;
}

// n-gon of final screen vertices in the view's pool.
PolygonRecord screenPolygon(CView& view, int n, uint32_t colour = 0xFF204060)
{
    PolygonRecord polygon{static_cast<int16_t>(n), {}};
    for (int k = 0; k < n; ++k)
    {
        const uint16_t index = view.vertexPool->alloc(1).value();
        Vertex& v = (*view.vertexPool)[index];
        v = Vertex{};
        v.x = 20.0f + 10.0f * static_cast<float>(k);
        v.y = 20.0f + 10.0f * static_cast<float>(k % 2);
        v.z = 0.5f;
        v.rhw = 1.0f;
        v.colour = colour;
        v.state = VERTEX_FINAL;
        v.fog = 255;
        for (int p = 0; p < VERTEX_TEX_COORDS; ++p)
        {
            v.texCoords[p] = {0.1f * static_cast<float>(p), 0.2f * static_cast<float>(p)};
        }
        polygon.indices[k] = index;
    }
    return polygon;
}

void submit(CView& view, int n, int times = 1)
{
    for (int k = 0; k < times; ++k)
    {
        const PolygonRecord polygon = screenPolygon(view, n);
        view.addToBuckets(&polygon, 1);
    }
}

template <typename... Lists> std::vector<std::string> joined(const Lists&... lists)
{
    std::vector<std::string> all;
    (all.insert(all.end(), lists.begin(), lists.end()), ...);
    return all;
}

// The set-up every sorter draw makes, and the blend states between its first and second pass.
std::vector<std::string> sorterSetUp(bool depthTest, uint32_t mipFilter)
{
    return {"TSS 1:1=1",  "TSS 1:4=1",  depthTest ? "RS 7=1" : "RS 7=0",
            "RS 14=0",    "RS 8=3",     "TSS 0:11=0",
            "TSS 0:1=4",  "TSS 0:4=4",  "TSS 0:2=2",
            "TSS 0:5=2",  "TSS 0:3=0",  "TSS 0:6=0",
            "TSS 0:16=2", "TSS 0:17=2", "TSS 0:18=" + std::to_string(mipFilter),
            "RS 128=0"};
}
const std::vector<std::string> SORTER_BLEND = {"RS 19=5", "RS 20=6", "RS 27=1", "RS 15=0",
                                               "RS 24=0"};

} // namespace

class CViewTest : public DisplayFixture
{
  protected:
    CRef<CView> makeView(CRenderNode* parent = nullptr, int32_t storeVertices = 64000)
    {
        return CRef<CView>::adopt(new CView(display.get(), parent, storeVertices));
    }
    // The list and coordinate set of entry k of the current request.
    std::pair<int32_t, int32_t> placeOf(const CView& view, int k, int32_t code)
    {
        const CStateBucket& bucket = *view.stateBuckets[code];
        for (int32_t list = 0; list < BUCKET_LISTS; ++list)
        {
            for (const RenderBatch* b = bucket.lists[list]; b != nullptr; b = b->next)
            {
                if (b == view.stageBatch[k])
                {
                    return {list, b->coordinateSet};
                }
            }
        }
        return {-1, -1};
    }
};

TEST_F(CViewTest, RequestsRouteToBucketsListsAndSorters)
{
    enum Route
    {
        BUCKETS,
        TRANSLUCENT,
        OVERLAY,
    };
    const struct
    {
        const char* name;
        RenderRequest request;
        bool alphaTestGreaterEqual;
        Route route;
        std::vector<std::tuple<int32_t, int32_t, int32_t>> places; // bucket, list, set
        int32_t texturedStages;
    } cases[] = {
        {"untextured then white second pass",
         request({{3, -1}, {24, 5}}),
         true,
         BUCKETS,
         {{3, 0, 0}, {24, 6, 0}},
         1},
        {"two textured passes",
         request({{7, 1}, {24, 2}}),
         true,
         BUCKETS,
         {{7, 2, 0}, {24, 3, 1}},
         2},
        {"untextured second passes",
         request({{20, 4}, {17, 4}}),
         true,
         BUCKETS,
         {{20, 0, 0}, {17, 0, 0}},
         0},
        {"first-drawn translucent is bucketed",
         request({{0x80D, 4}}),
         true,
         BUCKETS,
         {{13, 5, 0}},
         1},
        {"transparent with the alpha test", request({{12, 0}}), true, BUCKETS, {{12, 1, 0}}, 1},
        {"transparent without it", request({{12, 0}}), false, TRANSLUCENT, {}, 1},
        {"translucent 13", request({{13, 0}}), true, TRANSLUCENT, {}, 1},
        {"translucent 16", request({{16, 0}}), true, TRANSLUCENT, {}, 1},
        {"overlay 0x40D", request({{0x40D, 0}}), true, OVERLAY, {}, 1},
        {"overlay 0x40E", request({{0x40E, 0}}), true, OVERLAY, {}, 1},
        {"overlay 0x407", request({{0x407, 0}}), true, OVERLAY, {}, 1},
        {"overlay first 0xC0D", request({{0xC0D, 0}}), true, OVERLAY, {}, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        display->canAlphaTestGreaterEqual = c.alphaTestGreaterEqual;
        CRef<CView> view = makeView();
        view->applyRenderState(c.request);
        EXPECT_EQ(view->toTranslucentSorter, c.route == TRANSLUCENT);
        EXPECT_EQ(view->toOverlaySorter, c.route == OVERLAY);
        EXPECT_EQ(view->texturedStageCount, c.texturedStages);
        if (c.route == BUCKETS)
        {
            ASSERT_EQ(view->stageCount, static_cast<int32_t>(c.places.size()));
            for (size_t k = 0; k < c.places.size(); ++k)
            {
                const auto [bucket, list, set] = c.places[k];
                EXPECT_EQ(placeOf(*view, static_cast<int>(k), bucket), std::pair(list, set));
            }
        }
    }
}

TEST_F(CViewTest, BatchVerticesTakeTheirEntrysCoordinatePairsAndWhiteSecondPasses)
{
    CRef<CView> view = makeView();
    view->applyRenderState(request({{7, 1}, {24, 2}, {25, 3}}));
    submit(*view, 4);
    submit(*view, 2); // fewer than three vertices: no triangle
    const RenderBatch& first = *view->stageBatch[0];
    const RenderBatch& second = *view->stageBatch[1];
    const RenderBatch& third = *view->stageBatch[2];
    ASSERT_EQ(first.used, 6);
    ASSERT_EQ(second.used, 6);
    ASSERT_EQ(third.used, 6);
    EXPECT_EQ(first.vertices[0].diffuse, 0xFF204060u);
    EXPECT_EQ(second.vertices[0].diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(third.vertices[0].diffuse, 0xFFFFFFFFu);
    // Pairs 0 and 1, 1 and 2, 2 and 3 of the pool vertex (pair p holds 0.1p, 0.2p).
    EXPECT_FLOAT_EQ(first.vertices[0].tu1, 0.1f);
    EXPECT_FLOAT_EQ(second.vertices[0].tu0, 0.1f);
    EXPECT_FLOAT_EQ(third.vertices[0].tv1, 0.6f);
    // The fog factor rides in the specular alpha.
    EXPECT_EQ(first.vertices[0].specular >> 24, 255u);
}

// A clipper makes its vertices with the request's textured pairs only, none for an untextured
// request; NaN stands for the pairs nobody wrote, which the rasterizer would refuse to draw.
TEST_F(CViewTest, UntexturedBatchesTakeNoCoordinatePairs)
{
    CRef<CView> view = makeView();
    view->applyRenderState(request({{3, -1}, {24, 5}}));
    PolygonRecord polygon = screenPolygon(*view, 3);
    for (int k = 0; k < 3; ++k)
    {
        Vertex& v = (*view->vertexPool)[polygon.indices[k]];
        for (TexCoord& pair : v.texCoords)
        {
            pair = {NAN, NAN};
        }
        v.texCoords[0] = {0.25f, 0.5f};
    }
    view->addToBuckets(&polygon, 1);
    const RenderBatch& untextured = *view->stageBatch[0];
    const RenderBatch& textured = *view->stageBatch[1];
    ASSERT_EQ(untextured.used, 3);
    ASSERT_EQ(textured.used, 3);
    for (int k = 0; k < 3; ++k)
    {
        const BatchVertex& v = untextured.vertices[k];
        EXPECT_EQ(std::vector<float>({v.tu0, v.tv0, v.tu1, v.tv1}),
                  std::vector<float>({0.0f, 0.0f, 0.0f, 0.0f}));
        EXPECT_EQ(textured.vertices[k].tu0, 0.25f);
        EXPECT_EQ(textured.vertices[k].tv0, 0.5f);
    }
}

TEST_F(CViewTest, FlushDrawsBlocksPerBucketTexturesOncePerStateThenSorters)
{
    const uint8_t grey[4] = {128, 128, 128, 255};
    addTexture(1, "a", grey);
    addTexture(2, "b", grey);
    CRef<CView> view = makeView();
    view->applyRenderState(request({{7, 1}}));
    submit(*view, 4);
    view->applyRenderState(request({{3, -1}}));
    submit(*view, 3);
    view->applyRenderState(request({{7, 2}}));
    submit(*view, 3);
    view->applyRenderState(request({{7, 1}}));
    submit(*view, 3);
    view->applyRenderState(request({{13, 1}}));
    submit(*view, 3);
    const std::vector<std::string> block3 = blockCalls(3);
    const std::vector<std::string> block7 = blockCalls(7);
    recorder->take();
    display->present();
    const std::vector<std::string> expected =
        joined(block3, std::vector<std::string>{"TEX 0 null", "DRAW 4 3"}, block7,
               // Lists go in the reverse order of their first use; texture a's batch holds both of
               // its submissions.
               std::vector<std::string>{"TEX 0 b", "DRAW 4 3", "TEX 0 a", "DRAW 4 9"},
               sorterSetUp(true, display->mipFilter), SORTER_BLEND,
               std::vector<std::string>{"RS 19=5", "RS 20=6", "RS 27=1", "RS 15=0", "RS 24=0",
                                        "TSS 0:12=1", "TEX 0 a", "DRAWI 4 3 3"},
               sorterSetUp(false, display->mipFilter), SORTER_BLEND);
    EXPECT_EQ(recorder->take(), expected);
    EXPECT_EQ(view->vertexPool->used(), 0);

    // Everything was emptied: the next frames draw nothing but the sorters' set-up, and a
    // bucketed submission before a frame's first request has no batch to go to.
    view->applyRenderState(request({{3, -1}}));
    display->present();
    submit(*view, 3);
    EXPECT_EQ(view->statistics().droppedTriangles, 1u);
    display->present();
    EXPECT_TRUE(recorder->takeDraws().empty());
}

TEST_F(CViewTest, FullStoreAndUsedUpRecordsDropTrianglesAndRefuseRequests)
{
    const uint8_t grey[4] = {128, 128, 128, 255};
    addTexture(1, "a", grey);
    // 100 vertices of store: batches of 24 and 48 fit, a further 96 does not.
    CRef<CView> view = makeView(nullptr, 100);
    view->applyRenderState(request({{7, 1}}));
    submit(*view, 3, 40);
    EXPECT_EQ(view->statistics().droppedTriangles, 16u);
    view->applyRenderState(request({{3, -1}}));
    submit(*view, 3);
    view->applyRenderState(request({{8, -1}})); // no room for its first batch
    EXPECT_EQ(view->statistics().refusedRequests, 1u);
    submit(*view, 3); // dropped, not filed under the previous request's batch
    EXPECT_EQ(view->statistics().droppedTriangles, 17u);
    view->applyRenderState(request({{7, 1}})); // its list exists, but it is full
    submit(*view, 3);
    EXPECT_EQ(view->statistics().droppedTriangles, 18u);

    recorder->take();
    display->present();
    // Texture a's batches of 24 and 48 vertices go to the device as one list.
    EXPECT_EQ(recorder->takeDraws(),
              (std::vector<std::string>{"TEX 0 null", "DRAW 4 3", "TEX 0 a", "DRAW 4 72"}));
    // The flush gave the store back.
    view->applyRenderState(request({{8, -1}}));
    EXPECT_EQ(view->stageCount, 1);

    CRef<CView> many = makeView();
    for (int32_t t = 0; t < VIEW_BATCHES; ++t)
    {
        many->applyRenderState(request({{t < 1024 ? 7 : 8, t % 1024}}));
    }
    EXPECT_EQ(many->statistics().refusedRequests, 0u);
    many->applyRenderState(request({{9, 0}}));
    EXPECT_EQ(many->statistics().refusedRequests, 1u);
    EXPECT_EQ(many->stageCount, 0);
}

TEST_F(CViewTest, ChildrenDrawAfterADepthClearSiblingsWithout)
{
    CRef<CView> parentView = makeView();
    CRef<CView> child = makeView(parentView.get());
    CRef<CView> sibling = makeView();
    for (CView* view : {parentView.get(), child.get(), sibling.get()})
    {
        view->applyRenderState(request({{3, -1}}));
        submit(*view, 3);
    }
    recorder->take();
    display->present();
    // The root's first child is the last attached (the sibling); then the parent, then its
    // child over a cleared depth range (a fan of four vertices).
    EXPECT_EQ(recorder->takeDraws(),
              (std::vector<std::string>{"TEX 0 null", "DRAW 4 3", "TEX 0 null", "DRAW 4 3",
                                        "DRAW 6 4", "TEX 0 null", "DRAW 4 3"}));
}

// A list that outgrew its first batches reaches the device as one call of all its triangles in
// the order they were filed, whatever other lists took store between its batches.
TEST_F(CViewTest, AListOfSeveralBatchesIsDrawnByOneCallInFilingOrder)
{
    const uint8_t grey[4] = {128, 128, 128, 255};
    addTexture(1, "a", grey);
    addTexture(2, "b", grey);
    CRef<CView> view = makeView();
    std::vector<uint32_t> filed;
    for (uint32_t k = 0; k < 60; ++k)
    {
        view->applyRenderState(request({{7, 1}}));
        const PolygonRecord polygon = screenPolygon(*view, 3, 0xFF000000u | k);
        view->addToBuckets(&polygon, 1);
        filed.insert(filed.end(), 3, 0xFF000000u | k);
        view->applyRenderState(request({{7, 2}})); // interleaves b's batches with a's
        submit(*view, 3);
        view->vertexPool->reset();
    }
    recorder->take();
    display->present();
    std::vector<uint32_t> drawn;
    for (const TLVertex& v : recorder->drawnVertices)
    {
        drawn.push_back(v.diffuse);
    }
    const std::vector<std::string> draws = recorder->takeDraws();
    EXPECT_EQ(draws, (std::vector<std::string>{"TEX 0 b", "DRAW 4 180", "TEX 0 a", "DRAW 4 180"}));
    ASSERT_EQ(drawn.size(), 360u);
    EXPECT_EQ(std::vector<uint32_t>(drawn.begin() + 180, drawn.end()), filed);
}
