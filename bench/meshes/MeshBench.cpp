// Mesh-file parsing and quick-mesh lighting, each beside a plain pass over the same data.
#include "bench/support/CRatioReporter.h"
#include "core/CHierarchyNode.h"
#include "core/CRecordCursor.h"
#include "display/Vertex.h"
#include "meshes/CLightManager.h"
#include "meshes/CQuickMesh.h"
#include "meshes/MeshFileLoader.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "tests/meshes/MeshFileBuilder.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace
{

// At 60 the single object has 3,600 positions, 6,962 faces and 20,886 texture coordinates, the
// last within the 32,767 a signed 16-bit count can hold.
constexpr int GRID = 60; // positions per side
constexpr int MATERIALS = 8;

// ROOT and objects grid objects of grid x grid positions each (an object counts its texture
// coordinates, three a face, in signed 16 bits: up to 74 x 74); the materials take bands of rows.
// In both forms.
CMeshFileBuilder gridMesh(int grid = GRID, int objects = 1)
{
    CMeshFileBuilder b;
    // ROOT is a frame of its own, hence objects + 1.
    b.longs({9}).longs({MATERIALS}).longs({objects + 1}).longs({0});
    for (int m = 0; m < MATERIALS; ++m)
    {
        b.floats({0.2f, 0.2f, 0.2f}).floats({1, 1, 1}).floats({0, 0, 0}).floats({1}).floats({0});
        b.string("", 16).longs({0}).longs({0});
    }
    // n is written twice because a triple per position and then a normal per position follow. The
    // counts must agree with the loops below, which write straight after the header; ROOT has zero
    // counts and so no data.
    const auto header = [&b](const char* name, int sibling, int child, int n, int uvs, int faces)
    {
        b.string(name, 32).words({-1}).words({sibling}).words({child});
        b.floats({1, 0, 0, 0}).floats({0, 1, 0, 0}).floats({0, 0, 1, 0}).floats({0, 0, 0, 1});
        b.words({n}).words({n}).words({uvs}).words({0}).words({faces}).words({0}).words({0});
    };
    header("ROOT", -1, 1, 0, 0, 0);
    const int faces = 2 * (grid - 1) * (grid - 1);
    for (int object = 1; object <= objects; ++object)
    {
        const std::string name = "frm-GRID" + std::to_string(object);
        // The objects form a chain of siblings under ROOT, whose child is 1: with three objects
        // the links run 1, 2, 3 and then -1 for none.
        header(name.c_str(), object < objects ? object + 1 : -1, -1, grid * grid, 3 * faces, faces);
        for (int i = 0; i < grid * grid; ++i)
        {
            // Each object is shifted along z by whole grids, so with 60 rows the first covers 60
            // to 119 and the next starts at 120.
            b.floats({static_cast<float>(i % grid), 0.1f * static_cast<float>(i % 7),
                      static_cast<float>(i / grid + object * grid)});
        }
        for (int i = 0; i < grid * grid; ++i)
        {
            b.floats({0, 1, 0});
        }
        // Texture coordinates go by face corner, not by position, so neighbouring faces share
        // none.
        for (int i = 0; i < 3 * faces; ++i)
        {
            b.floats({static_cast<float>(i % 5) * 0.25f, static_cast<float>(i % 3) * 0.5f});
        }
        for (int row = 0; row + 1 < grid; ++row)
        {
            // The last row is grid - 2, so the result stays below MATERIALS. With grid 60, rows 0
            // to 7 give 0, row 8 gives 64 / 59 = 1 and row 58 gives 464 / 59 = 7.
            const int material = row * MATERIALS / (grid - 1);
            for (int col = 0; col + 1 < grid; ++col)
            {
                // Both triangles share the diagonal from a + 1 to a + grid and wind the same way.
                // In a 60 grid the first cell gives 0, 60, 1 and 1, 60, 61.
                const int a = row * grid + col;
                b.words({material}).words({a, a + grid, a + 1});
                b.words({material}).words({a + 1, a + grid, a + grid + 1});
            }
        }
    }
    return b;
}

std::string gridFile(int grid = GRID, int objects = 1) { return gridMesh(grid, objects).binary; }

// Parses the file (in the text form when text) once an iteration.
void parseLoop(benchmark::State& state, std::string bytes, bool text = false)
{
    // Taken before the padding, so neither the cursor's length nor the throughput figure counts
    // the 16 zero bytes added behind the data.
    const size_t size = bytes.size();
    bytes.resize(size + 16, '\0');
    CHeadlessPlatform platform;
    CPlatformScope scope(platform);
    for (auto _ : state)
    {
        // A new cursor each time starts again at the first byte; building it is part of the
        // measured time.
        CRecordCursor cursor(reinterpret_cast<const uint8_t*>(bytes.data()), size);
        benchmark::DoNotOptimize(parseMeshFrames(cursor, text, "grid.six", "grid.sbx"));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_ParseMeshFile(benchmark::State& state) { parseLoop(state, gridFile()); }

// The same file in the text form: lines split, type words and numbers read.
void BM_ParseMeshText(benchmark::State& state) { parseLoop(state, gridMesh().text, true); }

// The same grid at sizes from 200 to 100,000 faces: the time per face should stay flat.
void BM_ParseMeshFaces(benchmark::State& state)
{
    const int grid = static_cast<int>(state.range(0));
    const int objects = static_cast<int>(state.range(1));
    // The file is built before the timed loop starts, so its cost does not show.
    parseLoop(state, gridFile(grid, objects));
    const double faces = 2.0 * (grid - 1) * (grid - 1) * objects;
    state.counters["faces"] = faces;
    // Rate and invert together give time divided by value, and the 1e-6 turns seconds into
    // microseconds. For example, 100 iterations of 10,658 faces in 0.5 s give 0.5 / 1.0658, about
    // 0.47 us a face.
    state.counters["us/face"] =
        benchmark::Counter(faces * static_cast<double>(state.iterations()) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The yardstick for BM_ParseMeshFile: the same bytes merely copied. ClobberMemory makes the
// compiler treat the copy as read, so it cannot drop the memcpy.
void BM_CopyMeshBytes(benchmark::State& state)
{
    const std::string bytes = gridFile();
    std::vector<char> copy(bytes.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

// A quick mesh of 30 x 30 vertices around a point light.
std::unique_ptr<CQuickMesh> litGrid()
{
    auto quick = std::make_unique<CQuickMesh>();
    for (int i = 0; i < 900; ++i)
    {
        // Vertex i uses position i, and x and z both run from 0 to 29.
        quick->positions.push_back({static_cast<float>(i % 30), 0, static_cast<float>(i / 30)});
        quick->vertices.push_back({static_cast<uint32_t>(i), 0, 0, 0});
    }
    quick->normals = {{0, 1, 0}};
    // Has to follow the loop that fills the positions, since the sphere encloses them.
    quick->computeBoundingSphere();
    quick->dynamicLightWeight = 1.0f;
    return quick;
}

// Hands out its lights for tag 3 alone, the number the benchmark's light is made with; other tags
// get null.
class CBenchCluster : public CLitCluster
{
  public:
    const CList<CLight>* lightList(int32_t tag) const override
    {
        return tag == 3 ? &lights : nullptr;
    }
    CList<CLight> lights;
};

void BM_LightQuickMesh(benchmark::State& state)
{
    CRef<CLightManager> manager = CRef<CLightManager>::adopt(new CLightManager);
    CRef<CHierarchyNode> owner = CRef<CHierarchyNode>::adopt(new CHierarchyNode("lamp"));
    // Two units above the middle of the grid, so the vertices lie around the light on all sides.
    owner->transform.setRow(3, {15, 2, 15});
    CRef<CPointLight> light = CRef<CPointLight>::adopt(new CPointLight("p", 3, owner.get(), 20, 0));
    CBenchCluster cluster;
    cluster.lights.append(light.get());
    manager->addCluster(&cluster);
    std::unique_ptr<CQuickMesh> quick = litGrid();
    // One output vertex for each mesh vertex, allocated outside the loop and overwritten by each
    // pass.
    std::vector<Vertex> drawn(quick->vertices.size());
    for (auto _ : state)
    {
        manager->lightQuickMesh(*quick, drawn.data(), nullptr);
        benchmark::DoNotOptimize(drawn.data());
    }
}

// The yardstick for BM_LightQuickMesh: the same indexed walk over positions and one colour written
// per vertex, without any lighting. At x = 29 the colour is 0xFF001D00.
void BM_PackColours(benchmark::State& state)
{
    std::unique_ptr<CQuickMesh> quick = litGrid();
    std::vector<Vertex> drawn(quick->vertices.size());
    for (auto _ : state)
    {
        for (size_t k = 0; k < drawn.size(); ++k)
        {
            const CVector3& p = quick->positions[quick->vertices[k].positionIndex];
            drawn[k].colour = 0xFF000000u | static_cast<uint32_t>(p.x) << 8;
        }
        benchmark::DoNotOptimize(drawn.data());
    }
}

BENCHMARK(BM_ParseMeshFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseMeshText)->Unit(benchmark::kMicrosecond);
// 200, 10,658 and 100,820 faces.
BENCHMARK(BM_ParseMeshFaces)
    ->Args({11, 1})
    ->Args({74, 1})
    ->Args({72, 10})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyMeshBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LightQuickMesh)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PackColours)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // These must be the exact names the benchmarks are registered under, as they are the keys into
    // the reporter's times.
    const std::pair<const char*, const char*> pairs[] = {
        {"BM_ParseMeshFile", "BM_CopyMeshBytes"},
        {"BM_LightQuickMesh", "BM_PackColours"},
    };
    for (const auto& [ours, reference] : pairs)
    {
        const double a = reporter.seconds[ours];
        const double b = reporter.seconds[reference];
        // Prints a pair only when both sides have a time, which also keeps zero out of the
        // division. Times of 500 us and 20 us print as 25.0 times.
        if (a > 0 && b > 0)
        {
            std::printf("%s: %.1f us, %.1f times %s\n", ours, a * 1e6, a / b, reference);
        }
    }
    benchmark::Shutdown();
    return 0;
}
