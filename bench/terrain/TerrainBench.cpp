// Ground-height queries at random points of a hilly terrain, beside the same triangle
// interpolation over a plain array of its heights; the terrain file's load, through the record
// cache and from a folder, beside one plain read of its bytes (in the caches as a loop of reads
// leaves them, as a load leaves them, and empty), and from its bytes in memory by thread count; its
// save, unchanged and after an edit, beside one synced write; the first save after a load into a
// terrain that saved another, beside that of a terrain that only loaded; and a new flat terrain,
// beside its grid alone.
#include "bench/support/CRatioReporter.h"
#include "bench/support/CacheEviction.h"
#include "bench/support/PlainRead.h"
#include "core/CRecord.h"
#include "core/ResourceFiles.h"
#include "platform/FileBytes.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int POINTS_PER_SIDE = 257; // the grid points of 128 clusters 16 units apart
constexpr int QUERY_COUNT = 4096;

float hill(int x, int z)
{
    return 10.0f + 20.0f * std::sin(float(x) * 0.004f) * std::cos(float(z) * 0.003f) + 20.0f;
}

// The hills, or with `flat`, level ground at that height.
void makeHills(CTerrain& terrain, float flat = 0.0f)
{
    terrain.createFlat();
    for (int z = 0; z < 4096; z += 16)
    {
        for (int x = 0; x < 4096; x += 16)
        {
            terrain.setHeightAt(float(x), float(z), flat > 0.0f ? flat : hill(x, z));
        }
    }
    terrain.buildNormalPalette();
}

CTerrain& hillyTerrain()
{
    static CTerrain terrain;
    static const bool made = [&]
    {
        terrain.setName("BENCH.MRM");
        makeHills(terrain);
        return true;
    }();
    (void)made;
    return terrain;
}

std::vector<std::pair<float, float>> queryPoints()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(0.0f, 4095.0f);
    std::vector<std::pair<float, float>> points(QUERY_COUNT);
    for (auto& p : points)
    {
        p = {place(random), place(random)};
    }
    return points;
}

void groundAt(benchmark::State& state)
{
    const CTerrain& terrain = hillyTerrain();
    const auto points = queryPoints();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const auto& [x, z] : points)
        {
            CVector3 normal;
            sum += terrain.groundAt(x, 1.0e16f, z, &normal, nullptr, true);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * QUERY_COUNT);
}

// Reference: the same two triangles per cell over one array of heights.
void plainArray(benchmark::State& state)
{
    std::vector<uint16_t> heights(size_t(POINTS_PER_SIDE) * POINTS_PER_SIDE);
    for (int r = 0; r < POINTS_PER_SIDE; ++r)
    {
        for (int c = 0; c < POINTS_PER_SIDE; ++c)
        {
            heights[size_t(r * POINTS_PER_SIDE + c)] = uint16_t(hill(16 * c, 16 * r) * 100.0f);
        }
    }
    const auto points = queryPoints();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const auto& [x, z] : points)
        {
            const int c = int(x / 16.0f);
            const int r = int(z / 16.0f);
            const float fx = x / 16.0f - float(c);
            const float fz = z / 16.0f - float(r);
            const uint16_t* p = &heights[size_t(r * POINTS_PER_SIDE + c)];
            const float a = p[0], b = p[1], d = p[POINTS_PER_SIDE], e = p[POINTS_PER_SIDE + 1];
            sum += 0.01f * (fx + fz >= 1.0f ? d + e - b + (b - d) * fx + (b - e) * fz - (b - d)
                                            : a + (b - a) * fx + (d - a) * fz);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * QUERY_COUNT);
}

std::filesystem::path gFolder;

void writeSample()
{
    char name[] = "/tmp/gs-bench-terrain-XXXXXX";
    gFolder = mkdtemp(name);
    std::filesystem::current_path(gFolder);
    hillyTerrain().saveFile();
    CTerrain level;
    level.setName("LEVEL.MRM");
    makeHills(level, 20.0f);
    level.saveFile();
}

// The terrain file read into the terrain, which then saves under another name.
void loadSample(CTerrain& terrain, const char* name)
{
    terrain.setName(name);
    benchmark::DoNotOptimize(terrain.loadFileFrom(gFolder.string() + "/"));
    terrain.setName("OUT.MRM");
}

// The first save after a load of the hills or of level ground, whichever the terrain did not
// save last.
void saveLoadedFile(benchmark::State& state)
{
    CTerrain terrain;
    loadSample(terrain, "LEVEL.MRM");
    terrain.saveFile();
    bool level = false;
    for (auto _ : state)
    {
        state.PauseTiming();
        loadSample(terrain, level ? "LEVEL.MRM" : "BENCH.MRM");
        level = !level;
        state.ResumeTiming();
        benchmark::DoNotOptimize(terrain.saveFile());
    }
}

// Reference: the same files' first saves in terrains that only loaded them.
void saveFirstLoadedFile(benchmark::State& state)
{
    bool level = false;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto terrain = std::make_unique<CTerrain>();
        loadSample(*terrain, level ? "LEVEL.MRM" : "BENCH.MRM");
        level = !level;
        state.ResumeTiming();
        benchmark::DoNotOptimize(terrain->saveFile());
        state.PauseTiming();
        terrain.reset();
        state.ResumeTiming();
    }
}

// The load through the record cache, in a new file system each time (one that keeps no bytes of
// the file); it has answered one lookup already, as an editor's has by the time it loads a
// terrain: the first lookup sets up the system's folder listing and its watch for changes.
void loadFile(benchmark::State& state)
{
    CTerrain terrain;
    terrain.setName("BENCH.MRM");
    for (auto _ : state)
    {
        state.PauseTiming();
        initFileSystem("cache.ini");
        benchmark::DoNotOptimize(bool(CRecord("NONE.MRM")));
        state.ResumeTiming();
        benchmark::DoNotOptimize(terrain.loadFile());
        state.PauseTiming();
        shutdownFileSystem();
        state.ResumeTiming();
    }
}

// Loads from a folder named with the file, as a mission's terrain is loaded, each after an
// eviction of the caches when `cold`.
void timeFolderLoads(benchmark::State& state, bool cold)
{
    CTerrain terrain;
    terrain.setName("BENCH.MRM");
    const std::string folder = gFolder.string() + "/";
    for (auto _ : state)
    {
        state.PauseTiming();
        if (cold)
        {
            evictCaches();
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(terrain.loadFileFrom(folder));
    }
}

void loadFolderFile(benchmark::State& state) { timeFolderLoads(state, false); }

// The same load with nothing in the caches, as after other work.
void loadFolderFileCold(benchmark::State& state) { timeFolderLoads(state, true); }

// The file's bytes, already in memory, read into the terrain on the given number of threads.
void readTerrainFile(benchmark::State& state)
{
    const std::string path = gFolder.string() + "/BENCH.MRM";
    const size_t size = std::filesystem::file_size(path);
    std::vector<uint8_t> bytes(size);
    FILE* in = std::fopen(path.c_str(), "rb");
    benchmark::DoNotOptimize(std::fread(bytes.data(), 1, size, in));
    std::fclose(in);
    CTerrain terrain;
    terrain.setName("BENCH.MRM");
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(
            terrain.readTerrainFile("BENCH.MRM", bytes.data(), size, int(state.range(0))));
    }
}

// The normal palette the terrain builds on creation and on every save.
void normalPalette(benchmark::State& state)
{
    CTerrain& terrain = hillyTerrain();
    for (auto _ : state)
    {
        terrain.buildNormalPalette();
    }
}

// A new flat terrain, as the editor makes at start and for a new map.
void resetTerrain(benchmark::State& state)
{
    CTerrain terrain;
    for (auto _ : state)
    {
        terrain.reset();
        benchmark::DoNotOptimize(terrain.paletteCount);
    }
}

// Reference: the same flat grid of clusters without its palette.
void flatGrid(benchmark::State& state)
{
    CTerrain terrain;
    for (auto _ : state)
    {
        terrain.createFlat();
        benchmark::DoNotOptimize(terrain.getCluster(0));
    }
}

// Reference: the file's bytes read once into memory with one read call, again and again: the
// file's bytes and the room stay in the caches from read to read.
void readBytes(benchmark::State& state)
{
    // Room kept from read to read, as the loads keep theirs, where the kernel's copy runs at full
    // speed.
    FileBytes bytes(std::filesystem::file_size("BENCH.MRM"));
    for (auto _ : state)
    {
        readWholeOnce("BENCH.MRM", bytes);
    }
}

// Reference: the same read where each load from a folder starts, after the load before it,
// whose clusters have pushed most of the file's bytes out of the caches.
void readBytesAfterLoad(benchmark::State& state)
{
    CTerrain terrain;
    terrain.setName("BENCH.MRM");
    const std::string folder = gFolder.string() + "/";
    timeReadsAfter(state, "BENCH.MRM",
                   [&] { benchmark::DoNotOptimize(terrain.loadFileFrom(folder)); });
}

// Reference: the same read with nothing in the caches.
void readBytesCold(benchmark::State& state) { timeReadsAfter(state, "BENCH.MRM", evictCaches); }

void saveFile(benchmark::State& state)
{
    CTerrain& terrain = hillyTerrain();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(terrain.saveFile());
    }
}

// A save after an edit of one height, which has the seams and the palette made again.
void saveEditedFile(benchmark::State& state)
{
    CTerrain& terrain = hillyTerrain();
    const float height = terrain.heightAt(2048, 2048);
    float raise = 1.0f;
    for (auto _ : state)
    {
        terrain.setHeightAt(2048, 2048, height + raise);
        raise = -raise;
        benchmark::DoNotOptimize(terrain.saveFile());
    }
    terrain.setHeightAt(2048, 2048, height);
}

// Reference: the file's bytes written with one write call, flushed to the disk as the save is.
void writeBytes(benchmark::State& state)
{
    const size_t size = std::filesystem::file_size("BENCH.MRM");
    std::vector<char> bytes(size, 'x');
    for (auto _ : state)
    {
        FILE* out = std::fopen("RAW.MRM", "wb");
        benchmark::DoNotOptimize(std::fwrite(bytes.data(), 1, size, out));
        std::fflush(out);
        fsync(fileno(out));
        std::fclose(out);
    }
}

} // namespace

BENCHMARK(groundAt);
BENCHMARK(plainArray);
BENCHMARK(loadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(loadFolderFile)->Unit(benchmark::kMillisecond);
BENCHMARK(loadFolderFileCold)->Unit(benchmark::kMillisecond)->Iterations(COLD_RUNS);
BENCHMARK(readTerrainFile)->Arg(1)->Arg(4)->Arg(8)->Arg(15)->Unit(benchmark::kMillisecond);
BENCHMARK(normalPalette)->Unit(benchmark::kMillisecond);
BENCHMARK(resetTerrain)->Unit(benchmark::kMillisecond);
BENCHMARK(flatGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(readBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(readBytesAfterLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(readBytesCold)->Unit(benchmark::kMillisecond)->Iterations(COLD_RUNS);
BENCHMARK(saveFile)->Unit(benchmark::kMillisecond);
BENCHMARK(saveEditedFile)->Unit(benchmark::kMillisecond);
BENCHMARK(saveLoadedFile)->Unit(benchmark::kMillisecond);
BENCHMARK(saveFirstLoadedFile)->Unit(benchmark::kMillisecond);
BENCHMARK(writeBytes)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    writeSample();
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("groundAt", "plainArray");
    reporter.printRatio("loadFile", "readBytes");
    reporter.printRatio("loadFolderFile", "readBytes");
    reporter.printRatio("loadFile", "readBytesAfterLoad");
    reporter.printRatio("loadFolderFile", "readBytesAfterLoad");
    reporter.printRatio("loadFolderFileCold", "readBytesCold");
    reporter.printRatio("saveFile", "writeBytes");
    reporter.printRatio("saveEditedFile", "writeBytes");
    reporter.printRatio("saveLoadedFile", "saveFirstLoadedFile");
    reporter.printRatio("resetTerrain", "flatGrid");
    std::filesystem::current_path("/");
    std::filesystem::remove_all(gFolder);
    benchmark::Shutdown();
    return 0;
}
