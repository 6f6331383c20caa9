// Converts arbitrary bytes as mesh text and checks the result as a mesh file, as Tolvern does.
// Besides surviving, the output must stay within the bound the format allows: at most four bytes
// per value token of at least one character and its separator, or a string's characters and its
// zero byte; and every line start handed out must lie within the output, in order.
#include "tools/tolvern/MeshLayout.h"
#include "tools/tolvern/MeshText.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<size_t> lineStarts;
    const std::vector<uint8_t> bytes = convertMeshText(text, &lineStarts);
    if (bytes.size() > 2 * size + 2)
    {
        std::abort();
    }
    for (size_t i = 0; i < lineStarts.size(); ++i)
    {
        if (lineStarts[i] > bytes.size() || (i > 0 && lineStarts[i] < lineStarts[i - 1]))
        {
            std::abort();
        }
    }
    MeshLayoutProblem problem;
    if (!checkMeshLayout(bytes, problem) && problem.offset > bytes.size())
    {
        std::abort();
    }
    return 0;
}
