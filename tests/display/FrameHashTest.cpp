// A whole frame through the display: a perspective, mip-mapped, fogged ground, Gouraud walls and
// blended glass over them. The frame's hash is stored below; frame_reference.png beside this file
// shows it. After a deliberate change of the drawing, run the test with GS_WRITE_FRAME=1 to write
// the new picture, look at it, and store the hash it prints.
#include "core/Crc32.h"
#include "platform/headless/SurfacePng.h"
#include "tests/display/DisplayTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

namespace
{

// This is the result of frameCrc, not a plain CRC of the pixels, so changing how frameCrc mixes
// its rows also calls for a new value.
constexpr uint32_t FRAME_CRC = 0xFA490AFB;

// Squares of 8 pixels alternate: (8, 0) sums to 1, odd, so b; (8, 8) sums to 2, so a. Colours come
// in as 0xAARRGGBB and are stored as bytes R, G, B, A.
uint8_t* checker(int size, uint32_t a, uint32_t b)
{
    uint8_t* pixels = allocTextureRgba(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            const uint32_t c = ((x / 8 + y / 8) % 2 == 0) ? a : b;
            uint8_t* p = pixels + (y * size + x) * 4;
            p[0] = static_cast<uint8_t>(c >> 16);
            p[1] = static_cast<uint8_t>(c >> 8);
            p[2] = static_cast<uint8_t>(c);
            p[3] = static_cast<uint8_t>(c >> 24);
        }
    }
    return pixels;
}

TLVertex projected(float x, float y, float z, uint32_t diffuse, float u, float v)
{
    // A camera at the origin looking along +z, 640 x 480 with a 90-degree field of view.
    TLVertex out;
    const float w = z;
    out.sx = 320.0f + 320.0f * x / w;
    out.sy = 240.0f - 320.0f * y / w;
    // Linear in 1 / z, so it interpolates evenly across the screen as rhw does: z = 2 gives 0.5, z
    // = 40 gives 0.975. z must be above zero.
    out.sz = 1.0f - 1.0f / w;
    out.rhw = 1.0f / w;
    out.diffuse = diffuse;
    // Direct3D reads the vertex fog factor from the alpha of specular: 255 keeps the colour, 0 is
    // pure fog. The wall corner at z = 12 gets 28 / 36, stored as 198.
    const float fog = std::clamp((40.0f - z) / 36.0f, 0.0f, 1.0f);
    out.specular = static_cast<uint32_t>(fog * 255.0f) << 24;
    out.tu0 = u;
    out.tv0 = v;
    return out;
}

class SceneView : public CView
{
  public:
    SceneView(CDisplay& target, int ground, int glass)
        : m_display(target), m_ground(ground), m_glass(glass)
    {
    }

    // The glass, at z 8 to 10, blends with what the target already holds, so the ground and the
    // wall behind it must be drawn first.
    void flush() override
    {
        C3DDevice& d3d = *m_display.device;
        d3d.setRenderState(D3DRENDERSTATE_FOGENABLE, 1);
        d3d.setRenderState(D3DRENDERSTATE_FOGCOLOR, 0xFF6080A0);

        m_display.rsTexture(false, false);
        d3d.setTexture(0, m_display.deviceTextures[m_ground]->surface.get());
        // The near edge projects to x -2880 to 3520, far outside the screen, so it has to be
        // clipped. The far edge squeezes 8 repeats of 64 texels into 320 pixels, which calls for
        // smaller mip levels.
        const TLVertex ground[4] = {
            projected(-20, -2, 2, 0xFFFFFFFF, 0, 0), projected(20, -2, 2, 0xFFFFFFFF, 8, 0),
            projected(20, -2, 40, 0xFFFFFFFF, 8, 16), projected(-20, -2, 40, 0xFFFFFFFF, 0, 16)};
        d3d.drawPrimitive(D3DPT_TRIANGLEFAN, ground, 4);

        m_display.rsDiffuse(false, false);
        d3d.setTexture(0, nullptr);
        const TLVertex wall[4] = {
            projected(-6, -2, 12, 0xFFFF2020, 0, 0), projected(-2, -2, 16, 0xFF20FF20, 0, 0),
            projected(-2, 3, 16, 0xFF2020FF, 0, 0), projected(-6, 3, 12, 0xFFFFFF20, 0, 0)};
        d3d.drawPrimitive(D3DPT_TRIANGLEFAN, wall, 4);

        m_display.rsTextureAlpha(false);
        d3d.setTexture(0, m_display.deviceTextures[m_glass]->surface.get());
        const TLVertex glass[4] = {
            projected(-4, -1, 10, 0xC0FFFFFF, 0, 0), projected(3, -1, 10, 0xC0FFFFFF, 2, 0),
            projected(3, 2, 8, 0x40FFFFFF, 2, 1), projected(-4, 2, 8, 0x40FFFFFF, 0, 1)};
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        d3d.drawIndexedPrimitive(D3DPT_TRIANGLELIST, glass, 4, indices, 6);
        CView::flush();
    }

  private:
    CDisplay& m_display;
    int m_ground;
    int m_glass;
};

// Takes just the visible bytes of a row, leaving out padding up to the pitch. The added row number
// and the rotation make the order of rows count; with a plain XOR two equal rows would cancel out.
uint32_t frameCrc(const CSurface& surface)
{
    uint32_t crc = 0;
    for (int y = 0; y < surface.height(); ++y)
    {
        const uint8_t* row = surface.bits() + static_cast<size_t>(y) * surface.pitch();
        crc ^= crc32(row, surface.width() * surface.bytesPerPixel()) + static_cast<uint32_t>(y);
        crc = (crc << 5) | (crc >> 27);
    }
    return crc;
}

} // namespace

TEST(Frame, MatchesTheStoredHashOfATexturedFoggedBlendedScene)
{
    DisplayScene scene;
    scene.start();
    ASSERT_TRUE(scene.open640());
    CDisplayManager& manager = *scene.manager;
    const int ground = manager.addTexture("ground.bmp", 64, 64, checker(64, 0xFFC08040, 0xFF404040),
                                          1, true, 0, false);
    const int glass = manager.addTexture("glass.tga", 32, 32, checker(32, 0x80FFFFFF, 0x20000000),
                                         3, true, 0, false);
    manager.uploadDirtyTextures();
    CDisplay& display = scene.display();
    (new SceneView(display, ground, glass))->attachTo(display.rootView.get());
    // The first call draws the scene into the back surface and the second shows it; after one call
    // the primary surface would not hold it yet.
    manager.presentAll();
    manager.presentAll();
    const uint32_t crc = frameCrc(*display.primarySurface);
    if (std::getenv("GS_WRITE_FRAME") != nullptr)
    {
        ASSERT_TRUE(writeSurfacePng(*display.primarySurface,
                                    GS_TEST_SOURCE_DIR "/display/frame_reference.png"));
        std::printf("frame crc 0x%08X\n", crc);
    }
    EXPECT_EQ(crc, FRAME_CRC);
}
