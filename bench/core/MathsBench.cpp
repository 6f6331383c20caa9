// The per-frame maths beside plain references measured in the same run: fastInvSqrt against
// 1 / sqrt, and the batch vertex transform of a whole pool against a plain copy of its bytes.
#include "bench/support/CRatioReporter.h"
#include "core/CMatrix43.h"
#include "core/NumericHelpers.h"
#include "display/CVertexPool.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

constexpr int VALUES = 4096;

// The offset of 0.01 keeps the first value above zero, so 1 / sqrt stays finite. The values then
// rise evenly: index 100 gives 37.01 and the last, 4095, gives 1515.16.
std::vector<double> lengths()
{
    std::vector<double> values(VALUES);
    for (int i = 0; i < VALUES; ++i)
    {
        values[i] = 0.01 + i * 0.37;
    }
    return values;
}

// Fills a pool of full size with fixed positions, so each run transforms the same input; vertex
// 20, for example, lies at (20, 6, 7).
std::vector<Vertex> vertices()
{
    std::vector<Vertex> pool(VERTEX_POOL_SIZE);
    for (size_t i = 0; i < pool.size(); ++i)
    {
        // Clears the whole structure, since only four fields are set below and the copy benchmark
        // reads every byte.
        std::memset(&pool[i], 0, sizeof(Vertex));
        pool[i].x = static_cast<float>(i);
        pool[i].y = static_cast<float>(i % 7);
        pool[i].z = static_cast<float>(i % 13);
        pool[i].state = VERTEX_WORLD;
    }
    return pool;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const std::vector<double> values = lengths();
    const std::vector<Vertex> source = vertices();
    CMatrix43 matrix;
    matrix.setEuler(0.3f, 0.2f, 0.1f, {5.0f, 6.0f, 7.0f});

    // The lambdas capture the locals of main by reference and run only inside
    // RunSpecifiedBenchmarks, so the values, the vertices, the matrix and the output must stay
    // alive until that call returns.
    benchmark::RegisterBenchmark("InvSqrtReference",
                                 [&](benchmark::State& state)
                                 {
                                     for (auto _ : state)
                                     {
                                         double sum = 0.0;
                                         for (const double v : values)
                                         {
                                             // Summing makes each result count towards the value
                                             // handed to DoNotOptimize; otherwise the compiler
                                             // could drop the calculation.
                                             sum += 1.0 / std::sqrt(v);
                                         }
                                         benchmark::DoNotOptimize(sum);
                                     }
                                 });
    benchmark::RegisterBenchmark("FastInvSqrt",
                                 [&](benchmark::State& state)
                                 {
                                     for (auto _ : state)
                                     {
                                         double sum = 0.0;
                                         for (const double v : values)
                                         {
                                             // The loop matches the reference except for this
                                             // call, so loading and adding the values weigh
                                             // equally on both sides of the ratio.
                                             sum += fastInvSqrt(v);
                                         }
                                         benchmark::DoNotOptimize(sum);
                                     }
                                 });
    // Allocated once, outside the timed loops, and written by both pool benchmarks. Neither reads
    // it back, so their order doesn't matter.
    std::vector<Vertex> out(source.size());
    benchmark::RegisterBenchmark("PoolCopyReference",
                                 [&](benchmark::State& state)
                                 {
                                     for (auto _ : state)
                                     {
                                         // Moves as many vertices as the transform handles but
                                         // does no arithmetic, so the ratio shows what the
                                         // transform costs beyond moving the memory.
                                         std::memcpy(out.data(), source.data(),
                                                     source.size() * sizeof(Vertex));
                                         benchmark::DoNotOptimize(out.data());
                                     }
                                 });
    benchmark::RegisterBenchmark("TransformVertices",
                                 [&](benchmark::State& state)
                                 {
                                     for (auto _ : state)
                                     {
                                         // Reads from source and writes to out, so the input stays
                                         // the same and repeated iterations don't pile one
                                         // transform on another.
                                         matrix.transformVertices(out.data(), source.data(),
                                                                  static_cast<int>(source.size()));
                                         benchmark::DoNotOptimize(out.data());
                                     }
                                 });

    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each name must match a registered one exactly, as it is the key under which the reporter
    // holds the time.
    const struct
    {
        const char* ours;
        const char* reference;
    } ratios[] = {{"FastInvSqrt", "InvSqrtReference"}, {"TransformVertices", "PoolCopyReference"}};
    for (const auto& r : ratios)
    {
        // A reference that a filter left out reads as 0.0, and its ratio is skipped instead of
        // dividing by zero. Otherwise 2 ms against 4 ms prints 0.50, and values below 1 mean the
        // first one is faster.
        if (reporter.seconds[r.reference] > 0.0)
        {
            std::printf("%s / %s: %.2f\n", r.ours, r.reference,
                        reporter.seconds[r.ours] / reporter.seconds[r.reference]);
        }
    }
    benchmark::Shutdown();
    return 0;
}
