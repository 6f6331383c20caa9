/*
 * Renders one fixed scene of particles and a trail and compares the CRC-32 of the finished back
 * surface with a stored value, so that a change in the drawn pixels shows up as a failure. The
 * fixture adds a camera view, a game configuration and an effect manager to the display of
 * DisplayFixture. Sprites are computed in code and put into numbered slots of deviceTextures, and
 * gEffectTextures and the sprite sequence refer to those slots. The order matters: seed, fill the
 * slots, spawn, step once, queue the drawing, present, then hash.
 */
#include "DisplayFixture.h"
#include "core/CGameClock.h"
#include "core/CGameConfig.h"
#include "core/CRandom.h"
#include "core/Crc32.h"
#include "display/CCameraView.h"
#include "effects/CEffectManager.h"
#include "effects/CTrail.h"
#include "effects/EffectGlobals.h"
#include "platform/headless/SurfacePng.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace
{

constexpr int32_t FIRE_KIND = 13;  // additive glow
constexpr int32_t SMOKE_KIND = 15; // dark smoke
constexpr int32_t SPARK_KIND = 39;
constexpr int32_t EXPLOSION_KIND = 25; // animated, its textures from its sequence

class EffectFrameTest : public DisplayFixture
{
  protected:
    void SetUp() override
    {
        // The base comes first because the view is built on its display.
        DisplayFixture::SetUp();
        view = CRef<CCameraView>::adopt(new CCameraView(display.get(), nullptr, 64000));
        view->setViewport(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 1000.0f, 90.0f);
        view->setCameraTransform(CMatrix43{});
        gGameConfig = &config;
    }
    void TearDown() override
    {
        // The global pointer is cleared while config still exists, and the view is released before
        // the base takes down the display it was made from.
        gGameConfig = nullptr;
        view.reset();
        DisplayFixture::TearDown();
    }

    // A soft round sprite of one colour: alpha falls from the middle to the rim.
    void addBlob(int index, uint8_t r, uint8_t g, uint8_t b)
    {
        constexpr int SIZE = 32;
        auto texture = CRef<CDeviceTexture>::adopt(
            new CDeviceTexture(SIZE, display->pixelFormats[0], false, 0));
        std::vector<uint8_t> pixels(SIZE * SIZE * 4);
        for (int y = 0; y < SIZE; ++y)
        {
            for (int x = 0; x < SIZE; ++x)
            {
                // Half a texel is added to sample at texel centres: x = 0 gives -0.96875 and x =
                // 31 gives 0.96875, so the sprite is symmetric.
                const float dx = (static_cast<float>(x) + 0.5f) / SIZE * 2.0f - 1.0f;
                const float dy = (static_cast<float>(y) + 0.5f) / SIZE * 2.0f - 1.0f;
                // The corner texels lie about 1.37 from the middle; without the clamp fall would
                // be negative there, and converting it to uint8_t undefined.
                const float fall = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
                uint8_t* p = &pixels[static_cast<size_t>((y * SIZE + x) * 4)];
                p[0] = static_cast<uint8_t>(static_cast<float>(r) * fall);
                p[1] = static_cast<uint8_t>(static_cast<float>(g) * fall);
                p[2] = static_cast<uint8_t>(static_cast<float>(b) * fall);
                p[3] = static_cast<uint8_t>(255.0f * fall);
            }
        }
        texture->upload(pixels.data(), 0, 0, SIZE, SIZE);
        display->deviceTextures[index] = texture;
    }

    void spawn(int32_t kind, CVector3 at, CVector3 velocity, CVector3 extra = {})
    {
        // An id of -1 means that no effect was created. The assertion leaves just this helper, so
        // the test body runs on after a failure.
        const int32_t id = manager.spawn(kind, &at, &velocity, &extra, 0.0f);
        ASSERT_NE(id, -1);
    }

    CGameConfig config;
    CEffectManager manager{96};
    CRef<CCameraView> view;
};

// Fire, smoke above it, sparks thrown off it, a trail sweeping past and a distant explosion,
// stepped a little and drawn. After a deliberate change of the effects' drawing, run with
// GS_WRITE_FRAME=1 to rewrite effect_frame.png beside this file, look at it, and store the hash it
// prints.
TEST_F(EffectFrameTest, FireSmokeSparksAndATrail)
{
    // Both random sources start from fixed states, so that numbers drawn from them repeat from run
    // to run and the hash can be compared.
    gRandomState = RANDOM_START_STATE;
    gCrtRandom.seed(5);
    addBlob(1, 255, 140, 40);
    addBlob(2, 90, 90, 90);
    addBlob(3, 255, 240, 160);
    gEffectTextures[FIRE_KIND] = 1;
    gEffectTextures[SMOKE_KIND] = 2;
    gEffectTextures[SPARK_KIND] = 3;
    for (int i = 0; i < 12; ++i)
    {
        const float a = static_cast<float>(i) * 0.52f;
        spawn(FIRE_KIND, {std::cos(a) * 0.8f, -1.5f + 0.1f * static_cast<float>(i % 3), 9.0f},
              {0.0f, 0.5f, 0.0f});
    }
    for (int i = 0; i < 10; ++i)
    {
        spawn(SMOKE_KIND,
              {0.4f * static_cast<float>(i % 5) - 0.8f, 0.2f * static_cast<float>(i), 10.0f},
              {0.0f, 1.0f, 0.0f});
    }
    for (int i = 0; i < 16; ++i)
    {
        // Sixteen steps of 0.39 radians nearly close a circle; the velocity's y part stays between
        // 1 and 7, so all sparks start upwards.
        const float a = static_cast<float>(i) * 0.39f;
        spawn(SPARK_KIND, {0.0f, -1.0f, 8.0f},
              {std::cos(a) * 6.0f, 4.0f + std::sin(a) * 3.0f, 0.0f});
    }
    // An explosion far off to the side, showing the second frame of its animation.
    addBlob(4, 255, 220, 90);
    addBlob(5, 255, 90, 30);
    manager.setSpriteSequence(0, {4, 5, 5}, 0.05f);
    spawn(EXPLOSION_KIND, {30.0f, -6.0f, 60.0f}, {});
    ++gGameClock.frameCount;
    manager.stepEffects(0.1f, view.get());

    auto trail = CRef<CTrail>::adopt(new CTrail(32, true));
    for (int k = 0; k < 24; ++k)
    {
        // Dividing by 23 for 24 points makes s run from 0 to 1 inclusive, so alpha goes from 60 to
        // 255.
        const float s = static_cast<float>(k) / 23.0f;
        trail->addPoint({-5.0f + 10.0f * s, 2.5f + std::sin(s * 3.0f) * 1.2f, 12.0f - 2.0f * s});
        // addPoint leaves the new point at head, which moves, so the reference is fetched again in
        // each pass.
        TrailPoint& point = trail->points[static_cast<size_t>(trail->head)];
        point.halfWidth = 0.08f + 0.2f * s;
        point.alpha = static_cast<int32_t>(60.0f + 195.0f * s);
        point.red = 120;
        point.green = 200;
        point.blue = 255;
    }

    for (CEffectRecord* r = manager.activeList.oldest; r != nullptr; r = r->newer)
    {
        manager.drawEffects(*r, *view);
    }
    trail->drawStrip(*view);
    display->present(); // clears, then draws what the views queued
    const CSurface& frame = *display->backSurface;
    const uint32_t crc = crc32(frame.bits(), frame.pitch() * frame.height());
    // This runs before the expectation below, so the picture and the new hash are available even
    // when the stored hash no longer matches.
    if (std::getenv("GS_WRITE_FRAME") != nullptr)
    {
        ASSERT_TRUE(writeSurfacePng(frame, GS_TEST_SOURCE_DIR "/effects/effect_frame.png"));
        std::printf("effect frame crc 0x%08X\n", crc);
    }
    EXPECT_EQ(crc, 0xA385ED9Au);
    // The table is global and outlives the fixture, so its entries are cleared for tests that run
    // later in the same process.
    for (int kind : {FIRE_KIND, SMOKE_KIND, SPARK_KIND})
    {
        gEffectTextures[kind] = 0;
    }
}

} // namespace
