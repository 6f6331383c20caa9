// Object files through loadObject: the builder tag, the entity data block, geometry and chassis
// files named by the file, and the mesh files they load.
#include "core/CEntity.h"
#include "core/CObjectBuilder.h"
#include "core/CRecord.h"
#include "fuzz/core/ObjectFuzzWorld.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
class CFuzzEntityBuilder : public CObjectBuilder
{
  public:
    CFuzzEntityBuilder() : CObjectBuilder("Fuzz_Object") {}

    CObjectHeader* build(const char* path, CRecordCursor* cursor) override
    {
        return new CEntity(path, cursor, 0);
    }
};

CFuzzEntityBuilder gFuzzBuilder;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    loadFuzzedObject(data, size);
    return 0;
}
