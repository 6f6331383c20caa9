#include "DisplayFixture.h"
#include "core/Crc32.h"
#include "display/CCameraView.h"
#include "platform/headless/SurfacePng.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

// 8 x 8: u below one half red, from one half on blue.
std::vector<uint8_t> halvesTexture()
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 8; ++x)
        {
            const bool red = x < 4;
            pixels.insert(pixels.end(), {static_cast<uint8_t>(red ? 255 : 0), 0,
                                         static_cast<uint8_t>(red ? 0 : 255), 255});
        }
    }
    return pixels;
}

} // namespace

class RenderPipelineTest : public DisplayFixture
{
};

// A camera ten units in front of a textured 10 x 10 quad sees it fill the middle of the screen:
// with a 90-degree field of view, 32 pixels per unit at that distance.
TEST_F(RenderPipelineTest, WorldQuadReachesTheBackSurfaceAsTheCameraSeesIt)
{
    auto texture =
        CRef<CDeviceTexture>::adopt(new CDeviceTexture(8, display->pixelFormats[0], false, 0));
    const std::vector<uint8_t> pixels = halvesTexture();
    texture->upload(pixels.data(), 0, 0, 8, 8);
    display->deviceTextures[0] = texture;

    auto view = CRef<CCameraView>::adopt(new CCameraView(display.get(), nullptr, 64000));
    view->setViewport(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 300.0f, 90.0f);
    CMatrix43 camera;
    camera.setFrame({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    view->setCameraTransform(camera);

    view->setRenderState(7, 0, -1, RENDER_NEUTRAL_PRIORITY);
    CVertexPool& pool = *view->vertexPool;
    const uint16_t first = pool.alloc(4).value();
    const float corners[4][4] = {{-5.0f, -5.0f, 0.0f, 0.0f},
                                 {5.0f, -5.0f, 1.0f, 0.0f},
                                 {5.0f, 5.0f, 1.0f, 1.0f},
                                 {-5.0f, 5.0f, 0.0f, 1.0f}};
    for (int k = 0; k < 4; ++k)
    {
        Vertex& v = pool[static_cast<uint16_t>(first + k)];
        v = Vertex{};
        v.x = corners[k][0];
        v.y = corners[k][1];
        v.z = 0.0f;
        v.colour = 0xFFFFFFFF;
        v.state = VERTEX_WORLD;
        v.texCoords[0] = {corners[k][2], corners[k][3]};
    }
    PolygonRecord quad{4,
                       {first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
                        static_cast<uint16_t>(first + 3)}};
    view->transformAndSubmit(&quad, 1, true, 0, false);
    display->present(); // shows the previous frame, clears, then draws this one

    const CSurface& frame = *display->backSurface;
    const struct
    {
        int x;
        int y;
        uint32_t pixel;
    } probes[] = {
        // View x grows to the left on the screen: u = 0 (world x = -5) lies at screen x 480.
        {440, 240, 0xF800}, // world x -3.75: u 0.125, red
        {200, 240, 0x001F}, // world x 3.75: u 0.875, blue
        {300, 100, 0x001F}, // near the top edge (screen y 80)
        {100, 240, 0},      // beside the quad: cleared to black
        {320, 60, 0},       // above it
        {320, 420, 0},      // below it
    };
    for (const auto& p : probes)
    {
        EXPECT_EQ(frame.pixel(p.x, p.y), p.pixel) << p.x << "," << p.y;
    }
    const uint32_t hash = crc32(frame.bits(), frame.pitch() * frame.height());
    if (hash != 0xADB4FB3Fu)
    {
        writeSurfacePng(frame, "render_pipeline_frame.png"); // to look at before updating
    }
    EXPECT_EQ(hash, 0xADB4FB3Fu);
}
