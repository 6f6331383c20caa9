#include "display/DebugDrawing.h"

#include "DisplayFixture.h"
#include "display/CCameraView.h"

#include <cmath>
#include <gtest/gtest.h>

// A camera view over the recording display: the camera at the origin looking along +z, a
// 90-degree field of view, so a point at depth 10 moves 32 pixels per unit.
class DebugDrawingTest : public DisplayFixture
{
  protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        view = CRef<CCameraView>::adopt(new CCameraView(display.get(), nullptr, 64000));
        view->setViewport(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 1000.0f, 90.0f);
        view->setCameraTransform(CMatrix43{});
    }
    void TearDown() override
    {
        view.reset();
        DisplayFixture::TearDown();
    }

    int32_t bucketedTriangles(int32_t code) const
    {
        int32_t vertices = 0;
        for (const RenderBatch* b = view->stateBuckets[code]->lists[0]; b != nullptr; b = b->next)
        {
            vertices += b->used;
        }
        return vertices / 3;
    }

    // Screen vertex k of debug polygon p as the last call left it.
    const Vertex& corner(int p, int k) const
    {
        return (*view->vertexPool)[gDebugPolygons[p].indices[k]];
    }

    // The number of non-black pixels after presenting.
    int litPixels()
    {
        display->present();
        int lit = 0;
        const CSurface& frame = *display->backSurface;
        for (int y = 0; y < frame.height(); ++y)
        {
            for (int x = 0; x < frame.width(); ++x)
            {
                lit += frame.pixel(x, y) != 0 ? 1 : 0;
            }
        }
        return lit;
    }

    CRef<CCameraView> view;
};

TEST_F(DebugDrawingTest, SphereDrawsSegmentsTimesHalfSegmentsPolygons)
{
    const struct
    {
        int segments;
        int polygons;  // s x s / 2 once s is even
        int triangles; // two caps of s triangles, the bands' quads as two each
    } cases[] = {
        {7, 0, 0}, {8, 32, 48}, {9, 50, 80}, {16, 128, 224}, {32, 512, 960}, {200, 2048, 3968},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.segments);
        const int32_t before = bucketedTriangles(3);
        gDebugPolygons[DEBUG_POLYGONS - 1] = PolygonRecord{};
        drawDebugSphere(CMatrix43{}, *view, {0.0f, 0.0f, 20.0f}, 5.0f, c.segments, 0xFFFFFFFF);
        EXPECT_EQ(bucketedTriangles(3) - before, c.triangles);
        EXPECT_EQ(view->statistics().droppedTriangles, 0u);
        EXPECT_EQ(view->vertexPool->used(), 0u);
    }
}

TEST_F(DebugDrawingTest, SixteenSegmentSphereFillsEveryRecordEndingWithTheBottomCap)
{
    drawDebugSphere(CMatrix43{}, *view, {0.0f, 0.0f, 20.0f}, 5.0f, 16, 0xFFFFFFFF);
    // Ring vertices 0 to 111, top pole 112, bottom pole 113.
    const uint16_t first = gDebugPolygons[0].indices[1];
    const auto expectPolygon = [&](int p, std::vector<int> corners)
    {
        SCOPED_TRACE(p);
        ASSERT_EQ(gDebugPolygons[p].count, static_cast<int16_t>(corners.size()));
        for (size_t k = 0; k < corners.size(); ++k)
        {
            EXPECT_EQ(gDebugPolygons[p].indices[k] - first, corners[k]);
        }
    };
    expectPolygon(0, {112, 0, 1});
    expectPolygon(15, {112, 15, 0});
    expectPolygon(16, {0, 1, 17, 16});
    expectPolygon(31, {15, 0, 16, 31});
    expectPolygon(111, {95, 80, 96, 111});
    expectPolygon(112, {113, 111, 110});
    expectPolygon(127, {113, 96, 111});
    // The poles lie on the camera's y axis through the centre, 5 units above and below it.
    EXPECT_FLOAT_EQ(corner(0, 0).x, 320.0f);
    EXPECT_FLOAT_EQ(corner(0, 0).y, 240.0f - 16.0f * 5.0f);
    EXPECT_FLOAT_EQ(corner(127, 0).y, 240.0f + 16.0f * 5.0f);
}

TEST_F(DebugDrawingTest, SphereCentreGoesThroughTheMatrixThenTheCamera)
{
    CMatrix43 offset;
    offset.m[3][0] = 2.0f;
    drawDebugSphere(offset, *view, {-2.0f, 0.0f, 20.0f}, 5.0f, 8, 0xFFFFFFFF);
    EXPECT_FLOAT_EQ(corner(0, 0).x, 320.0f); // the top pole above the centre (0, 0, 20)
}

TEST_F(DebugDrawingTest, BoxKeepsItsFacesParallelToTheScreenFromATurnedCamera)
{
    CMatrix43 camera;
    camera.setEuler(0.5f, 0.2f, 0.0f, {-6.0f, 3.0f, -20.0f});
    view->setCameraTransform(camera);
    drawDebugBox(CMatrix43{}, *view, {-2.0f, -1.0f, -2.0f}, {2.0f, 1.0f, 2.0f}, 0xFFFFFFFF);
    EXPECT_EQ(bucketedTriangles(3), 12);
    // Face 0 is the face at the first corner's depth: a screen rectangle.
    EXPECT_FLOAT_EQ(corner(0, 0).y, corner(0, 1).y);
    EXPECT_FLOAT_EQ(corner(0, 2).y, corner(0, 3).y);
    EXPECT_FLOAT_EQ(corner(0, 0).x, corner(0, 3).x);
    EXPECT_FLOAT_EQ(corner(0, 1).x, corner(0, 2).x);
    EXPECT_NE(corner(0, 0).x, corner(0, 1).x);
}

TEST_F(DebugDrawingTest, FilledMarkerCoversItsSquareExactly)
{
    // Half-size 1 at depth 10: 32 pixels each side of the centre.
    drawDebugMarker(*view, true, {0.0f, 0.0f, 10.0f}, 1.0f, 0xFFFFFFFF);
    EXPECT_EQ(bucketedTriangles(3), 2);
    EXPECT_EQ(litPixels(), 64 * 64);
    const CSurface& frame = *display->backSurface;
    EXPECT_NE(frame.pixel(288, 208), 0u);
    EXPECT_NE(frame.pixel(351, 271), 0u);
    EXPECT_EQ(frame.pixel(287, 240), 0u);
    EXPECT_EQ(frame.pixel(352, 240), 0u);
}

TEST_F(DebugDrawingTest, UnfilledMarkerIsWireframe)
{
    drawDebugMarker(*view, false, {0.0f, 0.0f, 10.0f}, 1.0f, 0xFFFFFFFF);
    EXPECT_EQ(bucketedTriangles(0), 2);
    EXPECT_EQ(bucketedTriangles(3), 0);
}

TEST_F(DebugDrawingTest, RingPointsAreEvenlySpacedFromTheCameraXAxis)
{
    drawDebugCircle(*view, {0.0f, 0.0f, 10.0f}, 2.0f, 0xFFFFFFFF);
    EXPECT_EQ(bucketedTriangles(3), 40);
    const float f = 32.0f; // pixels per unit at depth 10; view x and y grow left and up
    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE(i);
        const double angle = i * 2.0 * M_PI / 20.0;
        EXPECT_NEAR(corner(i, 0).x, 320.0 - f * 2.0 * std::cos(angle), 1e-3);
        EXPECT_NEAR(corner(i, 0).y, 240.0 - f * 2.0 * std::sin(angle), 1e-3);
        EXPECT_NEAR(corner(i, 3).x, 320.0 - f * 1.6 * std::cos(angle), 1e-3);
    }
}

TEST_F(DebugDrawingTest, LineIsAStripOneUnitWide)
{
    drawDebugLine(*view, {-2.0f, 0.0f, 10.0f}, {2.0f, 0.0f, 10.0f}, 0xFFFFFFFF);
    EXPECT_EQ(bucketedTriangles(3), 2);
    EXPECT_NEAR(std::abs(corner(0, 0).y - corner(0, 1).y), 32.0f, 1e-3); // 1.0 unit at depth 10
    EXPECT_NEAR(std::abs(corner(0, 2).x - corner(0, 1).x), 128.0f, 1e-3);
}

TEST_F(DebugDrawingTest, DegenerateShapesDrawNothingAndMakeNoNaN)
{
    drawDebugLine(*view, {1.0f, 1.0f, 5.0f}, {1.0f, 1.0f, 9.0f}, 0xFFFFFFFF); // end-on
    EXPECT_EQ(bucketedTriangles(3), 0);
    drawDebugBox(CMatrix43{}, *view, {1.0f, 1.0f, 8.0f}, {1.0f, 1.0f, 8.0f}, 0xFFFFFFFF);
    drawDebugMarker(*view, true, {0.0f, 0.0f, 10.0f}, 0.0f, 0xFFFFFFFF);
    drawDebugCircle(*view, {0.0f, 0.0f, 10.0f}, 0.0f, 0xFFFFFFFF);
    for (int p = 0; p < 6; ++p)
    {
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_FALSE(std::isnan(corner(p, k).x) || std::isnan(corner(p, k).y));
        }
    }
    EXPECT_EQ(litPixels(), 0);
}
