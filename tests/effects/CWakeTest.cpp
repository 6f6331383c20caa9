/*
 * Checks the flat squares left on water: wakes, which have a heading and a speed, and rain rings,
 * which have no heading. Life and peak alpha are fixed at birth from the speed, and the current
 * alpha and size then follow from the time left. Other tests check the references held by the
 * world's lists and the shared material, and the colour that is finally drawn.
 */
#include "effects/CWake.h"

#include "DisplayFixture.h"
#include "core/CList.h"
#include "core/WorldGlobals.h"
#include "display/CCameraView.h"
#include "display/CMaterial.h"
#include "effects/CTrail.h"
#include "terrain/WaterLevel.h"

#include <gtest/gtest.h>

namespace
{

TEST(CWake, LifeAndPeakAlphaFollowTheSpeed)
{
    const CVector3 heading{1.0f, 0.0f, 0.0f};
    const struct
    {
        float speed;
        float life;
        // Life is 0.5 + 0.2 x speed, so speed 5 gives 1.5 s. Peak alpha grows with the speed up to
        // 127 at speed 10 and stays there: speed 5 gives 63, speed 20 still 127.
        int32_t alphaMax;
    } cases[] = {{5.0f, 1.5f, 63}, {10.0f, 2.5f, 127}, {20.0f, 4.5f, 127}};
    for (const auto& c : cases)
    {
        auto wake = CRef<CWake>::adopt(new CWake({}, &heading, c.speed));
        EXPECT_FLOAT_EQ(wake->life, c.life);
        EXPECT_EQ(wake->alphaMax, c.alphaMax);
        EXPECT_EQ(wake->currentAlpha(), 0);
        // Alpha starts at 0 and peaks at half the life; the extra 0.01 s in the second step
        // carries the wake past its end.
        wake->update(c.life / 2.0f);
        EXPECT_EQ(wake->currentAlpha(), c.alphaMax);
        wake->update(c.life / 2.0f + 0.01f);
        EXPECT_FALSE(wake->isAlive());
    }
}

TEST(CWake, RainRingGrowsOnTheWaterOfItsBirth)
{
    const float water = gWaterLevel;
    gWaterLevel = 3.0f;
    auto ring = CRef<CWake>::adopt(new CWake({1.0f, 9.0f, 2.0f}, nullptr, 0.0f));
    // The level is put back before the corners are read, so the height of 3 they show was stored
    // at birth. The 9 given as the ring's own height is not used.
    gWaterLevel = water;
    EXPECT_TRUE(ring->isKindOf(CWake::TAG));
    const struct
    {
        float age;
        // The half size is 0.02 + 2 x age: 0.4 s gives 0.82.
        float half;
    } cases[] = {{0.0f, 0.02f}, {0.4f, 0.82f}};
    for (const auto& c : cases)
    {
        // Sets the age directly through the time left, without running update().
        ring->timeLeft = ring->life - c.age;
        CVector3 corners[4];
        ring->corners(corners);
        const float expected[4][2] = {{1.0f - c.half, 2.0f + c.half},
                                      {1.0f + c.half, 2.0f + c.half},
                                      {1.0f + c.half, 2.0f - c.half},
                                      {1.0f - c.half, 2.0f - c.half}};
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_FLOAT_EQ(corners[k].x, expected[k][0]);
            EXPECT_FLOAT_EQ(corners[k].y, 3.0f);
            EXPECT_FLOAT_EQ(corners[k].z, expected[k][1]);
        }
    }
}

TEST(CWake, TrailsAndWakesJoinTheWorldsUpdateAndDrawLists)
{
    CList<CObjectHeader> updates;
    CList<CObjectHeader> draws;
    gUpdateList = &updates;
    gDrawList = &draws;
    auto* wake = new CWake({}, nullptr, 1.0f);
    auto* trail = new CSmokeTrail(2);
    // The creator and the two lists hold one reference each. The loop below gives back those of
    // the lists, so the creator's release() is the one that reaches 0.
    EXPECT_EQ(wake->refCount(), 3);
    EXPECT_EQ(trail->refCount(), 3);
    EXPECT_EQ(updates.first(), wake);
    EXPECT_EQ(draws.next(), trail);
    for (CList<CObjectHeader>* list : {&updates, &draws})
    {
        for (CObjectHeader* o = list->first(); o != nullptr; o = list->next())
        {
            o->release();
        }
        list->removeAll();
    }
    EXPECT_EQ(wake->release(), 0);
    EXPECT_EQ(trail->release(), 0);
    gUpdateList = nullptr;
    gDrawList = nullptr;
}

TEST(CWake, HeadingIsFlattenedAndNormalised)
{
    const CVector3 heading{3.0f, 7.0f, 4.0f};
    auto wake = CRef<CWake>::adopt(new CWake({}, &heading, 1.0f));
    // The height is dropped before the length is taken: (3, 4) has length 5, giving 0.6 and 0.8.
    // Normalising first would leave them shorter.
    EXPECT_FLOAT_EQ(wake->direction.x, 0.6f);
    EXPECT_EQ(wake->direction.y, 0.0f);
    EXPECT_FLOAT_EQ(wake->direction.z, 0.8f);
    // A count of 1 also needs the wakes of earlier tests to have let go of the shared material.
    EXPECT_EQ(gWakeMaterial->refCount(), 1);
}

class CWakeDrawTest : public DisplayFixture
{
};

TEST_F(CWakeDrawTest, SquareIsDrawnWhiteWithTheAlphaOfItsAge)
{
    auto view = CRef<CCameraView>::adopt(new CCameraView(display.get(), nullptr, 64000));
    view->setViewport(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 1000.0f, 90.0f);
    CMatrix43 camera;
    camera.setFrame({0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.001f}, {0.0f, 0.0f, 1.0f});
    view->setCameraTransform(camera);
    const CVector3 heading{0.0f, 0.0f, 1.0f};
    auto wake = CRef<CWake>::adopt(new CWake({}, &heading, 5.0f));
    // Speed 5 gives a life of 1.5 s, so 0.75 s is its middle, where alpha peaks at 63, the 0x3F of
    // the expected colour.
    wake->update(0.75f);
    wake->draw(CMatrix43{}, view.get());
    recorder->drawnVertices.clear();
    display->present();
    ASSERT_EQ(recorder->drawnVertices.size(), 6u);
    for (const TLVertex& v : recorder->drawnVertices)
    {
        EXPECT_EQ(v.diffuse, 0x3FFFFFFFu);
    }
}

} // namespace
