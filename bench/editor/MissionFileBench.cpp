// The sample mission's load (the mission text with its objects, the terrain apart) and save (the
// link file and the mission text, each replacing its file), beside one read call of the mission's
// bytes (also as a load leaves the caches, and both with nothing in them; the cold load with the
// objects as headers alone beside it too) and one write call of the saved bytes flushed to the
// disk; printed as ratios.
#include "bench/support/CRatioReporter.h"
#include "bench/support/CacheEviction.h"
#include "bench/support/PlainRead.h"
#include "bench/support/SampleEditor.h"
#include "core/CObjectBuilder.h"
#include "core/CObjectHeader.h"
#include "editor/CEditorView.h"
#include "editor/EditorGlobals.h"
#include "editor/MissionFile.h"
#include "platform/FileBytes.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace
{

std::filesystem::path gFolder; // where the saves go

SampleEditor& editor()
{
    static SampleEditor instance;
    return instance;
}

// The object's header alone, named after its file: what the mission's text gives of it, without
// the build from the object's own records.
CObjectHeader* headerOnly(const char* file) { return new CObjectHeader(file); }

// Loads of the sample mission into fresh views, each after an eviction of the caches when
// `cold`, the objects made by `makeObject`.
void timeLoads(benchmark::State& state, bool cold, CObjectHeader* (*makeObject)(const char*))
{
    editor();
    for (auto _ : state)
    {
        state.PauseTiming();
        CTerrainEditorView* view = SampleEditor::freshView();
        if (cold)
        {
            evictCaches();
        }
        state.ResumeTiming();
        SampleEditor::readSample(view, false, makeObject);
        state.PauseTiming();
        view->release();
        state.ResumeTiming();
    }
}

void loadMission(benchmark::State& state) { timeLoads(state, false, loadObject); }

// The same load with nothing in the caches, as after other work.
void loadMissionCold(benchmark::State& state) { timeLoads(state, true, loadObject); }

// The mission's text and all that the editor makes of it, the objects as headers only; with
// nothing in the caches. The rest of a load is the objects' builds.
void loadMissionTextCold(benchmark::State& state) { timeLoads(state, true, headerOnly); }

// Reference: one read call of the mission's bytes, again and again.
void readBytes(benchmark::State& state)
{
    editor();
    // Room kept from read to read, as the loads keep theirs, where the kernel's copy runs at full
    // speed.
    FileBytes bytes(std::filesystem::file_size("sample.msa"));
    for (auto _ : state)
    {
        readWholeOnce("sample.msa", bytes);
    }
}

// Reference: the same read where each load starts, after the load before it and the release of
// its view.
void readBytesAfterLoad(benchmark::State& state)
{
    editor();
    timeReadsAfter(state, "sample.msa",
                   [] { SampleEditor::readSample(SampleEditor::freshView(), false)->release(); });
}

// Reference: the same read with nothing in the caches.
void readBytesCold(benchmark::State& state)
{
    editor();
    timeReadsAfter(state, "sample.msa", evictCaches);
}

MissionSave saveOf(CTerrainEditorView* view)
{
    MissionSave save;
    save.missionPath = (gFolder / "BENCH.MSA").string();
    save.linkPath = (gFolder / "BENCH.IXP").string();
    save.terrainFile = "SAMPLE.MRM";
    save.view = view;
    save.drawList = &view->world()->drawList;
    return save;
}

void saveMission(benchmark::State& state)
{
    editor();
    CTerrainEditorView* view = SampleEditor::readSample(SampleEditor::freshView(), false);
    const MissionSave save = saveOf(view);
    for (auto _ : state)
    {
        std::string error;
        benchmark::DoNotOptimize(writeMissionFile(save, error));
    }
    view->release();
}

// Reference: the saved files' bytes, each written with one write call and flushed.
void writeBytes(benchmark::State& state)
{
    editor();
    CTerrainEditorView* view = SampleEditor::readSample(SampleEditor::freshView(), false);
    std::string error;
    writeMissionFile(saveOf(view), error);
    view->release();
    const std::filesystem::path files[2] = {gFolder / "BENCH.MSA", gFolder / "BENCH.IXP"};
    const std::string raw[2] = {(gFolder / "RAW.MSA").string(), (gFolder / "RAW.IXP").string()};
    std::vector<char> bytes[2];
    for (int i = 0; i < 2; ++i)
    {
        bytes[i].assign(std::filesystem::file_size(files[i]), 'x');
    }
    for (auto _ : state)
    {
        for (int i = 0; i < 2; ++i)
        {
            FILE* out = std::fopen(raw[i].c_str(), "wb");
            benchmark::DoNotOptimize(std::fwrite(bytes[i].data(), 1, bytes[i].size(), out));
            std::fflush(out);
            fsync(fileno(out));
            std::fclose(out);
        }
    }
}

} // namespace

BENCHMARK(loadMission)->Unit(benchmark::kMicrosecond);
BENCHMARK(loadMissionCold)->Unit(benchmark::kMicrosecond)->Iterations(COLD_RUNS);
BENCHMARK(loadMissionTextCold)->Unit(benchmark::kMicrosecond)->Iterations(COLD_RUNS);
BENCHMARK(readBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(readBytesAfterLoad)->Unit(benchmark::kMicrosecond)->Iterations(COLD_RUNS);
BENCHMARK(readBytesCold)->Unit(benchmark::kMicrosecond)->Iterations(COLD_RUNS);
BENCHMARK(saveMission)->Unit(benchmark::kMicrosecond);
BENCHMARK(writeBytes)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    char name[] = "/tmp/gs-bench-mission-XXXXXX";
    gFolder = mkdtemp(name);
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("loadMission", "readBytes");
    reporter.printRatio("loadMission", "readBytesAfterLoad");
    reporter.printRatio("loadMissionCold", "readBytesCold");
    reporter.printRatio("loadMissionTextCold", "readBytesCold");
    reporter.printRatio("saveMission", "writeBytes");
    std::filesystem::remove_all(gFolder);
    benchmark::Shutdown();
    return 0;
}
