// Converts a generated mesh text of about 30 MB, laid out as the exporter writes it, and prints
// the time beside one plain read of the same bytes from the same file; then the Tolvern program
// as a whole process beside `wc -w` on the same file.
#include "bench/support/CRatioReporter.h"
#include "platform/FileBytes.h"
#include "tools/tolvern/MeshText.h"
#include "tools/tolvern/TolvernDriver.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// These counts are printed in the text and also drive the loops that write the lists, so the
// numbers announced and the entries written agree.
constexpr int OBJECTS = 36;
constexpr int VERTICES = 1000;  // per object
constexpr int TRIANGLES = 2000; // per object

// Grows one string line by line: a tab, the type, a tab, the items, then a trailing comment that
// brings its own tabs and semicolon.
class CMeshTextWriter
{
  public:
    void values(const char* type, const std::vector<std::string>& items, const char* comment)
    {
        text += "\t";
        text += type;
        text += "\t";
        for (size_t i = 0; i < items.size(); ++i)
        {
            text += (i == 0 ? "" : ",\t") + items[i];
        }
        text += comment;
        text += "\n";
    }

    void longs(uint32_t value, const char* comment)
    {
        values("long", {format("0x%8.8x", value)}, comment);
    }

    void word(int value, const char* comment)
    {
        // The cast makes a negative value print as its 32-bit pattern: -1, which marks a missing
        // link, becomes 0xffffffff.
        values("word", {format("0x%8.8x", static_cast<uint32_t>(value))}, comment);
    }

    void floats(std::initializer_list<double> items, const char* comment)
    {
        std::vector<std::string> printed;
        for (const double item : items)
        {
            // Six decimals, so 0.2 prints as 0.200000. The minimum width of six never pads, as
            // even 0.000000 has eight characters.
            printed.push_back(format("%6.6f", item));
        }
        values("float", printed, comment);
    }

    // Pads the name with spaces inside the quotes: ground.bmp has 10 characters and gets 6 more
    // for width 16. The name must not be longer than width, as the unsigned subtraction would wrap
    // to a huge count.
    void string(const std::string& name, size_t width, const char* comment)
    {
        text +=
            "\tstring\t\"" + name + std::string(width - name.size(), ' ') + "\"" + comment + "\n";
    }

    double next()
    {
        // The generator relies on unsigned arithmetic wrapping at 32 bits. The upper 24 bits
        // divided by 2^24 give a fraction from 0 to just under 1, which is scaled to the range
        // from -100 to just under 100: an upper part of 8388608 gives 0.5 and so 0.0.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / (1 << 24) * 200.0 - 100.0;
    }

    static std::string format(const char* pattern, auto value)
    {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, pattern, value);
        return buffer;
    }

    std::string text;
    // The fixed start value yields the same text on every run, so figures from different runs
    // describe the same work.
    uint32_t seed = 12345;
};

void writeHeaderAndMaterial(CMeshTextWriter& out)
{
    out.longs(9, "\t\t\t\t\t\t\t\t\t\t;version");
    out.longs(1, "\t\t\t\t\t\t\t\t\t\t;num materials");
    out.longs(OBJECTS, "\t\t\t\t\t\t\t\t\t\t;num objects");
    out.longs(0, "\t\t\t\t\t\t\t\t\t\t;flags");
    out.text += "\n";
    out.floats({0.2, 0.2, 0.2}, "\t\t\t\t;ambient              material 0");
    out.floats({0.8, 0.8, 0.8}, "\t\t\t\t;diffuse");
    out.floats({0.0, 0.0, 0.0}, "\t\t\t\t;specular");
    out.floats({1.0}, "\t\t\t\t\t\t\t\t\t\t;alpha");
    out.floats({0.0}, "\t\t\t\t\t\t\t\t\t\t;reflectivity");
    out.string("ground.bmp", 16, "\t\t\t\t\t\t\t\t;textureName");
    out.longs(0, "\t\t\t\t\t\t\t\t\t\t;renderFlags");
    out.longs(0, "\t\t\t\t\t\t\t\t\t\t;num uv animation sequences");
    out.text += "\n";
}

// Object 0 is the root; the others are its children, chained as siblings.
void writeObjectHead(CMeshTextWriter& out, int index)
{
    out.string("part" + std::to_string(index), 32, "\t\t\t\t;name               Object");
    out.word(index == 0 ? -1 : 0, "\t\t\t\t\t\t\t\t\t\t;parent");
    // With 36 objects, 1 to 34 name the next index as sibling and 35 ends the chain with -1. The
    // root names only object 1 as its child; the rest are reached through the chain.
    out.word(index == 0 || index == OBJECTS - 1 ? -1 : index + 1, "\t\t\t\t\t\t\t\t\t\t;sibling");
    out.word(index == 0 ? 1 : -1, "\t\t\t\t\t\t\t\t\t\t;child");
    out.floats({1, 0, 0, 0}, "\t;local transform");
    out.floats({0, 1, 0, 0}, "");
    out.floats({0, 0, 1, 0}, "");
    // Last row of the transform: a random offset below three identity rows. A braced list
    // evaluates its items from left to right, so the order of the draws is fixed.
    out.floats({out.next(), out.next(), out.next(), 1}, "");
    // The counts stand in the order in which writeObjectLists writes its lists: 1000 vertices,
    // 1000 normals, 6000 uv pairs, 6000 colors, 2000 triangles. Nothing is written for the two
    // zeros.
    for (const int count : {VERTICES, VERTICES, 3 * TRIANGLES, 3 * TRIANGLES, TRIANGLES, 0, 0})
    {
        out.word(count, "\t\t\t\t\t\t\t\t\t\t;count");
    }
    out.text += "\n";
}

void writeObjectLists(CMeshTextWriter& out)
{
    for (int v = 0; v < 2 * VERTICES; ++v) // vertices, then as many normals
    {
        out.floats({out.next(), out.next(), out.next()}, "\t\t\t\t;vertex");
        out.text += v == VERTICES - 1 ? "\n" : "";
    }
    out.text += "\n";
    for (int u = 0; u < 3 * TRIANGLES; ++u)
    {
        out.floats({out.next() / 100, out.next() / 100}, "\t\t\t\t\t\t\t;uv");
    }
    out.text += "\n";
    for (int c = 0; c < 3 * TRIANGLES; ++c)
    {
        // Only the last byte varies. The mask keeps it to two hex digits, so entry 256 starts
        // again at 0x00.
        out.values("byte", {"0xff", "0x80", CMeshTextWriter::format("0x%2.2x", c & 0xff)},
                   "\t\t\t\t\t\t\t;vertex color");
    }
    out.text += "\n";
    for (int t = 0; t < TRIANGLES; ++t)
    {
        out.word(0, "\t\t\t\t\t\t\t\t\t\t;material index       Triangle");
        // The corners wrap so that every index stays below VERTICES: triangle 999 uses 999, 0 and
        // 1, and triangle 1000 repeats triangle 0.
        const int a = t % VERTICES;
        out.values("word",
                   {CMeshTextWriter::format("0x%8.8x", a),
                    CMeshTextWriter::format("0x%8.8x", (a + 1) % VERTICES),
                    CMeshTextWriter::format("0x%8.8x", (a + 2) % VERTICES)},
                   "\t\t\t\t;vertex indices");
        out.text += "\n";
    }
}

std::string generateMeshText()
{
    CMeshTextWriter out;
    writeHeaderAndMaterial(out);
    for (int o = 0; o < OBJECTS; ++o)
    {
        writeObjectHead(out, o);
        writeObjectLists(out);
    }
    return out.text;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const std::string text = generateMeshText();
    // The process id in the folder name keeps benchmarks running at the same time out of each
    // other's files.
    const fs::path folder =
        fs::temp_directory_path() / ("tolvern-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path input = folder / "large.six";
    // The temporary stream is closed at the end of this statement, so the text is flushed to the
    // file before a benchmark opens it.
    std::ofstream(input, std::ios::binary) << text;
    std::printf("mesh text: %zu bytes, %zu bytes of binary\n", text.size(),
                convertMeshText(text).size());

    benchmark::RegisterBenchmark(
        "PlainRead",
        [&](benchmark::State& state)
        {
            // Allocated once, outside the timed loop; opening and closing the file are timed with
            // the read.
            FileBytes buffer(text.size());
            for (auto _ : state)
            {
                std::FILE* file = std::fopen(input.c_str(), "rb");
                benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), file));
                std::fclose(file);
            }
            state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
        })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ConvertText",
                                 [&](benchmark::State& state)
                                 {
                                     for (auto _ : state)
                                     {
                                         // The result is a temporary, so freeing it is timed
                                         // together with the conversion.
                                         benchmark::DoNotOptimize(convertMeshText(text).data());
                                     }
                                     state.SetBytesProcessed(state.iterations() *
                                                             static_cast<int64_t>(text.size()));
                                 })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        "TolvernRun",
        [&](benchmark::State& state)
        {
            for (auto _ : state)
            {
                std::ostringstream console;
                // The generated text is a mesh file: a refusal would measure less than the work.
                if (runTolvern({"Tolvern", input.string()}, console) != 0)
                {
                    // SkipWithError marks the run as failed but does not leave the loop, hence the
                    // break.
                    state.SkipWithError(console.str().c_str());
                    break;
                }
            }
            state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
        })
        ->Unit(benchmark::kMillisecond);

    // Whole processes on the same file: the Tolvern program beside `wc -w`.
    const auto runProcess = [](std::vector<std::string> args)
    {
        // The pointers lead into args, the lambda's own copy, which lives until the child has been
        // waited for.
        std::vector<char*> vector;
        for (std::string& arg : args)
        {
            vector.push_back(arg.data());
        }
        vector.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Sends the child's standard output to /dev/null so that it does not mix with the
        // benchmark's report; standard error is still inherited.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        // Stays -1 when the program cannot be started, so one test against 0 covers that, a
        // failing exit code and death by a signal.
        int status = -1;
        if (posix_spawnp(&pid, vector[0], &actions, nullptr, vector.data(), environ) == 0)
        {
            waitpid(pid, &status, 0);
        }
        posix_spawn_file_actions_destroy(&actions);
        return status;
    };
    // Expects the Tolvern program in the same directory as this executable. Its path holds a
    // slash, so posix_spawnp uses it directly, while plain "wc" is looked up in PATH.
    const std::string tolvern = (fs::read_symlink("/proc/self/exe").parent_path() / "Tolvern");
    for (const auto& [name, program] :
         {std::pair<const char*, std::string>{"TolvernProcess", tolvern}, {"WordCount", "wc"}})
    {
        // The benchmark runs after this loop has ended, so program is captured by copy. Real time
        // is used because the work happens in a child process, outside this process's CPU time; it
        // also adds "/real_time" to the name, which the lookups below must include.
        benchmark::RegisterBenchmark(
            name,
            [&, program](benchmark::State& state)
            {
                const std::vector<std::string> args =
                    program == "wc" ? std::vector<std::string>{"wc", "-w", input.string()}
                                    : std::vector<std::string>{program, input.string()};
                for (auto _ : state)
                {
                    if (runProcess(args) != 0)
                    {
                        state.SkipWithError("the program failed");
                        break;
                    }
                }
                state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
            })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }

    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double read = reporter.seconds["PlainRead"];
    for (const char* name : {"ConvertText", "TolvernRun"})
    {
        // A baseline of zero or a benchmark that did not run prints no ratio, which also avoids
        // dividing by zero.
        if (read > 0 && reporter.seconds.count(name) != 0)
        {
            std::printf("%s / PlainRead: %.1f\n", name, reporter.seconds[name] / read);
        }
    }
    const double words = reporter.seconds["WordCount/real_time"];
    if (words > 0 && reporter.seconds.count("TolvernProcess/real_time") != 0)
    {
        std::printf("TolvernProcess / WordCount (wc -w): %.2f\n",
                    reporter.seconds["TolvernProcess/real_time"] / words);
    }
    // Only now can the folder go: the benchmarks read the mesh file up to the end of
    // RunSpecifiedBenchmarks.
    fs::remove_all(folder);
    benchmark::Shutdown();
    return 0;
}
