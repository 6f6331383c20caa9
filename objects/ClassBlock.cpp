#include "objects/ClassBlock.h"

#include <cstddef>

namespace
{
constexpr size_t MAX_BLOCK_FILE = 1u << 20; // bytes of a class block read from a file
} // namespace

bool skipClassBlockInFile(FILE* file)
{
    int c = 0;
    for (size_t read = 0; read < MAX_BLOCK_FILE && (c = std::fgetc(file)) != EOF; ++read)
    {
        if (c == '}')
        {
            break;
        }
    }
    return true;
}
