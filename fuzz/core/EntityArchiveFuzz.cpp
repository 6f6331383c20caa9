// An entity's archive-stream load over arbitrary input: the entity fields, then the node's.
#include "core/CEntity.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* stream = std::tmpfile();
    if (stream == nullptr)
    {
        return 0;
    }
    std::fwrite(data, 1, size, stream);
    std::rewind(stream);
    CEntity* entity = new CEntity("fuzz.stf", nullptr, 0);
    if (entity != nullptr)
    {
        entity->load(stream);
        entity->release();
    }
    std::fclose(stream);
    return 0;
}
