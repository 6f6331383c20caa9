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
