// Compiles arbitrary bytes as a script, then writes the compiled file against the same bytes taken
// as a link file: the lexer, parser, code generator, link-file reader and table writers.
#include "tests/support/CTempFolder.h"
#include "tools/brannoc/CompiledScript.h"
#include "tools/brannoc/CompilerLog.h"
#include "tools/brannoc/ScriptParser.h"

#include <cstdint>
#include <cstdio>

namespace
{

// Includes open files by name: run in an empty folder of our own, removed when the run ends.
void enterScratchFolder()
{
    static CTempFolder folder;
    static const bool entered = (folder.cd(), true);
    (void)entered;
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
