// Exports scenes of 100,000 and 200,000 triangles (ten or twenty meshes of 10,000, each a wavy
// grid) with and without BSP trees, and measures reading its scene file in the same run as the
// reference: the figure is the export's time over the read's.
#include "exporter/ExportGlobals.h"
#include "exporter/host/CMemoryHost.h"
#include "exporter/host/CSceneReader.h"
#include "exporter/host/HostOptions.h"
#include "exporter/vx9export.h"

#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{

// Writes scenes as JSON text, reads each into a HostScene, moves that into a CMemoryHost and runs
// vx9exportData on the host. The benchmarks share this order: default options, then their own
// values, then an empty gMaterials, then the export. The grid benchmark reads its scene from a
// file and times the read and the export apart; the sphere and the many models are parsed from
// memory, with the read inside the measured time. Each works in a temporary folder of its own and
// removes it after the loop, also when an error ended the loop early.
constexpr int COLUMNS = 100;
constexpr int ROWS = 50; // 100 x 50 quads: 10,000 triangles a mesh

// Meshes stand 120 apart and are 100 wide, so they don't touch. The third coordinate runs from 0
// to 1.0 in steps of 0.1: x = 3, y = 2 in mesh 0 gives 47 % 11 = 3, so 0.3. Adding m shifts the
// pattern from mesh to mesh.
std::string sceneText(int meshes)
{
    std::ostringstream out;
    out << "{\"startFrame\": 1, \"endFrame\": 1, \"materials\": [{\"name\": \"m\"}], \"models\": [";
    for (int m = 0; m < meshes; ++m)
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
                // A row has COLUMNS + 1 = 101 vertices. The quad at x = 2, y = 1 starts at a = 103
                // and goes round its edge as 103, 104, 205, 204; crossing the last two would twist
                // it.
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

// Takes the BSP switch as its first argument and the mesh count as its second. Only the span from
// the end of the read to the end of the export is reported as the iteration's time, and this
// includes making the host and setting its options.
void exportGridMeshes(benchmark::State& state)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vx9bench";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "grid.json").string();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // first read.
    std::ofstream(path) << sceneText(static_cast<int>(state.range(1)));
    double readTotal = 0.0;
    double exportTotal = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // Read again in every iteration, because the host takes the scene's contents by move.
        HostScene scene;
        std::string error;
        if (!readSceneFile(path, scene, error))
        {
            state.SkipWithError(error.c_str());
            break;
        }
        const auto read = std::chrono::steady_clock::now();
        CMemoryHost host(std::move(scene));
        // The defaults come first, so that they can't overwrite the values set below.
        setDefaultOptions(host, "grid");
        host.setStringValue("VX9PATH", folder.string());
        host.setStateValue("VX9_EXPORT_BSP", state.range(0) != 0);
        // The material list is global and outlives the host; cleared here, each export starts
        // without the materials of the one before.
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
    // Both totals stay 0 when the first iteration fails, hence the guard on the division.
    state.counters["export_per_read"] = readTotal > 0.0 ? exportTotal / readTotal : 0.0;
    std::filesystem::remove_all(folder);
}

// One closed sphere of 100 x 50 segments (9,800 triangles) with its BSP tree: every splitter has
// all other triangles on one side, so the tree is a chain as deep as the mesh.
void exportSphere(benchmark::State& state)
{
    constexpr int AROUND = 100;
    constexpr int DOWN = 50;
    std::ostringstream text;
    text << "{\"models\": [{\"name\": \"ball\", \"mesh\": {\"vertices\": [";
    for (int v = 0; v <= DOWN; ++v)
    {
        // Stops short of AROUND, since the ring closes by index and not by a repeated vertex. The
        // pole rows still have 100 vertices each, all at practically one point.
        for (int u = 0; u < AROUND; ++u)
        {
            const double theta = 3.14159265358979 * v / DOWN;
            const double phi = 2 * 3.14159265358979 * u / AROUND;
            text << (u || v ? "," : "") << "[" << 10 * std::sin(theta) * std::cos(phi) << ","
                 << 10 * std::cos(theta) << "," << 10 * std::sin(theta) * std::sin(phi) << "]";
        }
    }
    text << "], \"polygons\": [";
    // The very first triangle is skipped at the pole, so the comma can't be decided from u and v
    // as it is for the vertices.
    bool first = true;
    for (int v = 0; v < DOWN; ++v)
    {
        for (int u = 0; u < AROUND; ++u)
        {
            const int a = v * AROUND + u;
            // Wraps at the end of the ring: for v = 1, u = 99, a is 199 and b is 100.
            const int b = v * AROUND + (u + 1) % AROUND;
            for (const auto& t :
                 {std::array<int, 3>{a, b, b + AROUND}, {a, b + AROUND, a + AROUND}})
            {
                // The triangle with b second has its edge a-b on the ring above, which is a single
                // point at v = 0; the other has an edge on the ring below, a point at v = 49.
                // Leaving out these 2 x 100 flat triangles turns 10,000 into 9,800.
                if ((t[1] == b && v == 0) || (t[1] != b && v == DOWN - 1))
                {
                    continue; // the poles' rows have one triangle per segment
                }
                text << (first ? "" : ",") << "{\"vertices\": [" << t[0] << "," << t[1] << ","
                     << t[2] << "]}";
                first = false;
            }
        }
    }
    text << "]}}]}";
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vx9sphere";
    std::filesystem::create_directories(folder);
    for (auto _ : state)
    {
        HostScene scene;
        std::string error;
        if (!readScene("ball.json", text.str(), "", scene, error))
        {
            state.SkipWithError(error.c_str());
            break;
        }
        CMemoryHost host(std::move(scene));
        setDefaultOptions(host, "ball");
        host.setStringValue("VX9PATH", folder.string());
        host.setStateValue("VX9_EXPORT_BSP", true);
        gMaterials.clear();
        if (vx9exportData(static_cast<CSceneHost*>(&host)) != 0)
        {
            state.SkipWithError("the export failed");
            break;
        }
    }
    std::filesystem::remove_all(folder);
}

// A scene of n models without meshes, as vx9host reads it from its file: 16,384 export, 32,768
// and 100,000 are refused for the mesh file's object limit. The time is the read and the export
// (or its refusal) together; it grows linearly with the models.
void exportManyModels(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::ostringstream text;
    text << "{\"models\": [";
    for (int i = 0; i < count; ++i)
    {
        text << (i ? "," : "") << "{\"name\": \"m" << i << "\", \"type\": 0}";
    }
    text << "]}";
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vx9models";
    std::filesystem::create_directories(folder);
    for (auto _ : state)
    {
        HostScene scene;
        std::string error;
        if (!readScene("m.json", text.str(), "", scene, error))
        {
            state.SkipWithError(error.c_str());
            break;
        }
        CMemoryHost host(std::move(scene));
        setDefaultOptions(host, "m");
        host.setStringValue("VX9PATH", folder.string());
        gMaterials.clear();
        const int status = vx9exportData(static_cast<CSceneHost*>(&host));
        // Fails both ways: when a count below 32,767 is refused and when one from there up is
        // exported. So 16,384 must return 0 and 32,768 must not.
        if ((status == 0) != (count < 32767))
        {
            state.SkipWithError("the export did not answer as its object limit says");
            break;
        }
    }
    std::filesystem::remove_all(folder);
}

} // namespace

// One iteration, timed by the library over the whole loop body, so the figure holds the parse as
// well as the export.
BENCHMARK(exportSphere)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(exportManyModels)
    ->ArgName("models")
    ->Arg(16384)
    ->Arg(32768)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// The pairs follow the order in which exportGridMeshes reads its ranges: {1, 20} is twenty meshes
// with BSP trees. UseManualTime is needed for the time set in the loop to count.
BENCHMARK(exportGridMeshes)
    ->ArgNames({"bsp", "meshes"})
    ->Args({0, 10})
    ->Args({1, 10})
    ->Args({0, 20})
    ->Args({1, 20})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_MAIN();
