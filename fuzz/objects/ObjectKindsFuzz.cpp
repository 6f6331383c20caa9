// Object files of every registered kind through loadObject: structures, trees, gates, switches,
// mines, traffic lights, flags, regenerators, actors and their data blocks.
#include "core/CObjectBuilder.h"
#include "core/CRecord.h"
#include "fuzz/core/ObjectFuzzWorld.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    loadFuzzedObject(data, size);
    return 0;
}
