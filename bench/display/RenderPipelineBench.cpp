// One frame of 10,000 world-space triangles: the time to take them through the camera view's
// pipeline (transform, fog, clip, project, batch) and the time the display's present spends
// drawing them, each beside a bare transform of the same vertices as the reference.
#include "display/CCameraView.h"
#include "display/CDisplay.h"
#include "platform/headless/CHeadlessGraphics.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <vector>

namespace
{

// Sets up a headless display with a camera view over a fixed field of triangles, then times frames
// of it with a steady clock. In a frame, submitFrame copies the world-space corners into the
// view's vertex pool batch by batch and submits them, present follows, and the bare transform runs
// last over the same corners. Scene holds what the frames share and is built before the timed
// loop, so its set-up stays out of the figures.
constexpr int TRIANGLES = 10000;
// TRIANGLES must stay a multiple of this, as submitFrame takes whole batches: with 10,500
// triangles the eleventh batch would read past the end of the corners.
constexpr int PER_SUBMISSION = 1000; // 3000 vertices: within one pool

using Clock = std::chrono::steady_clock;

struct Scene
{
    CHeadlessGraphics graphics;
    std::unique_ptr<CDisplay> display;
    CRef<CCameraView> view;
    std::vector<CVector3> corners; // three per triangle, world space

    Scene()
    {
        gDisplayWindow = &graphics;
        display = std::make_unique<CDisplay>(nullptr);
        uint32_t mode = 0;
        while (mode < display->mode3DCount &&
               !(display->modes3D[mode].width == 640 && display->modes3D[mode].height == 480 &&
                 display->modes3D[mode].bitDepth == 16))
        {
            ++mode;
        }
        display->create(mode, DISPLAY_3D);
        auto texture =
            CRef<CDeviceTexture>::adopt(new CDeviceTexture(64, display->pixelFormats[0], false, 0));
        std::vector<uint8_t> pixels(64 * 64 * 4);
        for (size_t p = 0; p < pixels.size(); ++p)
        {
            // The cast keeps the low byte, so the pattern wraps: byte 7 is 259 - 256 = 3. As 37 is
            // odd, each run of 256 bytes holds every value once.
            pixels[p] = static_cast<uint8_t>(p * 37);
        }
        texture->upload(pixels.data(), 0, 0, 64, 64);
        display->deviceTextures[0] = texture;
        view = CRef<CCameraView>::adopt(new CCameraView(display.get(), nullptr, 64000));
        view->setViewport(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 300.0f, 90.0f);
        CMatrix43 camera;
        camera.setFrame({0.0f, 2.0f, 0.0f}, {0.0f, -0.1f, 1.0f}, {0.0f, 1.0f, 0.0f});
        view->setCameraTransform(camera);
        // A field of small triangles ahead of the camera, some crossing the screen edges.
        for (int t = 0; t < TRIANGLES; ++t)
        {
            // A hundred triangles to a row, a hundred rows: triangle 250 is in row 2 at column 50,
            // so x = 0 and z = 8. Each is 0.7 wide at a step of 0.8, so neighbours don't overlap.
            const float x = static_cast<float>(t % 100) * 0.8f - 40.0f;
            const float z = static_cast<float>(t / 100) * 1.5f + 5.0f;
            corners.push_back({x, 0.0f, z});
            corners.push_back({x + 0.7f, 0.0f, z});
            corners.push_back({x, 0.5f, z + 0.7f});
        }
    }
    ~Scene()
    {
        // The view was made with a plain pointer to the display, so it is let go first. The window
        // global is cleared last, before the graphics member it points to is destroyed.
        view.reset();
        display.reset();
        gDisplayWindow = nullptr;
    }

    void submitFrame()
    {
        CVertexPool& pool = *view->vertexPool;
        std::vector<PolygonRecord> polygons(PER_SUBMISSION);
        for (int base = 0; base < TRIANGLES; base += PER_SUBMISSION)
        {
            view->setRenderState(7, 0, -1, RENDER_NEUTRAL_PRIORITY);
            const uint16_t first = pool.alloc(3 * PER_SUBMISSION).value();
            for (int t = 0; t < PER_SUBMISSION; ++t)
            {
                for (int k = 0; k < 3; ++k)
                {
                    const auto index = static_cast<uint16_t>(first + 3 * t + k);
                    const CVector3& c = corners[static_cast<size_t>(3 * (base + t) + k)];
                    Vertex& v = pool[index];
                    v.x = c.x;
                    v.y = c.y;
                    v.z = c.z;
                    v.colour = 0xFFFFFFFF;
                    // State and clip code are written anew for every vertex, so that nothing an
                    // earlier batch left in a pool slot carries over.
                    v.state = VERTEX_WORLD;
                    v.clipCode = 0;
                    // Corners 0, 1 and 2 get (0, 0), (1, 0) and (0, 1).
                    v.texCoords[0] = {static_cast<float>(k & 1), static_cast<float>(k >> 1)};
                    polygons[static_cast<size_t>(t)].indices[k] = index;
                }
                polygons[static_cast<size_t>(t)].count = 3;
            }
            view->transformAndSubmit(polygons.data(), PER_SUBMISSION, true, 0, false);
            // Empties the pool for the next batch; the indices in the polygon records are stale
            // from here and are all rewritten before the next submission.
            pool.reset();
        }
    }
};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_RenderPipelineFrame(benchmark::State& state)
{
    Scene scene;
    // Sized before the loop, so the reference time holds no allocation.
    std::vector<CVector3> transformed(scene.corners.size());
    double pipeline = 0.0;
    double rasterizer = 0.0;
    double reference = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        scene.submitFrame();
        const Clock::time_point submitted = Clock::now();
        scene.display->present();
        const Clock::time_point drawn = Clock::now();
        scene.view->worldToView.transformPoints(transformed.data(), scene.corners.data(),
                                                static_cast<int>(scene.corners.size()));
        // Nothing reads the transformed points, so without this the compiler could drop the work
        // being timed.
        benchmark::DoNotOptimize(transformed.data());
        const Clock::time_point done = Clock::now();
        pipeline += seconds(submitted - start);
        rasterizer += seconds(drawn - submitted);
        reference += seconds(done - drawn);
    }
    // Dropped triangles would cost no drawing time, so a run that lost some reports an error and
    // sets no counters.
    if (scene.view->statistics().droppedTriangles != 0 ||
        scene.view->clipRect->statistics().droppedPolygons != 0)
    {
        state.SkipWithError("the frame lost triangles: the figures would flatter the pipeline");
        return;
    }
    const double frames = static_cast<double>(state.iterations());
    // The sums are in seconds: 0.5 s over 100 frames gives 5 ms.
    state.counters["pipeline_ms"] = 1000.0 * pipeline / frames;
    state.counters["rasterizer_ms"] = 1000.0 * rasterizer / frames;
    state.counters["reference_transform_ms"] = 1000.0 * reference / frames;
    state.counters["pipeline_per_reference"] = reference > 0.0 ? pipeline / reference : 0.0;
    state.counters["triangles_per_frame"] = TRIANGLES;
}
BENCHMARK(BM_RenderPipelineFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
