#pragma once

#include "platform/FileBytes.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>

// The loads' reference: the file's bytes (as many as fit) read into `bytes` with one read call.
inline void readWholeOnce(const char* path, FileBytes& bytes)
{
    FILE* in = std::fopen(path, "rb");
    const size_t size = std::min(std::filesystem::file_size(path), bytes.size());
    benchmark::DoNotOptimize(std::fread(bytes.data(), 1, size, in));
    std::fclose(in);
}

// The same read once per iteration, each after `before` (untimed), which sets the state of the
// caches the read starts in.
template <typename Before>
void timeReadsAfter(benchmark::State& state, const char* path, const Before& before)
{
    FileBytes bytes(std::filesystem::file_size(path));
    for (auto _ : state)
    {
        state.PauseTiming();
        before();
        state.ResumeTiming();
        readWholeOnce(path, bytes);
    }
}
