// A 32 x 32 Gaussian brush held down while the 3D cursor crosses the flat new terrain, one brush
// frame and one full redraw of the 640 x 480 view per step: strokes (frames with an apply) per
// second. The reference is the editor's frame goal, 60 a second.
#include "core/CGameClock.h"
#include "core/CGameConfig.h"
#include "core/CNameRegistry.h"
#include "core/CObjectHeader.h"
#include "core/ResourceFiles.h"
#include "display/CDisplayManager.h"
#include "editor/CEditorView.h"
#include "editor/EditorGlobals.h"
#include "editor/tools/CBrushSet.h"
#include "editor/tools/CTerrainUndo.h"
#include "platform/headless/CHeadlessPlatform.h"

#include <benchmark/benchmark.h>
#include <filesystem>

namespace
{

constexpr int STROKE_FRAMES = 600;

void BM_BrushStroke(benchmark::State& state)
{
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};
    std::filesystem::current_path(GS_DATA_DIR);
    initFileSystem("cache.ini");
    createGameConfig();
    gNameRegistry = new CNameRegistry();
    new CDisplayManager(platform.graphics());
    auto* view = new CTerrainEditorView();
    view->init();
    view->publishGlobals(true);
    gTerrainView = view;
    gGameClock.fixedStep = 1.0 / 60.0;
    CBrushSet& brushes = *view->brushSet();
    brushes.selectBrush(BRUSH_GAUSSIAN);
    for (int i = 0; i < 6; ++i)
    {
        brushes.current()->resize(1);
    }
    gMouseButtons = MOUSE_BUTTON_LEFT;
    int frame = 0;
    for (auto _ : state)
    {
        const float along = 1000.0f + 3.0f * float(frame++ % STROKE_FRAMES);
        view->cursor()->setPosition({along, 0.0f, along});
        view->drawPass(1.0f / 60.0f);
        gDisplayManager->uploadDirtyTextures();
        gDisplayManager->presentAll();
    }
    gMouseButtons = 0;
    gTerrainUndo = CTerrainUndo();
    state.counters["strokes_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["goal_per_s"] = 60.0;
}
BENCHMARK(BM_BrushStroke)->Unit(benchmark::kMillisecond)->Iterations(STROKE_FRAMES);

} // namespace

BENCHMARK_MAIN();
