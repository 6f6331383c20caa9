// One 640 x 480 frame of about 5000 textured, z-buffered, fogged triangles (three layers of
// overdraw) through the 3D device, with the filters the display sets (linear, trilinear mip
// levels), beside a plain memset of the same frame. Prints frames and pixels per second and how
// many memsets one frame costs.
#include "bench/support/CRatioReporter.h"
#include "platform/C3DDevice.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int TRIANGLES = 5000;

// Advances the caller's state and returns its upper 24 bits; the low bits of such a generator
// repeat too soon to be useful. The same seed gives the same sequence.
uint32_t nextRandom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

float uniform(uint32_t& state, float low, float high)
{
    // Uses 16 bits, and both ends can occur: 0 gives low and 65535 gives high. For the range 2 to
    // 40, a draw of 32768 gives about 21.
    return low + (high - low) * static_cast<float>(nextRandom(state) & 0xFFFF) / 65535.0f;
}

// Holds the whole scene, built once and drawn repeatedly. The device is constructed from the two
// surfaces, so it must be declared after them; it is also destroyed before them and the texture it
// was given.
struct Frame
{
    CSurface target{WIDTH, HEIGHT, formatRgb565()};
    CSurface depth{WIDTH, HEIGHT, formatZ16()};
    CSurface texture{64, 64, formatRgb565(), 4};
    C3DDevice device{target, &depth};
    std::vector<TLVertex> vertices;
    double pixelsPerFrame = 0.0;

    Frame()
    {
        // Every mip level gets its own pattern, since the mip filter reads the smaller levels too.
        for (CSurface* level = &texture; level != nullptr; level = level->nextLevel())
        {
            for (int y = 0; y < level->height(); ++y)
            {
                for (int x = 0; x < level->width(); ++x)
                {
                    const SurfaceRect texel{x, y, x + 1, y + 1};
                    // A checkerboard of 4 by 4 texels: (4, 0) takes the fixed shade, while (4, 4)
                    // takes the one that varies with x + y.
                    level->fill(&texel, ((x ^ y) & 4) != 0 ? 0xC618u : 0x4A69u + 33u * (x + y));
                }
            }
        }
        device.setTexture(0, &texture);
        // With culling off, a triangle is drawn whichever way it is wound, in keeping with the
        // area sum below, which ignores the sign.
        device.setRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        device.setRenderState(D3DRENDERSTATE_FOGENABLE, 1);
        device.setRenderState(D3DRENDERSTATE_FOGCOLOR, 0xFF8090A0);
        device.setTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device.setTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device.setTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        device.setTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
        device.setTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
        device.setTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_LINEAR);

        // Triangles of about 190 pixels scattered over the screen: three layers of overdraw.
        uint32_t state = 12345;
        for (int i = 0; i < TRIANGLES; ++i)
        {
            const float cx = uniform(state, 0, WIDTH);
            const float cy = uniform(state, 0, HEIGHT);
            const float depthScale = uniform(state, 2, 40);
            float x[3];
            float y[3];
            for (int k = 0; k < 3; ++k)
            {
                // The corners sit a third of a turn apart (2.0944 radians) on a circle of radius
                // 12, each shifted by up to 0.5 radians, so the triangles differ in shape.
                const float angle = static_cast<float>(k) * 2.0944f + uniform(state, 0, 0.5f);
                // Corners are pulled back to the screen edge, -7 becoming 0, so the area summed
                // next contains nothing off the screen.
                x[k] = std::clamp(cx + 12.0f * std::cos(angle), 0.0f, static_cast<float>(WIDTH));
                y[k] = std::clamp(cy + 12.0f * std::sin(angle), 0.0f, static_cast<float>(HEIGHT));
            }
            // Half the cross product of two sides: corners (0, 0), (20, 0) and (0, 19) give 190.
            // It is the covered area, with no regard to which pixels the depth test rejects.
            pixelsPerFrame +=
                std::fabs((x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0])) / 2.0;
            for (int k = 0; k < 3; ++k)
            {
                TLVertex v;
                v.sx = x[k];
                v.sy = y[k];
                // Each corner has its own w, between 2 and 42, so depth and perspective vary
                // across a triangle. The depth 1 - 1 / w grows with distance: 0.5 at w = 2, 0.975
                // at w = 40.
                const float w = depthScale + uniform(state, 0, 2);
                v.sz = 1.0f - 1.0f / w;
                v.rhw = 1.0f / w;
                // Full alpha, and each colour channel between 128 and 255, so modulating never
                // darkens the texture below about half.
                v.diffuse = 0xFF000000u | (nextRandom(state) & 0x7F7F7F) | 0x808080u;
                // The top byte of specular carries the fog factor, 255 meaning no fog: w = 2 gives
                // 255, w = 21 gives 127, w = 40 gives 0. As w can reach 42, the clamp keeps the
                // value from turning negative before the cast.
                v.specular =
                    static_cast<uint32_t>(std::clamp((40.0f - w) / 38.0f, 0.0f, 1.0f) * 255.0f)
                    << 24;
                v.tu0 = uniform(state, 0, 2);
                v.tv0 = uniform(state, 0, 2);
                vertices.push_back(v);
            }
        }
    }

    void draw()
    {
        // Part of the measured frame. Depth goes back to 1.0, the farthest value; without that,
        // each frame would be tested against the depths of the one before.
        device.clear(nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f);
        device.beginScene();
        device.drawPrimitive(D3DPT_TRIANGLELIST, vertices.data(),
                             static_cast<uint32_t>(vertices.size()));
        device.endScene();
    }
};

// Builds the scene on first use. The benchmark calls this before its timed loop, and main later
// reads the pixel count from the same instance.
Frame& frame()
{
    static Frame instance;
    return instance;
}

void rasterFrame(benchmark::State& state)
{
    Frame& f = frame();
    for (auto _ : state)
    {
        f.draw();
        benchmark::DoNotOptimize(f.target.bits());
        benchmark::ClobberMemory();
    }
    // The rate divides by the elapsed time only, so the total over all iterations has to be passed
    // in.
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pixels/s"] = benchmark::Counter(
        f.pixelsPerFrame * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void memsetFrame(benchmark::State& state)
{
    // Two bytes a pixel, as in the 16-bit colour surface: 614,400 bytes. The depth surface is not
    // counted.
    std::vector<uint8_t> buffer(static_cast<size_t>(WIDTH) * HEIGHT * 2);
    uint8_t value = 0;
    for (auto _ : state)
    {
        // The fill value changes with each pass and wraps from 255 to 0.
        std::memset(buffer.data(), value++, buffer.size());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

int main(int argc, char** argv)
{
    // The names given here are the keys main uses to look up the times, so both places must change
    // together.
    benchmark::RegisterBenchmark("raster_frame_5000_triangles", rasterFrame)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("memset_frame", memsetFrame)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double raster = reporter.seconds["raster_frame_5000_triangles"];
    const double reference = reporter.seconds["memset_frame"];
    // A benchmark left out by a filter leaves its time at zero, and the summary needs both. At 10
    // ms a frame and 20 microseconds a memset it would print 100.0 frames/s and a ratio of 500.0.
    if (raster > 0.0 && reference > 0.0)
    {
        std::printf("frame: %.1f frames/s, %.1f Mpixels/s drawn (%.0f pixels a frame); memset of "
                    "the frame: %.0f frames/s; ratio raster/memset %.1f\n",
                    1.0 / raster, frame().pixelsPerFrame / raster / 1e6, frame().pixelsPerFrame,
                    1.0 / reference, raster / reference);
    }
    benchmark::Shutdown();
    return 0;
}
