// Exports a scene of 100,000 triangles (ten meshes of 10,000, each a wavy grid) with BSP trees,
// and measures reading its scene file in the same run as the reference: the figure is the
// export's time over the read's.
#include "exporter/ExportGlobals.h"
#include "exporter/host/CMemoryHost.h"
#include "exporter/host/CSceneReader.h"
#include "exporter/host/HostOptions.h"
#include "exporter/vx9export.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{

constexpr int MESHES = 10;
constexpr int COLUMNS = 100;
constexpr int ROWS = 50; // 100 x 50 quads: 10,000 triangles a mesh

std::string sceneText()
{
    std::ostringstream out;
    out << "{\"startFrame\": 1, \"endFrame\": 1, \"materials\": [{\"name\": \"m\"}], \"models\": [";
    for (int m = 0; m < MESHES; ++m)
    {
        out << (m ? "," : "") << "{\"name\": \"grid" << m << "\", \"translation\": [" << m * 120
            << ", 0, 0], \"mesh\": {\"materials\": [\"m\"], \"vertices\": [";
        for (int y = 0; y <= ROWS; ++y)
        {
            for (int x = 0; x <= COLUMNS; ++x)
            {
                out << (x || y ? "," : "") << "[" << x << "," << y << ","
                    << ((x * 7 + y * 13 + m) % 11) * 0.1 << "]";
            }
        }
        out << "], \"polygons\": [";
        for (int y = 0; y < ROWS; ++y)
        {
            for (int x = 0; x < COLUMNS; ++x)
            {
                const int a = y * (COLUMNS + 1) + x;
                out << (x || y ? "," : "") << "{\"vertices\": [" << a << "," << a + 1 << ","
                    << a + COLUMNS + 2 << "," << a + COLUMNS + 1 << "]}";
            }
        }
        out << "]}}";
    }
    out << "]}";
    return out.str();
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void exportHundredThousandTriangles(benchmark::State& state)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vx9bench";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "grid.json").string();
    std::ofstream(path) << sceneText();
    double readTotal = 0.0;
    double exportTotal = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        HostScene scene;
        std::string error;
        if (!readSceneFile(path, scene, error))
        {
            state.SkipWithError(error.c_str());
            break;
        }
        const auto read = std::chrono::steady_clock::now();
        CMemoryHost host(std::move(scene));
        setDefaultOptions(host, "grid");
        host.setStringValue("VX9PATH", folder.string());
        host.setStateValue("VX9_EXPORT_BSP", state.range(0) != 0);
        gMaterials.clear();
        const int status = vx9exportData(static_cast<CSceneHost*>(&host));
        const auto done = std::chrono::steady_clock::now();
        if (status != 0)
        {
            state.SkipWithError("the export failed");
            break;
        }
        readTotal += seconds(read - start);
        exportTotal += seconds(done - read);
        state.SetIterationTime(seconds(done - read));
    }
    state.counters["read_s"] = benchmark::Counter(readTotal, benchmark::Counter::kAvgIterations);
    state.counters["export_s"] =
        benchmark::Counter(exportTotal, benchmark::Counter::kAvgIterations);
    state.counters["export_per_read"] = readTotal > 0.0 ? exportTotal / readTotal : 0.0;
    std::filesystem::remove_all(folder);
}

} // namespace

BENCHMARK(exportHundredThousandTriangles)
    ->ArgName("bsp")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_MAIN();
