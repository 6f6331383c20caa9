// Archive-stream input: runs a load of every primitive over the bytes, in the text form and in
// the binary form, until a primitive refuses; then the record readers.
#include "core/ArchiveStream.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{

void loadAll(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return;
    }
    FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (stream == nullptr)
    {
        return;
    }
    for (int round = 0; round < 64; ++round)
    {
        CMatrix43 m;
        int32_t i = 0;
        float sphere[4] = {};
        uint8_t flag = 0;
        char name[16] = {};
        char c = 0;
        double d = 0.0;
        CVector3 v;
        float x = 0.0f;
        char line[64];
        if (!(readMatrix43(stream, m) && readInt(stream, i) && readVec4(stream, sphere) &&
              readBool(stream, flag) && readString(stream, name, sizeof(name)) &&
              readChar(stream, c) && readDouble(stream, d) && readVec3(stream, v) &&
              readFloat(stream, x) && readLine(stream, line, sizeof(line))))
        {
            break;
        }
    }
    std::fclose(stream);
}

// The record readers over the same bytes, followed by zeros as every record is.
void readRecord(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> record(data, data + size);
    record.resize(size + 16, 0);
    CRecordCursor cursor(record.data(), size);
    recParseVersion(cursor);
    for (int round = 0; round < 64; ++round)
    {
        int32_t i = 0;
        CVector3 v;
        if (!recReadInt(cursor, i) || !recReadVec3(cursor, v))
        {
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gSerializeText = true;
    loadAll(data, size);
    gSerializeText = false;
    loadAll(data, size);
    gSerializeText = true;
    readRecord(data, size);
    return 0;
}
