// The AI-mesh build beside Recast building a navigation mesh from the same terrain's triangles:
// a hilly terrain around a closed 2048-unit square, and the sample mission's terrain with its
// structures cut in (as command 40202 builds it). Recast has no structures, only the ground.
#include "ai/build/AIMeshBuilder.h"
#include "bench/ai/HillyTerrain.h"
#include "bench/support/CRatioReporter.h"
#include "bench/support/SampleEditor.h"
#include "editor/AIMeshCommand.h"
#include "editor/CEditorView.h"
#include "editor/MapWalls.h"
#include "terrain/CTerrain.h"

#include <Recast.h>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <vector>

namespace
{

// The editor's start-up as far as a mission load needs it, with the sample mission loaded.
struct SampleMission
{
    // Members are built in declaration order, so the editor exists before the initialiser of view
    // loads the mission into it. Swapping the two would run the load without it.
    SampleEditor editor;
    CTerrainEditorView* view = SampleEditor::readSample(SampleEditor::freshView(), true);
};

// Loads the mission on the first call and shares it afterwards. Both sample benchmarks call it
// ahead of their timed loop, so whichever runs first pays for the load outside its measurement,
// and a run that filters both out never loads it.
SampleMission& sampleMission()
{
    static SampleMission instance;
    return instance;
}

void BM_AIMeshBuild(benchmark::State& state)
{
    const CTerrain& terrain = hillyTerrain();
    size_t bytes = 0;
    for (auto _ : state)
    {
        // The start point lies inside the walled square, whose sides are at 1024 and 3072. The
        // obstacle list is empty, and the callback answers true each time it is called.
        const AIMeshBuildResult result = buildAIMeshFile(&terrain, {2040.0f, 10.0f, 2040.0f}, {},
                                                         [](const std::string&) { return true; });
        bytes = result.file.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AIMeshBuild)->Unit(benchmark::kMillisecond);

// Recast's navigation mesh of the terrain's 16-unit triangles (ground as the terrain gives it).
void recastBuild(benchmark::State& state, const CTerrain& terrain)
{
    std::vector<float> verts;
    // 257 points a side bound 256 cells of 16 units, 4096 units in all. With z in the outer loop,
    // the point (x, z) gets index z * 257 + x, which the triangle loop below relies on.
    for (int z = 0; z <= 256; ++z)
    {
        for (int x = 0; x <= 256; ++x)
        {
            const float px = 16.0f * x;
            const float pz = 16.0f * z;
            verts.insert(verts.end(),
                         {px, terrain.groundAt(px, -10.0f, pz, nullptr, nullptr, true), pz});
        }
    }
    std::vector<int> tris;
    for (int z = 0; z < 256; ++z)
    {
        for (int x = 0; x < 256; ++x)
        {
            const int a = z * 257 + x;
            // Two triangles a cell, wound so that their normals point up; with the opposite
            // winding Recast would mark none of them walkable. Cell (0, 0) gives 0, 257, 1 and 1,
            // 257, 258, sharing the diagonal from 1 to 257.
            tris.insert(tris.end(), {a, a + 257, a + 1, a + 1, a + 257, a + 258});
        }
    }
    const int nv = static_cast<int>(verts.size() / 3);
    const int nt = static_cast<int>(tris.size() / 3);
    int polygons = 0;
    for (auto _ : state)
    {
        // False switches off the context's logging and timers, so they add nothing to the measured
        // time.
        rcContext ctx(false);
        rcConfig cfg{};
        // Later sizes count in these cells: 4096 / 4 gives a grid of 1024 by 1024. A
        // walkableHeight of 4 is 4 * 0.5 = 2 units, a walkableClimb of 2 is 1 unit, and a
        // maxEdgeLen of 12 is 48 units.
        cfg.cs = 4.0f;
        cfg.ch = 0.5f;
        cfg.walkableSlopeAngle = 45.0f;
        cfg.walkableHeight = 4;
        cfg.walkableClimb = 2;
        cfg.walkableRadius = 0;
        cfg.maxEdgeLen = 12;
        cfg.maxSimplificationError = 1.3f;
        cfg.minRegionArea = 64;
        cfg.mergeRegionArea = 400;
        // With three corners a polygon Recast merges no triangles, so the polygon count is a
        // triangle count.
        cfg.maxVertsPerPoly = 3;
        rcCalcBounds(verts.data(), nv, cfg.bmin, cfg.bmax);
        rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
        rcHeightfield* hf = rcAllocHeightfield();
        rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch);
        // Starts as zero, Recast's unwalkable area, because the marking step writes only the
        // triangles within the slope limit and leaves the others as they are.
        std::vector<unsigned char> areas(static_cast<size_t>(nt), 0);
        rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nv, tris.data(), nt,
                                areas.data());
        rcRasterizeTriangles(&ctx, verts.data(), nv, tris.data(), areas.data(), nt, *hf,
                             cfg.walkableClimb);
        // The filters change which spans are walkable, so they must run before the compact
        // heightfield is built: that one takes over only the walkable spans.
        rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
        rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
        rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);
        rcCompactHeightfield* chf = rcAllocCompactHeightfield();
        rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf);
        // The region step grows its regions from this distance field and so needs it first.
        rcBuildDistanceField(&ctx, *chf);
        rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
        rcContourSet* cset = rcAllocContourSet();
        rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset);
        rcPolyMesh* pmesh = rcAllocPolyMesh();
        rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh);
        polygons = pmesh->npolys;
        // Each iteration allocates and frees its own structures, so the timing includes that cost
        // and no iteration reuses an earlier one's result.
        rcFreePolyMesh(pmesh);
        rcFreeContourSet(cset);
        rcFreeCompactHeightfield(chf);
        rcFreeHeightField(hf);
    }
    state.counters["polygons"] = polygons;
}

void BM_RecastBuild(benchmark::State& state) { recastBuild(state, hillyTerrain()); }
BENCHMARK(BM_RecastBuild)->Unit(benchmark::kMillisecond);

void BM_AIMeshBuildSample(benchmark::State& state)
{
    SampleMission& sample = sampleMission();
    CTerrainEditorView* view = sample.view;
    // Start and obstacles are gathered once, ahead of the loop, so only the mesh build is timed.
    const CVector3 start = findUserEntityPosition(view->world()->drawList);
    const auto obstacles = meshObstacles(view->world()->objectList);
    size_t bytes = 0;
    for (auto _ : state)
    {
        const AIMeshBuildResult result = buildAIMeshFile(view->terrain(), start, obstacles,
                                                         [](const std::string&) { return true; });
        bytes = result.file.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.counters["obstacles"] = static_cast<double>(obstacles.size());
}
BENCHMARK(BM_AIMeshBuildSample)->Unit(benchmark::kMillisecond);

void BM_RecastBuildSample(benchmark::State& state)
{
    recastBuild(state, *sampleMission().view->terrain());
}
BENCHMARK(BM_RecastBuildSample)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must equal those of the registered functions, and the ratios can be printed only
    // after the run has filled the reporter.
    reporter.printRatio("BM_AIMeshBuild", "BM_RecastBuild");
    reporter.printRatio("BM_AIMeshBuildSample", "BM_RecastBuildSample");
    benchmark::Shutdown();
    return 0;
}
