// The sample mission's load (the mission text with its objects, the terrain apart) and save (the
// link file and the mission text, each replacing its file), beside one read call of the mission's
// bytes (also as a load leaves the caches, and both with nothing in them; the cold load with the
// objects as headers alone beside it too) and one write call of the saved bytes flushed to the
// disk; and the first load in a new process, which reads every record it needs from its file,
// beside the reads of those files in a new process; printed as ratios.
#include "bench/support/CRatioReporter.h"
#include "bench/support/CacheEviction.h"
#include "bench/support/ChildRun.h"
#include "bench/support/PlainRead.h"
#include "bench/support/SampleEditor.h"
#include "core/CObjectBuilder.h"
#include "core/CObjectHeader.h"
#include "display/CFont.h"
#include "editor/CEditorView.h"
#include "editor/EditorGlobals.h"
#include "editor/MissionFile.h"
#include "platform/FileBytes.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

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

// The first load in a new process, which reads every record from its file: the editor opens the
// mission, its objects and their meshes, textures and weapons. Each iteration runs a copy of this
// program that starts the editor, reports it is ready, waits for the word, loads the sample and
// reports the load's nanoseconds.
constexpr char FIRST_LOAD[] = "--first-load";
// The reference: a new process's reads of the files the first load opened, each whole with one
// read call into new room, named one per line on its input.
constexpr char FIRST_READS[] = "--first-reads";
constexpr int FIRST_RUNS = 40; // each starts a process

int64_t nanosecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                start)
        .count();
}

int firstLoadChild()
{
    editor();
    // Start-up makes the editor's font; the objects' label fonts share its texture.
    gFont = new CFont("font.tga", 16, 16, 256);
    CTerrainEditorView* view = SampleEditor::freshView();
    std::printf("ready\n");
    std::fflush(stdout);
    char go = 0;
    if (read(0, &go, 1) != 1)
    {
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    SampleEditor::readSample(view, false);
    std::printf("%lld\n", static_cast<long long>(nanosecondsSince(start)));
    std::fflush(stdout);
    return 0;
}

int firstReadsChild()
{
    std::vector<std::string> paths;
    for (std::string line; std::getline(std::cin, line);)
    {
        paths.push_back(line);
    }
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& path : paths)
    {
        FileBytes bytes(std::filesystem::file_size(path));
        readWholeOnce(path.c_str(), bytes);
    }
    std::printf("%lld\n", static_cast<long long>(nanosecondsSince(start)));
    return 0;
}

// The files a first load opens, in the order first opened, seen by watching the sample's folders
// while a child loads.
std::vector<std::string> firstLoadFiles()
{
    const int watch = inotify_init1(IN_NONBLOCK);
    if (watch < 0)
    {
        std::perror("inotify_init1");
        std::exit(1);
    }
    std::map<int, std::filesystem::path> folders;
    folders[inotify_add_watch(watch, GS_DATA_DIR, IN_OPEN)] = GS_DATA_DIR;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(GS_DATA_DIR))
    {
        if (entry.is_directory())
        {
            folders[inotify_add_watch(watch, entry.path().c_str(), IN_OPEN)] = entry.path();
        }
    }
    std::vector<std::string> files;
    const auto drain = [&](bool keep)
    {
        alignas(inotify_event) char events[65536];
        for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;)
        {
            for (ssize_t at = 0; at < got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                if (!keep || (event->mask & IN_ISDIR) != 0 || event->len == 0)
                {
                    continue;
                }
                const std::string path = (folders[event->wd] / event->name).string();
                if (std::find(files.begin(), files.end(), path) == files.end())
                {
                    files.push_back(path);
                }
            }
        }
    };
    ChildRun child(FIRST_LOAD);
    child.line();
    drain(false); // the start-up's
    child.send("g");
    child.line();
    drain(true); // each open was reported as it happened, before the child printed its time
    close(watch);
    return files;
}

void loadMissionFirst(benchmark::State& state)
{
    for (auto _ : state)
    {
        ChildRun child(FIRST_LOAD);
        child.line();
        child.send("g");
        state.SetIterationTime(std::stod(child.line()) * 1e-9);
    }
}

void readFilesFirst(benchmark::State& state)
{
    static const std::vector<std::string> files = firstLoadFiles();
    std::string list;
    for (const std::string& file : files)
    {
        list += file + "\n";
    }
    for (auto _ : state)
    {
        ChildRun child(FIRST_READS);
        child.send(list);
        child.endInput();
        state.SetIterationTime(std::stod(child.line()) * 1e-9);
    }
    state.counters["files"] = double(files.size());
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

// The saved files' bytes, each written with one write call and flushed.
void timeRawWrites(benchmark::State& state)
{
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

// Reference: the saved files' bytes, each written with one write call and flushed.
void writeBytes(benchmark::State& state)
{
    editor();
    CTerrainEditorView* view = SampleEditor::readSample(SampleEditor::freshView(), false);
    std::string error;
    writeMissionFile(saveOf(view), error);
    view->release();
    timeRawWrites(state);
}

// A mission of `count` placed objects, each a header alone at a place of its own: none is a
// duplicate of another, which the save learns only by comparing it with every later object.
CTerrainEditorView* manyObjects(int64_t count)
{
    CTerrainEditorView* view = SampleEditor::freshView();
    for (int64_t i = 0; i < count; ++i)
    {
        CObjectHeader* object = new CObjectHeader("crate.stf");
        object->transform.m[3][0] = float(i % 1000) * 4.0f;
        object->transform.m[3][2] = float(i / 1000) * 4.0f;
        CMissionWorld::appendCounted(view->world()->drawList, object);
        object->release();
    }
    return view;
}

// The save of a mission of 5,000 to 50,000 objects.
void saveObjects(benchmark::State& state)
{
    editor();
    CTerrainEditorView* view = manyObjects(state.range(0));
    const MissionSave save = saveOf(view);
    for (auto _ : state)
    {
        std::string error;
        benchmark::DoNotOptimize(writeMissionFile(save, error));
    }
    view->release();
}

// Reference: the bytes of that save, written as writeBytes writes them.
void writeObjectBytes(benchmark::State& state)
{
    editor();
    CTerrainEditorView* view = manyObjects(state.range(0));
    std::string error;
    writeMissionFile(saveOf(view), error);
    view->release();
    timeRawWrites(state);
}

} // namespace

BENCHMARK(loadMission)->Unit(benchmark::kMicrosecond);
BENCHMARK(loadMissionCold)->Unit(benchmark::kMicrosecond)->Iterations(COLD_RUNS);
BENCHMARK(loadMissionTextCold)->Unit(benchmark::kMicrosecond)->Iterations(COLD_RUNS);
BENCHMARK(readBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(readBytesAfterLoad)->Unit(benchmark::kMicrosecond)->Iterations(COLD_RUNS);
BENCHMARK(readBytesCold)->Unit(benchmark::kMicrosecond)->Iterations(COLD_RUNS);
BENCHMARK(loadMissionFirst)->Unit(benchmark::kMicrosecond)->Iterations(FIRST_RUNS)->UseManualTime();
BENCHMARK(readFilesFirst)->Unit(benchmark::kMicrosecond)->Iterations(FIRST_RUNS)->UseManualTime();
BENCHMARK(saveMission)->Unit(benchmark::kMicrosecond);
BENCHMARK(writeBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(saveObjects)->Unit(benchmark::kMillisecond)->Arg(5000)->Arg(20000)->Arg(50000);
BENCHMARK(writeObjectBytes)->Unit(benchmark::kMillisecond)->Arg(5000)->Arg(20000)->Arg(50000);

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], FIRST_LOAD) == 0)
    {
        return firstLoadChild();
    }
    if (argc == 2 && std::strcmp(argv[1], FIRST_READS) == 0)
    {
        return firstReadsChild();
    }
    char name[] = "/tmp/gs-bench-mission-XXXXXX";
    gFolder = mkdtemp(name);
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("loadMission", "readBytes");
    reporter.printRatio("loadMission", "readBytesAfterLoad");
    reporter.printRatio("loadMissionCold", "readBytesCold");
    reporter.printRatio("loadMissionTextCold", "readBytesCold");
    reporter.printRatio("loadMissionFirst", "readFilesFirst");
    reporter.printRatio("saveMission", "writeBytes");
    reporter.printRatio("saveObjects/5000", "writeObjectBytes/5000");
    reporter.printRatio("saveObjects/20000", "writeObjectBytes/20000");
    reporter.printRatio("saveObjects/50000", "writeObjectBytes/50000");
    std::filesystem::remove_all(gFolder);
    benchmark::Shutdown();
    return 0;
}
