// The sample mission's 3D terrain view at 640 x 480, its cursor (and with it the orbit camera)
// going round the map's centre: frames per second, and the split of each frame between the
// pipeline (update, camera, sky and draw list through the camera view) and the present, where
// the rasterizer draws what the pipeline collected. The reference is the goal: a frame in a
// quarter of a 60 Hz frame, 4.2 ms, on one core.
#include "bench/support/SampleEditor.h"
#include "core/CEntity.h"
#include "core/CGameClock.h"
#include "core/CObjectHeader.h"
#include "editor/CEditorView.h"
#include "editor/EditorGlobals.h"
#include "editor/MissionFile.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace
{

using Clock = std::chrono::steady_clock;
constexpr double GOAL_MS = 1000.0 / 60.0 / 4.0;
constexpr int PATH_FRAMES = 600; // one turn of the path

// The editor's start-up as far as the terrain view needs it, with the sample mission loaded.
struct SampleView
{
    SampleEditor editor;
    CTerrainEditorView* view = nullptr;

    SampleView()
    {
        view = SampleEditor::freshView();
        view->publishGlobals(true);
        gTerrainView = view;
        SampleEditor::readSample(view, true);
        gGameClock.fixedStep = 1.0 / 60.0;
    }

    // Frame k of the path: the cursor on a circle of radius 300 round the map's centre.
    void placeCursor(int k) const
    {
        const float a = 6.2831853f * float(k % PATH_FRAMES) / PATH_FRAMES;
        view->cursor()->setPosition(
            {2048.0f + 300.0f * std::cos(a), 0.0f, 2048.0f + 300.0f * std::sin(a)});
    }
};

void BM_TerrainView(benchmark::State& state)
{
    static SampleView sample;
    double pipeline = 0.0;
    double present = 0.0;
    int frame = 0;
    for (auto _ : state)
    {
        sample.placeCursor(frame++);
        const auto t0 = Clock::now();
        sample.view->drawPass(1.0f / 60.0f);
        const auto t1 = Clock::now();
        gDisplayManager->uploadDirtyTextures();
        gDisplayManager->presentAll();
        const auto t2 = Clock::now();
        pipeline += std::chrono::duration<double, std::milli>(t1 - t0).count();
        present += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double frames = double(state.iterations());
    const double ms = (pipeline + present) / frames;
    state.counters["frames_per_s"] = 1000.0 / ms;
    state.counters["pipeline_ms"] = pipeline / frames;
    state.counters["raster_ms"] = present / frames;
    state.counters["goal_ratio"] = ms / GOAL_MS; // below 1 meets the goal
}
BENCHMARK(BM_TerrainView)->Unit(benchmark::kMillisecond)->Iterations(PATH_FRAMES);

} // namespace

BENCHMARK_MAIN();
