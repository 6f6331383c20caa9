// A plain stand-in for libFuzzer's main: runs the target over every file of the corpus folders
// given on the command line, then over deterministic mutations of them (bit flips, byte sets,
// truncations, insertions and splices), so a g++ build still exercises each reader briefly.
// "--mutations=N" sets their number (none by default), "--seed=N" starts another stream of them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{

using Input = std::vector<uint8_t>;

// One xorshift step. The state is both the stored seed and the answer, and it is passed by
// reference so that all draws advance one stream; the same seed, corpus and mutation count repeat
// the same run.
uint32_t nextRandom(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

void runOne(const Input& input)
{
    // Hand the target a heap copy of exactly the input's size so ASan sees any overread.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[input.empty() ? 1 : input.size()]);
    std::copy(input.begin(), input.end(), copy.get());
    LLVMFuzzerTestOneInput(copy.get(), input.size());
}

Input mutate(const Input& base, const std::vector<Input>& corpus, uint32_t& state)
{
    Input out = base;
    // Makes one to four edits, each working on the result of the one before.
    const int edits = 1 + static_cast<int>(nextRandom(state) % 4);
    for (int i = 0; i < edits; ++i)
    {
        const uint32_t kind = nextRandom(state) % 6;
        // Drawn anew for each edit because the size changes. It is below the size, or 0 for empty
        // data, where only inserting, truncating and splicing apply.
        const size_t at = out.empty() ? 0 : nextRandom(state) % out.size();
        if (kind == 0 && !out.empty())
        {
            out[at] ^= static_cast<uint8_t>(1u << (nextRandom(state) % 8));
        }
        else if (kind == 1 && !out.empty())
        {
            static const uint8_t interesting[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, '{', '}', '\n'};
            out[at] = interesting[nextRandom(state) % sizeof(interesting)];
        }
        else if (kind == 2)
        {
            // The position is below the old size, so data that is not empty loses at least one
            // byte and may lose all of them.
            out.resize(at);
        }
        else if (kind == 3)
        {
            out.insert(out.begin() + static_cast<long>(at),
                       static_cast<uint8_t>(nextRandom(state)));
        }
        else if (kind == 4 && !corpus.empty())
        {
            const Input& other = corpus[nextRandom(state) % corpus.size()];
            if (!other.empty())
            {
                const size_t from = nextRandom(state) % other.size();
                // Keeps the first part of this input and adds the tail of another: 4 bytes kept
                // plus a 6-byte input from offset 2 gives 8 bytes.
                out.resize(at);
                out.insert(out.end(), other.begin() + static_cast<long>(from), other.end());
            }
        }
        else if (!out.empty())
        {
            // Repeats a run of 1 to 8 bytes, clipped at the end: with 10 bytes, position 7 and a
            // drawn length of 5, only 3 are taken. The run is copied out first because a vector
            // cannot insert a range of itself.
            const size_t len = std::min<size_t>(out.size() - at, 1 + nextRandom(state) % 8);
            Input chunk(out.begin() + static_cast<long>(at),
                        out.begin() + static_cast<long>(at + len));
            out.insert(out.begin() + static_cast<long>(nextRandom(state) % out.size()),
                       chunk.begin(), chunk.end());
        }
    }
    return out;
}

Input readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Input(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

int main(int argc, char** argv)
{
    long mutations = 0;
    unsigned long seed = 0;
    uint32_t state = 0x2545F491u;
    std::vector<Input> corpus;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg.rfind("--mutations=", 0) == 0)
        {
            // 12 is the length of "--mutations="; text that is no number counts as 0.
            mutations = std::strtol(arg.c_str() + 12, nullptr, 10);
            continue;
        }
        if (arg.rfind("--seed=", 0) == 0)
        {
            // The generator's state must not be zero: it would stay there.
            seed = std::strtoul(arg.c_str() + 7, nullptr, 10);
            // Seed 0 leaves the starting state as it is, so "--seed=0" gives the same stream as no
            // seed.
            state ^= static_cast<uint32_t>(seed) * 0x9E3779B9u;
            state = state != 0 ? state : 0x2545F491u;
            continue;
        }
        const std::filesystem::path path(arg);
        if (std::filesystem::is_directory(path))
        {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(path))
            {
                if (entry.is_regular_file())
                {
                    files.push_back(entry.path());
                }
            }
            // Mutations pick their inputs by index, so without a fixed order the same seed could
            // give different mutations on another machine. Subfolders are not entered.
            std::sort(files.begin(), files.end());
            for (const auto& file : files)
            {
                corpus.push_back(readFile(file));
            }
        }
        else if (std::filesystem::is_regular_file(path))
        {
            corpus.push_back(readFile(path));
        }
    }
    // The empty input runs first, so the target is called at least once even without a corpus.
    runOne(Input());
    for (const Input& input : corpus)
    {
        runOne(input);
    }
    for (long i = 0; i < mutations && !corpus.empty(); ++i)
    {
        // The inputs take turns as the base: with three of them, rounds 0 to 3 use 0, 1, 2 and 0
        // again. The random state carries over, so each turn draws fresh edits.
        runOne(mutate(corpus[static_cast<size_t>(i) % corpus.size()], corpus, state));
    }
    std::printf("fuzz driver: %zu corpus inputs, %ld mutations (seed %lu), no crash\n",
                corpus.size(), mutations, seed);
    return 0;
}
