// AI-mesh file input: the reader's parse of the bytes as a whole record.
#include "ai/AIMeshFile.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Records are followed by zero bytes, as the record cache hands them out.
    std::vector<uint8_t> record(data, data + size);
    record.resize(size + 16, 0);
    AIMeshTables tables;
    std::string message;
    parseAIMeshFile("fuzz.aim", CRecordCursor(record.data(), size), tables, message);
    return 0;
}
