// Converts arbitrary bytes as mesh text, as Tolvern does. Besides surviving, the output must stay
// within the bound the format allows: at most four bytes per value token of at least one
// character and its separator, or a string's characters and its zero byte.
#include "tools/tolvern/MeshText.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (convertMeshText(text).size() > 2 * size + 2)
    {
        std::abort();
    }
    return 0;
}
