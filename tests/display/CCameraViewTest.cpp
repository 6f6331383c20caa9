#include "display/CCameraView.h"

#include "DisplayFixture.h"
#include "core/NumericHelpers.h"
#include "terrain/WaterLevel.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

constexpr float STEP = 1.0f / 65536.0f;

uint16_t worldVertex(CCameraView& view, float x, float y, float z, uint8_t code = 0)
{
    const uint16_t index = view.vertexPool->alloc(1).value();
    Vertex& v = (*view.vertexPool)[index];
    v = Vertex{};
    v.x = x;
    v.y = y;
    v.z = z;
    v.colour = 0xFF808080;
    v.state = VERTEX_WORLD;
    v.clipCode = code;
    return index;
}

PolygonRecord polygonOf(std::initializer_list<uint16_t> indices)
{
    PolygonRecord polygon{static_cast<int16_t>(indices.size()), {}};
    std::copy(indices.begin(), indices.end(), polygon.indices);
    return polygon;
}

} // namespace

class CCameraViewTest : public DisplayFixture
{
  protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        view = CRef<CCameraView>::adopt(new CCameraView(display.get(), nullptr, 64000));
        view->setViewport(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 1000.0f, 90.0f);
        view->setCameraTransform(CMatrix43{}); // at the origin looking along +z
        view->setRenderState(7, -1, -1, RENDER_NEUTRAL_PRIORITY);
    }
    void TearDown() override
    {
        view.reset();
        DisplayFixture::TearDown();
    }

    // Entry i of the fog table holds i % 200 + 1: never 0, so that an entry read is told from none.
    void fillFogTable()
    {
        for (int i = 0; i < FOG_TABLE_SIZE; ++i)
        {
            view->fogController->fogTable[i] = static_cast<uint8_t>(i % 200 + 1);
        }
    }

    // Triangles filed in bucket 7 so far.
    int32_t bucketedTriangles() const
    {
        int32_t vertices = 0;
        for (const RenderBatch* b = view->stateBuckets[7]->lists[0]; b != nullptr; b = b->next)
        {
            vertices += b->used;
        }
        return vertices / 3;
    }

    CRef<CCameraView> view;
};

TEST_F(CCameraViewTest, DepthMappingKeepsSevenBiasStepsAtEachEnd)
{
    EXPECT_NEAR(view->depthOf(1.0f / 0.5f, 0.5f), 7.0f * STEP, 1e-7);
    EXPECT_NEAR(view->depthOf(1.0f / 1000.0f, 1000.0f), 1.0f - 7.0f * STEP, 1e-7);
    // Level 15 draws seven steps nearer, level 1 seven steps farther.
    view->setRenderState(3, -1, -1, 15);
    EXPECT_NEAR(view->depthOf(1.0f / 0.5f, 0.5f), 0.0f, 1e-7);
    view->setRenderState(3, -1, -1, 1);
    EXPECT_NEAR(view->depthOf(1.0f / 1000.0f, 1000.0f), 1.0f, 1e-7);
    // A far plane beyond near / 14 steps cannot keep the reserved steps: the mapping then spans
    // the whole range instead of turning over.
    view->setViewport(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 5000.0f, 90.0f);
    EXPECT_NEAR(view->depthOf(1.0f / 0.5f, 0.5f), 0.0f, 1e-6);
    EXPECT_NEAR(view->depthOf(1.0f / 5000.0f, 5000.0f), 1.0f, 1e-6);
    view->setViewport(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 1000.0f, 90.0f);
    // A depth offset replaces rhw with 1 / (z + offset).
    view->setRenderState(3, -1, -1, RENDER_NEUTRAL_PRIORITY);
    view->depthOffset = 3.0f;
    EXPECT_NEAR(view->depthOf(123.0f, 997.0f), 1.0f - 7.0f * STEP, 1e-7);
}

TEST_F(CCameraViewTest, FogEntryIsTheDepthRoundedDownPlus50)
{
    fillFogTable();
    const struct
    {
        float z;
        uint8_t fog;
    } cases[] = {
        {349.5f, 200},                // entry 399
        {350.0f, 0},                  // entry 400, beyond the table
        {5000.0f, 0},  {-50.0f, 1},   // entry 0
        {-50.5f, 255}, {-51.0f, 255}, // rounds to -51: entry -1
        {0.5f, 51},    {1.5f, 52},    {2.99f, 53}, {-0.5f, 50}, {10.0f, 61},
    };
    // The result is the same whatever rounding mode the processor is in.
    for (const uint32_t mode : {FPU_ROUND_NEAREST, FPU_ROUND_DOWN, FPU_ROUND_UP})
    {
        const uint32_t previous = setFpuRounding(mode);
        for (const auto& c : cases)
        {
            EXPECT_EQ(view->fogFactorAt(c.z), c.fog) << c.z << " mode " << mode;
        }
        setFpuRounding(previous);
    }
}

// The view's own vertices take the entry of their depth rounded to the nearest, ties to even,
// whatever rounding mode the caller is in; the caller's mode is kept.
TEST_F(CCameraViewTest, TransformedVerticesTakeTheFogEntryOfTheNearestDepth)
{
    fillFogTable();
    const struct
    {
        float z;
        uint8_t fog;
    } cases[] = {
        {349.4f, 200},                          // entry 399
        {349.5f, 0},   {350.5f, 0},             // ties to 350: entry 400, beyond the table
        {-50.5f, 1},                            // ties to -50: entry 0
        {-50.6f, 255},                          // entry -1
        {0.5f, 51},    {-0.5f, 51}, {1.5f, 53}, // ties to 0, 0 and 2
        {2.5f, 53},    {2.6f, 54},  {10.0f, 61},
    };
    for (const uint32_t mode : {FPU_ROUND_NEAREST, FPU_ROUND_DOWN, FPU_ROUND_UP})
    {
        const uint32_t previous = setFpuRounding(mode);
        for (const auto& c : cases)
        {
            const uint16_t probe = worldVertex(*view, 0.0f, 0.0f, c.z);
            const PolygonRecord triangle = polygonOf({probe, worldVertex(*view, 0.0f, 0.0f, 5.0f),
                                                      worldVertex(*view, 0.1f, 0.0f, 5.0f)});
            view->transformAndSubmit(&triangle, 1, false, 0, false);
            EXPECT_EQ((*view->vertexPool)[probe].fog, c.fog) << c.z << " mode " << mode;
        }
        EXPECT_EQ(setFpuRounding(previous), mode);
    }
}

TEST_F(CCameraViewTest, WorldVerticesGetDepthAndScreenClipCodes)
{
    const struct
    {
        float x;
        float y;
        float z;
        bool clip;
        uint8_t code;
    } cases[] = {
        {0.0f, 0.0f, 10.0f, true, 0},
        {0.0f, 0.0f, 0.5f, false, 0}, // on the near plane: inside
        {0.0f, 0.0f, 0.25f, false, CLIP_NEAR},
        {0.0f, 0.0f, 1000.0f, false, 0}, // on the far plane
        {0.0f, 0.0f, 1000.5f, false, CLIP_FAR},
        {1.0f, 0.0f, 1.0f, true, 0}, // screen x 0: on the left edge
        {1.00625f, 0.0f, 1.0f, true, CLIP_LEFT},
        {-1.0f, 0.0f, 1.0f, true, CLIP_RIGHT}, // screen x 640
        {0.0f, 0.75f, 1.0f, true, 0},          // screen y 0: on the top edge
        {0.0f, 0.76f, 1.0f, true, CLIP_TOP},
        {1.1f, -0.75f, 1.0f, true, CLIP_LEFT | CLIP_BOTTOM}, // screen y 480
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z);
        const uint16_t probe = worldVertex(*view, c.x, c.y, c.z);
        const PolygonRecord triangle = polygonOf(
            {probe, worldVertex(*view, 0.0f, 0.0f, 5.0f), worldVertex(*view, 0.1f, 0.0f, 5.0f)});
        view->transformAndSubmit(&triangle, 1, c.clip, 0, false);
        EXPECT_EQ((*view->vertexPool)[probe].clipCode, c.code);
    }
    // A vertex well inside lands where the projection puts it, with its fog byte.
    const uint16_t a = worldVertex(*view, 1.0f, 1.0f, 10.0f);
    const PolygonRecord triangle = polygonOf(
        {a, worldVertex(*view, 0.0f, 0.0f, 10.0f), worldVertex(*view, 1.0f, 0.0f, 10.0f)});
    view->transformAndSubmit(&triangle, 1, true, 0, false);
    const Vertex& v = (*view->vertexPool)[a];
    EXPECT_EQ(v.state, VERTEX_FINAL);
    EXPECT_FLOAT_EQ(v.x, 288.0f);
    EXPECT_FLOAT_EQ(v.y, 208.0f);
    EXPECT_FLOAT_EQ(v.rhw, 0.1f);
    EXPECT_EQ(v.fog, 255);
}

TEST_F(CCameraViewTest, PolygonsAreClippedAndFiledWithoutExceedingARecord)
{
    const struct
    {
        const char* name;
        std::vector<std::array<float, 3>> corners;
        int32_t triangles;
        uint32_t splits;
    } cases[] = {
        {"inside", {{-1, -1, 10}, {1, -1, 10}, {1, 1, 10}, {-1, 1, 10}}, 2, 0},
        {"beyond far", {{-1, -1, 1100}, {1, -1, 1100}, {1, 1, 1200}, {-1, 1, 1200}}, 0, 0},
        {"behind", {{-1, -1, -10}, {1, -1, -10}, {1, 1, -10}, {-1, 1, -10}}, 0, 0},
        // An octagon with one corner beyond the left edge clips to nine vertices, filed as
        // a fan of eight and three.
        {"octagon past the left edge",
         {{12, 0, 10},
          {3.5f, 3.5f, 10},
          {0, 5, 10},
          {-3.5f, 3.5f, 10},
          {-5, 0, 10},
          {-3.5f, -3.5f, 10},
          {0, -5, 10},
          {3.5f, -3.5f, 10}},
         7,
         1},
        // Cut by the near plane, then by the left, right and bottom edges to a quadrilateral.
        {"ground from behind", {{-1, -1, -1}, {1, -1, -1}, {1, -1, 20}, {-1, -1, 20}}, 2, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        display->present(); // empties the view
        const int32_t before = bucketedTriangles();
        const uint32_t splits = view->clipRect->statistics().splitPolygons;
        view->setRenderState(7, -1, -1, RENDER_NEUTRAL_PRIORITY);
        PolygonRecord quad{static_cast<int16_t>(c.corners.size()), {}};
        for (size_t k = 0; k < c.corners.size(); ++k)
        {
            quad.indices[k] = worldVertex(*view, c.corners[k][0], c.corners[k][1], c.corners[k][2]);
        }
        view->transformAndSubmit(&quad, 1, true, 0, false);
        EXPECT_EQ(bucketedTriangles() - before, c.triangles);
        EXPECT_EQ(view->clipRect->statistics().splitPolygons - splits, c.splits);
        EXPECT_EQ(view->clipRect->statistics().droppedPolygons, 0u);
    }
}

TEST_F(CCameraViewTest, DistanceFadeSetsAlphaBetweenFadeStartAndFar)
{
    EXPECT_EQ(view->fadeStart, 970.0f);
    const struct
    {
        float z;
        uint32_t alpha;
    } cases[] = {{900.0f, 255}, {970.0f, 255}, {985.0f, 127}, {1000.0f, 0}, {1001.0f, 0}};
    for (const auto& c : cases)
    {
        const uint16_t probe = worldVertex(*view, 0.0f, 0.0f, c.z);
        const PolygonRecord triangle = polygonOf(
            {probe, worldVertex(*view, 0.0f, 0.0f, 5.0f), worldVertex(*view, 0.1f, 0.0f, 5.0f)});
        view->transformAndSubmit(&triangle, 1, false, 0, true);
        EXPECT_EQ((*view->vertexPool)[probe].colour, (c.alpha << 24) | 0x808080) << c.z;
    }
    const struct
    {
        float far;
        bool alphaGouraud;
        bool enabled;
    } ranges[] = {{129.0f, true, false}, {130.0f, true, true}, {130.0f, false, false}};
    for (const auto& r : ranges)
    {
        display->canAlphaGouraud = r.alphaGouraud;
        view->setViewport(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, r.far, 90.0f);
        EXPECT_EQ(view->fadeEnabled, r.enabled) << r.far;
    }
}

TEST_F(CCameraViewTest, ViewportClampsTheClipRectangleButKeepsTheProjection)
{
    view->setViewport(-0.5f, 0.0f, 1.0f, 1.0f, 0.5f, 1000.0f, 90.0f);
    EXPECT_EQ(view->clipRect->left, 0.0f);
    EXPECT_EQ(view->clipRect->right, 319.0f);
    EXPECT_EQ(view->clipRect->bottom, 479.0f);
    EXPECT_EQ(view->centreX, 0.0f);
    EXPECT_FLOAT_EQ(view->projScale, 320.0f);

    view->setViewport(0.25f, 0.25f, 0.5f, 0.5f, 0.5f, 1000.0f, 90.0f);
    view->setNearPlane(1.0f);
    const CClipRect& r = *view->clipRect;
    EXPECT_EQ((std::array{r.left, r.top, r.right, r.bottom, r.near, r.far}),
              (std::array{160.0f, 120.0f, 479.0f, 359.0f, 1.0f, 1000.0f}));
    EXPECT_NEAR(view->depthOf(1.0f, 1.0f), 7.0f * STEP, 1e-7);

    // The same field of view again leaves the frustum alone; another one rebuilds it.
    view->frustumPlanes[0].d = 42.0f;
    view->setFieldOfView(90.0f);
    EXPECT_EQ(view->frustumPlanes[0].d, 42.0f);
    view->setFieldOfView(60.0f);
    EXPECT_EQ(view->frustumPlanes[0].d, 0.0f);
}

TEST_F(CCameraViewTest, SpheresAreCulledAgainstTheFrustum)
{
    CMatrix43 frame;
    frame.m[3][0] = 100.0f; // the camera stands at x = 100 looking along +z
    view->setCameraTransform(frame);
    const struct
    {
        float sphere[4];
        int result;
    } cases[] = {
        {{100.0f, 0.0f, -20.0f, 5.0f}, -1},  // behind the camera
        {{100.0f, 0.0f, 50.0f, 1.0f}, 0},    // small, in the middle
        {{100.0f, 0.0f, 2000.0f, 5.0f}, -1}, // beyond far
        // Inside, but nearer to the right side plane than 1.1 radii.
        {{100.0f + 45.0f, 0.0f, 50.0f, 3.5f}, 1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(view->cullSphere(c.sphere), c.result) << c.sphere[0] << "," << c.sphere[2];
    }
}

TEST_F(CCameraViewTest, BoxesGoToTheTranslucentSorterAndLeaveThePoolEmpty)
{
    const float box[6] = {-1.0f, -1.0f, 9.0f, 1.0f, 1.0f, 11.0f};
    view->drawBox(box, CMatrix43{}, 128, 255, 0, 0);
    EXPECT_EQ(view->vertexPool->used(), 0);
    EXPECT_TRUE(view->toTranslucentSorter);
    recorder->take();
    display->present();
    // Six faces of two triangles, drawn together in one indexed call.
    const std::vector<std::string> draws = recorder->takeDraws();
    EXPECT_EQ(draws, (std::vector<std::string>{"TEX 0 null", "DRAWI 4 24 36"}));
}

TEST_F(CCameraViewTest, WaterClipKeepsTheChosenSide)
{
    gWaterLevel = 0.5f;
    const struct
    {
        uint32_t flags;
        uint8_t aboveCode;
        uint8_t belowCode;
        int32_t triangles;
    } cases[] = {
        {0, 0, CLIP_WATER_BELOW, 2},                  // the part above stays: a quadrilateral
        {SUBMIT_BELOW_WATER, CLIP_WATER_ABOVE, 0, 1}, // the part below stays: a triangle
        {SUBMIT_BELOW_WATER, 0, 0, 1},                // no bits: untouched
    };
    for (const auto& c : cases)
    {
        display->present();
        view->setRenderState(7, -1, -1, RENDER_NEUTRAL_PRIORITY);
        const PolygonRecord triangle =
            polygonOf({worldVertex(*view, -1.0f, 2.0f, 10.0f, c.aboveCode),
                       worldVertex(*view, 1.0f, 2.0f, 10.0f, c.aboveCode),
                       worldVertex(*view, 0.0f, -1.0f, 10.0f, c.belowCode)});
        view->transformAndSubmit(&triangle, 1, true, c.flags, false);
        EXPECT_EQ(bucketedTriangles(), c.triangles) << c.flags;
    }
}

TEST_F(CCameraViewTest, MalformedRecordsNeverReachAStage)
{
    const uint16_t a = worldVertex(*view, 0.0f, 0.0f, 10.0f);
    const uint16_t b = worldVertex(*view, 1.0f, 0.0f, 10.0f);
    const uint16_t c = worldVertex(*view, 0.0f, 1.0f, 10.0f);
    const PolygonRecord polygons[] = {
        {9, {a, b, c, a, b, c, a, b}},
        {3, {a, b, 5000}},
        {3, {a, b, c}},
    };
    for (const bool clip : {false, true})
    {
        display->present();
        view->setRenderState(7, -1, -1, RENDER_NEUTRAL_PRIORITY);
        const float corners[3][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
        for (int k = 0; k < 3; ++k)
        {
            Vertex& v = (*view->vertexPool)[polygons[2].indices[k]];
            v.x = corners[k][0];
            v.y = corners[k][1];
            v.z = 10.0f;
            v.state = VERTEX_WORLD;
            v.clipCode = 0;
        }
        view->transformAndSubmit(polygons, 3, clip, 0, false);
        EXPECT_EQ(bucketedTriangles(), 1) << clip;
    }
    EXPECT_EQ(view->statistics().malformedPolygons, 4u);
}

TEST_F(CCameraViewTest, PointProjectionsCarryNoBiasVertexProjectionDoes)
{
    CMatrix43 frame;
    frame.m[3][2] = -10.0f; // ten units behind the origin, looking along +z
    view->setCameraTransform(frame);
    view->setRenderState(7, -1, -1, 15); // a bias the point projections ignore
    const float depth = view->depthA - 0.1f * view->depthB;
    float out[4];
    view->worldToScreen(out, {1.0f, 1.0f, 0.0f});
    EXPECT_EQ((std::array{out[0], out[1], out[2], out[3]}),
              (std::array{288.0f, 208.0f, depth, 0.1f}));
    view->projectPointCentred(out, {1.0f, 1.0f, 10.0f});
    EXPECT_EQ((std::array{out[0], out[1]}), (std::array{32.0f, 32.0f}));

    Vertex v{};
    v.x = 1.0f;
    v.y = 1.0f;
    v.z = 10.0f;
    v.rhw = 0.1f;
    v.state = VERTEX_VIEW;
    view->projectVertices(&v, 1);
    EXPECT_EQ((std::array{v.x, v.y}), (std::array{288.0f, 208.0f}));
    EXPECT_FLOAT_EQ(v.z, (view->depthA - 7.0f * STEP) - 0.1f * view->depthB);
    EXPECT_EQ(v.state, VERTEX_FINAL);
}
