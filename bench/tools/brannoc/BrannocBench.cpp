// Compiles the largest script the compiler's capacities allow, against a full link file, and
// prints the time beside one plain read of the same script bytes.
#include "tools/brannoc/CodeGenerator.h"
#include "tools/brannoc/CompiledScript.h"
#include "tools/brannoc/CompilerLog.h"
#include "tools/brannoc/LinkFile.h"
#include "tools/brannoc/ScriptParser.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Behaviors and conditionals make up the 1000 prototypes. The script's B and C indices wrap by
// these counts, so each one names a declared prototype.
constexpr int BEHAVIORS = 500;
constexpr int CONDITIONALS = 500;
constexpr int INSTANCES = 1000;

// The text is cut at 255 characters, so long passages are built from several calls. A pattern that
// uses fewer than three numbers ignores the rest.
std::string format(const char* pattern, int a, int b = 0, int c = 0)
{
    char text[256];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

// 1000 prototypes, fsmCount fsms of two states each (declared first, as they call each other),
// and 1000 instances in "main".
std::string generateScript(int fsmCount)
{
    std::string script;
    for (int i = 0; i < BEHAVIORS; ++i)
    {
        script += format("prototype behavior B%d(int a, timer t, id who, sound s)\n", i);
    }
    for (int i = 0; i < CONDITIONALS; ++i)
    {
        script += format("prototype conditional C%d(int a, path p)\n", i);
    }
    for (int k = 0; k < fsmCount; ++k)
    {
        script += format("fsm F%d(int n, timer w)\n", k);
    }
    for (int k = 0; k < fsmCount; ++k)
    {
        // Indices wrap so that the last fsm still refers to declared names: with fsmCount 400, k =
        // 399 uses B399, C399, C400 and C401, and calls F0.
        const int b = k % BEHAVIORS;
        const int c = k % CONDITIONALS;
        script +=
            format("fsm F%d(int n, timer w)\n{\n    int x\n    timer t = 1.5\n    int y = 7\n", k);
        script += format("    state start <B%d(x, w, \"Tank\", \"horn.wav\")>\n    {\n", b);
        script += format("        if <C%d(n, \"Road1\") and C%d(y, \"Road2\") or not ", c,
                         (c + 1) % CONDITIONALS);
        script += format("C%d(5, \"Road3\")> then { call <F%d(x, 2.0)> } transition(next)\n",
                         (c + 2) % CONDITIONALS, (k + 1) % fsmCount);
        script += format("    }\n    state next <B%d(y, t, \"Jeep\", \"siren.wav\")>\n", b);
        script += format("    { if <C%d(x, \"Road4\")> then { } transition(start) }\n}\n", c);
    }
    script += "main\n{\n";
    for (int j = 0; j < INSTANCES; ++j)
    {
        // Instances go round the fsms in turn: with 400 fsms, F0 to F199 get three each and the
        // others two.
        script += format("    F%d(%d, 2.5)\n", j % fsmCount, j);
    }
    return script + "}\n";
}

// Appends the low byte first whatever the host's byte order: 0x3F800000 becomes 00 00 80 3F.
void putU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// Names fill a fixed-width field, padded with zeros. The copy does not check the length, so a name
// must not exceed LINK_NAME_SIZE.
void putName(std::vector<uint8_t>& out, const std::string& name)
{
    std::vector<uint8_t> field(LINK_NAME_SIZE, 0);
    std::copy(name.begin(), name.end(), field.begin());
    out.insert(out.end(), field.begin(), field.end());
}

// The most labels and paths the compiler holds; the names the script uses come last.
std::vector<uint8_t> generateLinkFile()
{
    std::vector<uint8_t> out;
    putU32(out, MAX_LINK_LABELS);
    for (int i = 0; i < MAX_LINK_LABELS; ++i)
    {
        putName(out, i == MAX_LINK_LABELS - 2   ? "Tank"
                     : i == MAX_LINK_LABELS - 1 ? "Jeep"
                                                : format("L%d", i));
        putU32(out, static_cast<uint32_t>(i));
        putU32(out, 0);
    }
    putU32(out, MAX_LINK_PATHS);
    for (int i = 0; i < MAX_LINK_PATHS; ++i)
    {
        // Negative for all but the last four paths, which become 0 to 3 and so Road1 to Road4.
        const int road = i - (MAX_LINK_PATHS - 4);
        putName(out, road >= 0 ? format("Road%d", road + 1) : format("P%d", i));
        // The count 8 must match the loop below, which writes three words for each.
        putU32(out, 8);
        for (int p = 0; p < 8 * 3; ++p)
        {
            putU32(out, 0x3F800000);
        }
    }
    return out;
}

void writeBytes(const fs::path& path, const void* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}

// True when neither step logged anything. The log is cleared first, or messages from a larger
// script that failed would make every later attempt fail too.
bool compileFile(const fs::path& script, const fs::path& link)
{
    clearLog();
    compileScript(std::fopen(script.c_str(), "r"));
    // Takes only the link file's path: the script reaches it through what compileScript left
    // behind, so the order of the two calls matters.
    benchmark::DoNotOptimize(buildCompiledScript(link.c_str()));
    return logText().empty();
}

// Reads in pieces of 64 KB until fread returns 0, and gives the number of bytes read.
size_t plainRead(const fs::path& path)
{
    std::vector<char> buffer(1 << 16);
    FILE* file = std::fopen(path.c_str(), "rb");
    size_t total = 0;
    for (size_t got = 0; (got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;)
    {
        total += got;
        benchmark::DoNotOptimize(buffer.data());
    }
    std::fclose(file);
    return total;
}

void BM_CompileLargestScript(benchmark::State& state)
{
    const fs::path folder = fs::temp_directory_path() / "brannoc_bench";
    fs::create_directories(folder);
    const fs::path script = folder / "large.fsm";
    const fs::path link = folder / "large.IXP";
    const std::vector<uint8_t> linkBytes = generateLinkFile();
    writeBytes(link, linkBytes.data(), linkBytes.size());
    // As many fsms as the code, path and ID tables take without a capacity error.
    std::string text;
    // Counts down, so the first script that compiles with an empty log is the largest within 400
    // fsms. The loop leaves that script both in the file and in text for the timed part.
    int fsmCount = 400;
    for (; fsmCount > 0; --fsmCount)
    {
        text = generateScript(fsmCount);
        writeBytes(script, text.data(), text.size());
        if (compileFile(script, link))
        {
            break;
        }
    }
    using Clock = std::chrono::steady_clock;
    // Summed apart from the benchmark's own timing, so that it can be divided by the read time
    // below.
    Clock::duration compileTime{};
    int64_t runs = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        compileFile(script, link);
        compileTime += Clock::now() - start;
        ++runs;
    }
    // As many reads as there were compiles, so the two totals compare directly.
    const auto readStart = Clock::now();
    for (int64_t i = 0; i < runs; ++i)
    {
        plainRead(script);
    }
    const Clock::duration readTime = Clock::now() - readStart;
    state.counters["fsms"] = fsmCount;
    // The table sizes are those left by the last timed compile.
    state.counters["instructions"] = static_cast<double>(gTables.code.size());
    state.counters["paths"] = static_cast<double>(gTables.paths.size());
    state.counters["script_bytes"] = static_cast<double>(text.size());
    state.counters["compile_us"] =
        std::chrono::duration<double, std::micro>(compileTime).count() / static_cast<double>(runs);
    state.counters["read_us"] =
        std::chrono::duration<double, std::micro>(readTime).count() / static_cast<double>(runs);
    // Both totals cover the same runs, so the count cancels out: 100 ms of compiling against 5 ms
    // of reading gives 20.
    state.counters["compile_per_read"] =
        static_cast<double>(compileTime.count()) / static_cast<double>(readTime.count());
    fs::remove_all(folder);
}

// The unit applies to the benchmark's own time columns; the counters ending in _us stay in
// microseconds.
BENCHMARK(BM_CompileLargestScript)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
