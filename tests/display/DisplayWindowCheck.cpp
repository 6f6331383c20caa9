// A manual check of the windowed display, not a ctest test: opens the 640 x 480 x 16 display in an
// SDL2 window, draws a textured, fogged, blended scene for a few frames and writes what the window
// showed to the PNG file named on the command line. Run it under a display, or under Xvfb:
//     xvfb-run -a build/release/bin/display_window_check window.png
#include "display/CDisplayManager.h"
#include "platform/headless/SurfacePng.h"
#include "platform/sdl2/CSdlPlatform.h"

#include <algorithm>
#include <cstdio>

namespace
{

// Opaque light and dark squares of 8 pixels. Column and row are each divided by 8 and the parity
// of the sum picks the colour: pixel (8, 0) gives 1 + 0, so it is dark.
uint8_t* checker(int size)
{
    uint8_t* pixels = allocTextureRgba(static_cast<size_t>(size) * size * 4);
    for (int i = 0; i < size * size; ++i)
    {
        const bool light = ((i % size) / 8 + (i / size) / 8) % 2 == 0;
        pixels[i * 4] = light ? 230 : 40;
        pixels[i * 4 + 1] = light ? 170 : 60;
        pixels[i * 4 + 2] = light ? 60 : 90;
        pixels[i * 4 + 3] = 255;
    }
    return pixels;
}

// Projects a camera-space point by hand, since TLVertex takes finished screen coordinates. The
// factor 320 is half the 640-pixel width, a 90-degree horizontal view, and screen y grows
// downwards, hence the minus. z must not be 0.
TLVertex at(float x, float y, float z, float u, float v, uint32_t diffuse)
{
    TLVertex out;
    out.sx = 320.0f + 320.0f * x / z;
    out.sy = 240.0f - 320.0f * y / z;
    // Depth rises from 0 at z = 1 towards 1 in the distance: z = 2 gives 0.5 and z = 40 gives
    // 0.975.
    out.sz = 1.0f - 1.0f / z;
    out.rhw = 1.0f / z;
    out.diffuse = diffuse;
    // The top byte of specular carries the vertex fog factor, 255 for no fog and 0 for full fog.
    // It falls linearly from z = 2 to z = 40; z = 9 gives 31 / 38 of 255, or 208. Nearer than 2 it
    // would exceed 255 and lose its high bits in the shift.
    out.specular = static_cast<uint32_t>(255.0f * (z < 40.0f ? (40.0f - z) / 38.0f : 0.0f)) << 24;
    out.tu0 = u;
    out.tv0 = v;
    return out;
}

class GroundView : public CView
{
  public:
    GroundView(CDisplay& target, int texture) : m_display(target), m_texture(texture) {}

    // Draws the ground first and the glass second, because blending needs the ground's colours
    // already in the frame. The base flush comes last.
    void flush() override
    {
        C3DDevice& d3d = *m_display.device;
        d3d.setRenderState(D3DRENDERSTATE_FOGENABLE, 1);
        d3d.setRenderState(D3DRENDERSTATE_FOGCOLOR, 0xFF7090B0);
        m_display.rsTexture(false, false);
        // The device texture is looked up at every flush and used without a null check, so it must
        // exist before the first frame is presented.
        d3d.setTexture(0, m_display.deviceTextures[m_texture]->surface.get());
        // The near edge projects to y = 560, below the 480-row screen, and the far edge to y =
        // 256, from x = 160 to 480. The texture repeats 10 times across and 20 times in depth.
        const TLVertex ground[4] = {at(-20, -2, 2, 0, 0, ~0u), at(20, -2, 2, 10, 0, ~0u),
                                    at(20, -2, 40, 10, 20, ~0u), at(-20, -2, 40, 0, 20, ~0u)};
        d3d.drawPrimitive(D3DPT_TRIANGLEFAN, ground, 4);
        m_display.rsTextureAlpha(false);
        // Diffuse alpha 0x90 makes the pane a little over half opaque, with a different tint at
        // each corner.
        const TLVertex glass[4] = {at(-3, -1, 9, 0, 0, 0x90FF4040), at(3, -1, 9, 1, 0, 0x9040FF40),
                                   at(3, 3, 9, 1, 1, 0x904040FF), at(-3, 3, 9, 0, 1, 0x90FFFFFF)};
        d3d.drawPrimitive(D3DPT_TRIANGLEFAN, glass, 4);
        CView::flush();
    }

  private:
    CDisplay& m_display;
    int m_texture;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: display_window_check OUTPUT.png\n");
        return 2;
    }
    CSdlPlatform platform;
    if (!platform.graphics().isOpen())
    {
        std::fprintf(stderr, "display_window_check: no display for a window\n");
        return 1;
    }
    gPlatform = &platform;
    // Stays 1 unless the picture is written, so a missing mode or a failed write also ends in a
    // failure code.
    int result = 1;
    {
        // The inner block destroys the manager while gPlatform is still set and the platform still
        // exists.
        CDisplayManager manager(platform.graphics());
        CDisplay* display = manager.displayCount > 0 ? manager.displays[0].get() : nullptr;
        // Stays -1 when there is no display or no match; with several matches the last one wins.
        int mode = -1;
        for (uint32_t i = 0; display != nullptr && i < display->mode3DCount; ++i)
        {
            if (display->modes3D[i].width == 640 && display->modes3D[i].height == 480)
            {
                mode = static_cast<int>(i);
            }
        }
        if (mode >= 0 && display->create(static_cast<uint32_t>(mode), DISPLAY_3D))
        {
            const int texture =
                manager.addTexture("check.bmp", 64, 64, checker(64), 1, true, 0, false);
            (new GroundView(*display, texture))->attachTo(display->rootView.get());
            for (int frame = 0; frame < 30; ++frame)
            {
                if (frame == 29)
                {
                    // Requested before the last of the 30 frames is presented, so that frame is
                    // the one captured.
                    platform.graphics().captureNextFrame();
                }
                // Uploading comes before presenting, so the texture is ready when the view draws.
                manager.uploadDirtyTextures();
                manager.presentAll();
            }
            const CSdlGraphics& window = platform.graphics();
            CSurface shot(window.capturedWidth(), window.capturedHeight(), formatXrgb8888());
            // Copied row by row: captured rows are packed at width pixels each, while the surface
            // steps by its pitch in bytes.
            for (int y = 0; y < shot.height(); ++y)
            {
                std::copy_n(window.capturedPixels().data() + static_cast<size_t>(y) * shot.width(),
                            shot.width(),
                            reinterpret_cast<uint32_t*>(shot.bits() +
                                                        static_cast<size_t>(y) * shot.pitch()));
            }
            result = writeSurfacePng(shot, argv[1]) ? 0 : 1;
            std::printf("display_window_check: %s %dx%d written to %s\n",
                        display->modes3D[mode].text, shot.width(), shot.height(), argv[1]);
        }
        else
        {
            std::fprintf(stderr, "display_window_check: the 640 x 480 x 16 display did not open\n");
        }
    }
    gPlatform = nullptr;
    return result;
}
