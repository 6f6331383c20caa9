// Reads the input as a search-path file.
#include "core/WhereTable.h"

#include <cstdlib>

// Parses the whole input into a fresh table, then aborts when the resulting entries break its
// limits.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CWhereTable table;
    table.read(std::string(reinterpret_cast<const char*>(data), size));
    if (table.entries().size() > MAX_WHERE_EXTENSIONS)
    {
        std::abort();
    }
    for (const WhereEntry& entry : table.entries())
    {
        // An entry with no directories passes, as does one with exactly MAX_WHERE_DIRECTORIES; an
        // empty extension does not.
        if (entry.extension.empty() || entry.directories.size() > MAX_WHERE_DIRECTORIES)
        {
            std::abort();
        }
    }
    return 0;
}
