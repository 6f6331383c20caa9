// Compiles arbitrary bytes as a script, then writes the compiled file against the same bytes taken
// as a link file: the lexer, parser, code generator, link-file reader and table writers.
#include "tools/brannoc/CompiledScript.h"
#include "tools/brannoc/CompilerLog.h"
#include "tools/brannoc/ScriptParser.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace
{

// Includes open files by name: run in an empty folder of our own.
void enterScratchFolder()
{
    static bool entered = false;
    if (!entered)
    {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("brannoc_fuzz_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
        entered = true;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enterScratchFolder();
    FILE* link = std::fopen("fuzz.IXP", "wb");
    if (link == nullptr)
    {
        return 0;
    }
    std::fwrite(data, 1, size, link);
    std::fclose(link);
    FILE* script = std::fopen("fuzz.IXP", "r");
    if (script == nullptr)
    {
        return 0;
    }
    clearLog();
    compileScript(script);
    buildCompiledScript("fuzz.IXP");
    return 0;
}
