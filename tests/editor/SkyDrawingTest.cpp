// The sky behind the 3D view, drawn headless. Below the horizon the sky is the fog colour at the
// far plane; over the whole display it comes from the display's clear instead of a drawn band,
// and must leave the same pixels and depths as the band would.
#include "editor/SkyDrawing.h"

#include "display/CCameraView.h"
#include "display/CDisplay.h"
#include "platform/headless/CHeadlessGraphics.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace
{

constexpr float FAR_PLANE = 3000.0f;
constexpr int32_t RS_DIFFUSE = 3;

class SkyDrawingTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        gDisplayWindow = &graphics;
        display = std::make_unique<CDisplay>(nullptr);
        uint32_t index = 0;
        while (index < display->mode3DCount &&
               !(display->modes3D[index].width == 640 && display->modes3D[index].height == 480 &&
                 display->modes3D[index].bitDepth == 16))
        {
            ++index;
        }
        ASSERT_TRUE(display->create(index, DISPLAY_3D));
        view = CRef<CCameraView>::adopt(new CCameraView(display.get(), nullptr, 64000));
        // A fog of another colour is on, as in a mission: the sky's vertices carry no fog.
        view->fogController->primary.intensity = 1.0f;
        view->fogController->primary.packedColour = 0x00FF0000;
    }

    void TearDown() override
    {
        view.reset();
        display.reset();
        gDisplayWindow = nullptr;
    }

    // The camera at the origin looking north, pitched down by the angle (up when negative).
    void aim(float x, float y, float width, float height, float pitchDegrees)
    {
        view->setViewport(x, y, width, height, 0.5f, FAR_PLANE, 90.0f);
        const float a = pitchDegrees * 3.14159265f / 180.0f;
        CMatrix43 camera;
        camera.setFrame({0.0f, 10.0f, 0.0f}, {0.0f, -std::sin(a), std::cos(a)},
                        {0.0f, std::cos(a), std::sin(a)});
        view->setCameraTransform(camera);
    }

    // The view's rectangle in one colour at the far plane, drawn as the sky's bands are.
    void drawFarRectangle(uint32_t colour)
    {
        const CClipRect& rect = *view->clipRect;
        view->setRenderState(RS_DIFFUSE, -1, -1, 0);
        CVertexPool& pool = *view->vertexPool;
        const uint16_t first = pool.alloc(4).value();
        const float corners[4][2] = {{rect.left, rect.top},
                                     {rect.right + 1.0f, rect.top},
                                     {rect.right + 1.0f, rect.bottom + 1.0f},
                                     {rect.left, rect.bottom + 1.0f}};
        PolygonRecord quad{4, {}};
        for (uint16_t k = 0; k < 4; ++k)
        {
            Vertex& v = pool[static_cast<uint16_t>(first + k)];
            v = Vertex{};
            v.x = corners[k][0];
            v.y = corners[k][1];
            v.z = rect.far * 0.999f;
            v.rhw = 1.0f / v.z;
            v.colour = colour;
            v.state = VERTEX_PROJECTED;
            v.fog = 255;
            quad.indices[k] = static_cast<uint16_t>(first + k);
        }
        view->finishPolygons(&quad, 1, false);
        pool.reset();
    }

    // The back surface and z-buffer after the frame has been drawn.
    struct Frame
    {
        std::vector<uint8_t> colour;
        std::vector<uint8_t> depth;
    };
    Frame present()
    {
        display->present();
        const CSurface& back = *display->backSurface;
        const CSurface& z = *display->zBufferSurface;
        return {{back.bits(), back.bits() + back.pitch() * back.height()},
                {z.bits(), z.bits() + z.pitch() * z.height()}};
    }

    CHeadlessGraphics graphics;
    std::unique_ptr<CDisplay> display;
    CRef<CCameraView> view;
};

} // namespace

// Without sky textures every band is the fog colour, so the whole view must look as one
// fog-coloured rectangle at the far plane, whichever part of it lies below the horizon.
TEST_F(SkyDrawingTest, TheFogColourBelowTheHorizonMatchesADrawnBand)
{
    const uint32_t colours[] = {0xFFC8D2E6, 0xFF070307, 0xFFFFFFFF, 0xFF000000, 0xFF0408FC};
    const struct
    {
        float x, y, width, height;
        float pitch; // degrees down; the horizon then lies above the window's middle
    } views[] = {
        {0.0f, 0.0f, 1.0f, 1.0f, 15.0f},  // horizon in the upper half
        {0.0f, 0.0f, 1.0f, 1.0f, 80.0f},  // horizon above the window: all below it
        {0.0f, 0.0f, 1.0f, 1.0f, -60.0f}, // horizon below the window: all sky
        {0.25f, 0.1f, 0.5f, 0.6f, 15.0f}, // a part of the display: the band is drawn
        {-0.2f, 0.0f, 1.4f, 1.0f, 15.0f}, // wider than the display, clipped to it
    };
    for (const auto& v : views)
    {
        for (const uint32_t colour : colours)
        {
            SCOPED_TRACE(testing::Message() << "view at " << v.x << "," << v.y << " pitch "
                                            << v.pitch << " colour " << std::hex << colour);
            aim(v.x, v.y, v.width, v.height, v.pitch);
            drawFarRectangle(colour);
            const Frame expected = present();
            drawSky(*view, -1, -1, 1.0f, colour);
            const Frame drawn = present();
            EXPECT_TRUE(drawn.colour == expected.colour);
            EXPECT_TRUE(drawn.depth == expected.depth);
        }
    }
}

// The clear colour the sky asks for is the next frame's only: a frame without the sky (another
// view, the loading screen) is cleared to black again.
TEST_F(SkyDrawingTest, TheSkysClearLastsOneFrame)
{
    aim(0.0f, 0.0f, 1.0f, 1.0f, 80.0f);
    drawSky(*view, -1, -1, 1.0f, 0xFFC8D2E6);
    present();
    EXPECT_NE(display->backSurface->pixel(320, 470), 0u);
    present();
    EXPECT_EQ(display->backSurface->pixel(320, 470), 0u);
    EXPECT_EQ(display->backSurface->pixel(320, 10), 0u);
}
