// Loads 1000 records of 1 KB from a resource archive and from loose files, through the record
// cache (every load a miss), and compares each with one plain read of the same bytes.
#include "bench/support/CRatioReporter.h"
#include "core/CRecord.h"
#include "core/ResourceFiles.h"
#include "platform/FileBytes.h"
#include "tests/support/VmzWriter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr int RECORD_COUNT = 1000;
constexpr size_t RECORD_BYTES = 1024;

// Set by makeFolders, which must therefore run before the benchmarks; main removes the folder at
// the end.
std::filesystem::path gFolder;

// Pads the number to four digits: 7 becomes R0007.TXT, nine characters and the terminator, well
// within the buffer.
std::string recordName(int i)
{
    char name[16];
    std::snprintf(name, sizeof(name), "R%04d.TXT", i);
    return name;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

void makeFolders()
{
    // A writable array, because mkdtemp replaces the X characters in place and returns the same
    // pointer.
    char name[] = "/tmp/gs-bench-records-XXXXXX";
    gFolder = mkdtemp(name);
    std::filesystem::create_directories(gFolder / "loose");
    std::filesystem::create_directories(gFolder / "archive");
    std::vector<VmzEntry> entries;
    std::string all;
    for (int i = 0; i < RECORD_COUNT; ++i)
    {
        // Each record repeats one letter, chosen by its number: record 27 holds 1024 times 'b'.
        // The same bytes go to the loose file, the archive and the plain file.
        const std::string bytes(RECORD_BYTES, static_cast<char>('a' + i % 26));
        writeFile(gFolder / "loose" / recordName(i), bytes);
        entries.push_back({recordName(i), bytes});
        all += bytes;
    }
    writeFile(gFolder / "archive" / "RECORDS.VMZ", buildVmz(entries));
    writeFile(gFolder / "plain.bin", all);
    // As data installed earlier: the folders' times a minute back.
    for (const char* folder : {"loose", "archive"})
    {
        // The first entry is the access time, the second the modification time. This has to come
        // after the files are written, since creating a file in a folder renews the folder's
        // modification time.
        timespec times[2];
        clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= 60;
        times[1] = times[0];
        utimensat(AT_FDCWD, (gFolder / folder).c_str(), times, 0);
    }
}

void loadAll(benchmark::State& state, const char* folder)
{
    // The file system is started with a relative name, so the working folder decides which set of
    // records is loaded. It changes for the whole process.
    std::filesystem::current_path(gFolder / folder);
    std::vector<std::string> names;
    for (int i = 0; i < RECORD_COUNT; ++i)
    {
        names.push_back(recordName(i));
    }
    for (auto _ : state)
    {
        // Starting and shutting down the file system for each pass keeps records from one pass out
        // of the next. Both happen with the clock stopped, so only loading and releasing count.
        state.PauseTiming();
        initFileSystem("cache.ini");
        state.ResumeTiming();
        for (const std::string& name : names)
        {
            benchmark::DoNotOptimize(loadRecord(name.c_str()));
            releaseRecord(name.c_str());
        }
        state.PauseTiming();
        shutdownFileSystem();
        state.ResumeTiming();
    }
    state.counters["records/s"] =
        benchmark::Counter(RECORD_COUNT, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ArchiveRecords(benchmark::State& state) { loadAll(state, "archive"); }

void BM_LooseRecords(benchmark::State& state) { loadAll(state, "loose"); }

void BM_PlainRead(benchmark::State& state)
{
    FileBytes buffer(RECORD_COUNT * RECORD_BYTES); // as the records are read to
    // A full path, because the load benchmarks may have changed the working folder before this one
    // runs.
    const std::string path = (gFolder / "plain.bin").string();
    for (auto _ : state)
    {
        // Opening and closing are part of the measured time, once for all 1,024,000 bytes.
        FILE* const file = std::fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), file));
        std::fclose(file);
    }
}

BENCHMARK(BM_ArchiveRecords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LooseRecords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    makeFolders();
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Steps out of the temporary folder, which may still be the working folder, before deleting
    // it.
    std::filesystem::current_path("/");
    std::filesystem::remove_all(gFolder);
    const double plain = reporter.seconds["BM_PlainRead"];
    for (const char* name : {"BM_ArchiveRecords", "BM_LooseRecords"})
    {
        // A benchmark that a filter left out has no entry and is passed over, and without a plain
        // time there is nothing to divide by. With 2 ms for the records and 0.2 ms for the plain
        // read, the line shows 500000 records/s and 10.0 times.
        const auto found = reporter.seconds.find(name);
        if (found != reporter.seconds.end() && plain > 0)
        {
            std::printf("%s: %.0f records/s; %.1f times one plain read of the same %zu bytes\n",
                        name, RECORD_COUNT / found->second, found->second / plain,
                        RECORD_COUNT * RECORD_BYTES);
        }
    }
    benchmark::Shutdown();
    return 0;
}
