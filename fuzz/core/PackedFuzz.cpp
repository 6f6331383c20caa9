// Decodes the input as a packed block stream.
#include "core/BlockDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> output;
    std::string error;
    decodeBlocks(data, size, output, error);
    return 0;
}
