#pragma once

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstddef>
#include <cstdint>
#include <unistd.h>
#include <vector>

// Iterations of a benchmark whose untimed step before each costs far more than what it times (an
// eviction of the caches takes several milliseconds): a run to a minimum time would repeat that
// step thousands of times.
constexpr int COLD_RUNS = 500;

// Pushes whatever a benchmark touched out of the processor's caches: one write to every line of
// room twice the size of the last-level cache (64 MB at least, for a system that does not say).
// A pair measured after it starts from the same state: the bytes in memory, none in a cache.
inline void evictCaches()
{
    static std::vector<uint8_t> room = []
    {
        const long lastLevel = sysconf(_SC_LEVEL3_CACHE_SIZE);
        return std::vector<uint8_t>(
            std::max<size_t>(size_t(64) << 20, 2 * size_t(std::max(lastLevel, 0L))));
    }();
    for (size_t i = 0; i < room.size(); i += 64)
    {
        room[i] += 1;
    }
    benchmark::ClobberMemory();
}
