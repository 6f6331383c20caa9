/*
 * Checks the ring of points behind a trail, the ageing of smoke trails and the triangles a trail
 * draws. Points enter at the head and the oldest leaves at the tail; texture position and segment
 * direction are worked out as points are added or moved. The drawing tests pass a trail through a
 * camera view and read back the vertices that reach the recorder on present().
 */
#include "effects/CTrail.h"

#include "DisplayFixture.h"
#include "display/CCameraView.h"
#include "display/CMaterial.h"

#include <gtest/gtest.h>

namespace
{

TEST(CTrail, TextureRunsAlongTheLengthOfTheStrip)
{
    auto trail = CRef<CTrail>::adopt(new CTrail(12, true));
    trail->uScale = 0.2f;
    trail->addPoint({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(trail->points[0].u, 0.0f);
    trail->addPoint({3.0f, 4.0f, 0.0f});
    // The 3-4-5 segment is 5 long, and 5 x 0.2 gives u = 1. Length and direction are stored with
    // the segment's older point, u with the newer.
    EXPECT_FLOAT_EQ(trail->points[1].u, 1.0f);
    EXPECT_FLOAT_EQ(trail->points[0].length, 5.0f);
    EXPECT_FLOAT_EQ(trail->points[0].direction.x, 0.6f);
    EXPECT_EQ(trail->points[1].serial, 1);
    // Moving the newest point re-measures the last segment only.
    trail->moveHead({0.0f, 10.0f, 0.0f});
    // The head now lies 10 from the first point, so u is 10 x 0.2 = 2, measured afresh and not
    // added to the old value of 1.
    EXPECT_FLOAT_EQ(trail->points[1].u, 2.0f);
    EXPECT_FLOAT_EQ(trail->points[1].direction.y, 1.0f);
    EXPECT_EQ(trail->head, 1);
    EXPECT_EQ(trail->pointCount, 2);
}

TEST(CTrail, FullRingGivesUpItsOldestPoint)
{
    auto trail = CRef<CTrail>::adopt(new CTrail(3, true));
    for (int k = 0; k < 5; ++k)
    {
        trail->addPoint({static_cast<float>(k), 0.0f, 0.0f});
    }
    // The five points go into slots 0, 1, 2, 0, 1. The newest, k = 4, is in slot 1, and the oldest
    // one left, k = 2, in slot 2.
    EXPECT_EQ(trail->pointCount, 3);
    EXPECT_EQ(trail->head, 1);
    EXPECT_EQ(trail->tail, 2);
    EXPECT_EQ(trail->points[2].position.x, 2.0f);
}

TEST(CSmokeTrail, PointsFadeInHoldAndFadeOutThenTheTrailDies)
{
    auto trail = CRef<CSmokeTrail>::adopt(new CSmokeTrail(2));
    trail->addPoint({0.0f, 0.0f, 0.0f});
    trail->addPoint({1.0f, 0.0f, 0.0f});
    const struct
    {
        float dt;
        int32_t alpha;
        float halfWidth;
    } cases[] = {{0.03f, 0, 0.2075f}, {0.27f, 255, 0.275f}, {0.45f, 127, 0.3875f}};
    // The steps add up to ages of 0.03, 0.3 and 0.75 s. The half width is 0.2 + 0.25 x age, so
    // 0.75 s gives 0.3875, while alpha is back down to half.
    for (const auto& c : cases)
    {
        trail->update(c.dt);
        EXPECT_EQ(trail->points[0].alpha, c.alpha);
        EXPECT_FLOAT_EQ(trail->points[1].halfWidth, c.halfWidth);
    }
    EXPECT_TRUE(trail->isAlive());
    trail->update(0.3f);
    EXPECT_FALSE(trail->isAlive());
    EXPECT_LT(trail->pointCount, 2);
}

TEST(CSmokeTrail, SharedMaterialLivesWhileATrailDoes)
{
    auto first = CRef<CSmokeTrail>::adopt(new CSmokeTrail(1));
    auto second = CRef<CSmokeTrail>::adopt(new CSmokeTrail(2));
    EXPECT_EQ(first->getMaterial(), second->getMaterial());
    // One reference for each living trail and none for the global pointer, which is why the last
    // trail to go has to set it to null.
    EXPECT_EQ(gSmokeTrailMaterial->refCount(), 2);
    first.reset();
    EXPECT_EQ(gSmokeTrailMaterial->refCount(), 1);
    second.reset();
    EXPECT_EQ(gSmokeTrailMaterial, nullptr);
}

class CTrailDrawTest : public DisplayFixture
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
        // The view was built on the display, so it goes before the base class takes the display
        // down.
        view.reset();
        DisplayFixture::TearDown();
    }
    // Draws the trail and returns the vertices present() sends out. The pool must be back at 0
    // after draw(), and the recorder is cleared just before present() so that nothing older is
    // counted.
    std::vector<TLVertex> drawn(CTrail& trail)
    {
        trail.draw(CMatrix43{}, view.get());
        EXPECT_EQ(view->vertexPool->used(), 0);
        recorder->drawnVertices.clear();
        display->present();
        return recorder->drawnVertices;
    }
    CRef<CCameraView> view;
};

// A strip across the view at one depth: its alpha fades between depths 4 and 1.
TEST_F(CTrailDrawTest, StripFadesOutCloseToTheCamera)
{
    const struct
    {
        float z;
        // Between depths 4 and 1 alpha follows (z - 1) / 3: at 2.5 that is half of 255, cut to
        // 127.
        uint32_t alpha;
    } cases[] = {{10.0f, 255}, {4.0f, 255}, {2.5f, 127}, {1.0f, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.z);
        auto trail = CRef<CTrail>::adopt(new CTrail(12, true));
        trail->renderState = 13;
        trail->addPoint({-0.1f, 0.0f, c.z});
        trail->addPoint({0.1f, 0.0f, c.z});
        for (TrailPoint& point : trail->points)
        {
            point.halfWidth = 0.1f;
        }
        const std::vector<TLVertex> vertices = drawn(*trail);
        // One segment between two points makes two triangles.
        ASSERT_EQ(vertices.size(), 6u);
        for (const TLVertex& v : vertices)
        {
            EXPECT_EQ(v.diffuse >> 24, c.alpha);
        }
    }
}

TEST_F(CTrailDrawTest, OnePointDrawsNothing)
{
    auto trail = CRef<CTrail>::adopt(new CTrail(12, true));
    trail->addPoint({0.0f, 0.0f, 5.0f});
    EXPECT_TRUE(drawn(*trail).empty());
}

} // namespace

TEST(CTrail, HoldsItsCapacityWithinTheDrawingArrayInEveryBuild)
{
    // A trail needs two points for a segment, so 1 is raised to 2, and 1000 is cut to the limit.
    // The two pairs must have the same type for this list to compile.
    for (const auto& [asked, kept] : {std::pair{1, 2}, std::pair{1000, TRAIL_MAX_POINTS}})
    {
        SCOPED_TRACE(asked);
        auto* trail = new CTrail(asked, false);
        EXPECT_EQ(trail->capacity, kept);
        EXPECT_EQ(static_cast<int32_t>(trail->points.size()), kept);
        trail->release();
    }
}
