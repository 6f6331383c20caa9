/*
 * Draws lamp flares into a camera view and checks when they appear, how bright they are and where
 * they sit. drawAt() first decides whether the lamp is visible at all, then draws the glow
 * followed by the ghosts, and leaves the lamp's screen offset in gFlareScreen. Colours are read
 * back from the view's vertex pool, which shows the last sprite drawn. The ghosts also depend on a
 * setting in the global game configuration.
 */
#include "objects/CLightFlare.h"

#include "../display/DisplayFixture.h"
#include "core/CGameConfig.h"
#include "display/CCameraView.h"
#include "display/CMaterial.h"

#include <gtest/gtest.h>

namespace
{
// A 640 x 480 camera view at the origin looking along +z, with a directional lamp facing it.
class FlareDrawing : public DisplayFixture
{
  protected:
    void SetUp() override
    {
        // Has to come first: the view below is built on the display that it creates.
        DisplayFixture::SetUp();
        view = CRef<CCameraView>::adopt(new CCameraView(display.get(), nullptr, 64000));
        view->setViewport(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 1000.0f, 90.0f);
        view->setCameraTransform(CMatrix43{});
        gGameConfig = &config;
    }
    void TearDown() override
    {
        gGameConfig = nullptr;
        // The view was made from the display, so it is let go before the base fixture takes the
        // display down.
        view.reset();
        DisplayFixture::TearDown();
    }
    // The lamp at (x, y, depth) whose axis points back at the camera.
    static CMatrix43 lampAt(float x, float y, float depth)
    {
        CMatrix43 world;
        world.setFrame(CVector3(x, y, depth), CVector3(0.0f, 0.0f, -1.0f),
                       CVector3(0.0f, 1.0f, 0.0f));
        return world;
    }
    // The colour of the first vertex of the last sprite drawn (a reset keeps the contents).
    uint32_t lastColour() const { return (*view->vertexPool)[0].colour; }

    CGameConfig config;
    CRef<CCameraView> view;
    CRef<CMaterial> glow = CRef<CMaterial>::adopt(new CMaterial());
    CRef<CMaterial> ghost = CRef<CMaterial>::adopt(new CMaterial());
};
} // namespace

TEST_F(FlareDrawing, IsDrawnOnlyWhenOnInRangeFacingAndOnTheScreen)
{
    // Both depth limits are inclusive: 2.0 and 88.0 are drawn, 1.9 and 88.1 are not. The last lamp
    // is within range at depth 10, but 500 to the side is far outside a 90 degree view.
    const struct
    {
        CVector3 at;
        bool on;
        bool drawn;
    } cases[] = {
        {{0.0f, 0.0f, 1.9f}, true, false},   {{0.0f, 0.0f, 2.0f}, true, true},
        {{0.0f, 0.0f, 88.0f}, true, true},   {{0.0f, 0.0f, 88.1f}, true, false},
        {{0.0f, 0.0f, 10.0f}, false, false}, {{500.0f, 0.0f, 10.0f}, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.at.x + c.at.z);
        auto flare = CRef<CLightFlare>::adopt(new CLightFlare(glow.get(), ghost.get(), 1));
        flare->on = c.on ? 1 : 0;
        EXPECT_EQ(flare->drawAt(lampAt(c.at.x, c.at.y, c.at.z), view.get()), c.drawn);
    }
}

TEST_F(FlareDrawing, ADirectionalFlareSeenFromTheSideIsNotDrawn)
{
    auto flare = CRef<CLightFlare>::adopt(new CLightFlare(glow.get(), nullptr, 1));
    // The lamp's axis runs along x, square to the line of sight, so a directional flare (last
    // argument 1) shows nothing while one made with 0 is drawn from the same spot.
    CMatrix43 side;
    side.setFrame(CVector3(0.0f, 0.0f, 10.0f), CVector3(1.0f, 0.0f, 0.0f),
                  CVector3(0.0f, 1.0f, 0.0f));
    EXPECT_FALSE(flare->drawAt(side, view.get()));
    auto everywhere = CRef<CLightFlare>::adopt(new CLightFlare(glow.get(), nullptr, 0));
    EXPECT_TRUE(everywhere->drawAt(side, view.get()));
}

TEST_F(FlareDrawing, TheGlowFadesBeyondDepth72)
{
    auto flare = CRef<CLightFlare>::adopt(new CLightFlare(glow.get(), nullptr, 0));
    ASSERT_TRUE(flare->drawAt(lampAt(0.0f, 0.0f, 72.0f), view.get()));
    EXPECT_EQ(lastColour(), 0xFFFFFFFFu);
    // The fade fits a straight line from full at 72 to nothing at 88, where drawing stops: (88 -
    // 80) / 16 = 0.5.
    ASSERT_TRUE(flare->drawAt(lampAt(0.0f, 0.0f, 80.0f), view.get()));
    EXPECT_EQ(lastColour(), 0xFF808080u); // 255 x 0.5 rounded
}

TEST_F(FlareDrawing, GhostsFadeBeyondDepth16AndNeedLensFlares)
{
    // Ghosts are full at depth 16 and gone at 32. At 16 the colour is 255 x 0.2625 = 67 (0x43) and
    // 255 x 0.35 = 89 (0x59); at 24 half of that is left, 33 (0x21) and 45 (0x2D). The last case
    // lies well within ghost range, so it is the setting alone that removes them.
    const struct
    {
        float depth;
        bool lensFlares;
        uint32_t colour; // of the last ghost drawn: 0.2625, 0.35, 0.2625 of the intensity
    } cases[] = {
        {16.0f, true, 0xFF435943u},
        {24.0f, true, 0xFF212D21u},
        {32.0f, true, 0u}, // no ghost: the glow's white stays last
        {10.0f, false, 0u},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.depth);
        config.lensFlares = c.lensFlares;
        auto flare = CRef<CLightFlare>::adopt(new CLightFlare(glow.get(), ghost.get(), 0));
        ASSERT_TRUE(flare->drawAt(lampAt(0.0f, 0.0f, c.depth), view.get()));
        // The glow comes before the ghosts, so its white is what remains in the pool when no ghost
        // follows.
        EXPECT_EQ(lastColour(), c.colour != 0 ? c.colour : 0xFFFFFFFFu);
    }
}

TEST_F(FlareDrawing, ALampInTheScreenCentreStacksItsGhostsThere)
{
    auto flare = CRef<CLightFlare>::adopt(new CLightFlare(nullptr, ghost.get(), 0));
    ASSERT_TRUE(flare->drawAt(lampAt(0.0f, 0.0f, 10.0f), view.get()));
    // The viewport's right and bottom edges are inclusive: its middle lies half a pixel off.
    EXPECT_NEAR(gFlareScreen.offsetX, 0.0f, 0.5f);
    EXPECT_NEAR(gFlareScreen.offsetY, 0.0f, 0.5f);
    auto bare = CRef<CLightFlare>::adopt(new CLightFlare(nullptr, nullptr, 0));
    // The result tells whether the lamp is visible, not whether a sprite was drawn: with neither
    // material it is still true.
    EXPECT_TRUE(bare->drawAt(lampAt(0.0f, 0.0f, 10.0f), view.get()));
}

TEST_F(FlareDrawing, TheGlowTurnsWithTheLampsPlaceAcrossTheScreen)
{
    auto flare = CRef<CLightFlare>::adopt(new CLightFlare(glow.get(), nullptr, 0));
    ASSERT_TRUE(flare->drawAt(lampAt(5.0f, 0.0f, 10.0f), view.get()));
    // The angle grows with the distance from the centre and reaches half a turn at the screen's
    // edge. It uses 3.14, not M_PI, since EXPECT_FLOAT_EQ allows too little slack for the
    // difference.
    const float angle = gFlareScreen.offsetX * 3.14f / gFlareScreen.halfWidth;
    EXPECT_LT(gFlareScreen.offsetX, -100.0f); // screen x grows against view x
    EXPECT_FLOAT_EQ(flare->glowSprite->rotationSine, std::sin(angle));
    EXPECT_FLOAT_EQ(flare->glowSprite->rotationCosine, std::cos(angle));
    float size[4];
    // The glow is as large as one unit projected at the lamp's own depth of 10, so it shrinks with
    // distance.
    view->projectPointCentred(size, CVector3(1.0f, 1.0f, 10.0f));
    EXPECT_FLOAT_EQ(flare->glowSprite->size, size[0]);
}
