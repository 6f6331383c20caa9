#include "objects/ClassBlock.h"

#include "core/CRecordCursor.h"
#include "core/KeywordTable.h"

#include <cstdint>
#include <vector>

namespace
{
constexpr size_t MAX_BLOCK_FILE = 1u << 20; // bytes of a class block read from a file
} // namespace

void skipClassBlock(const KeywordTable& table, CRecordCursor cursor)
{
    int32_t code = table.nextKeyword(cursor);
    while (code != 3 && code != table.defaultCode())
    {
        code = table.nextKeyword(cursor);
    }
    while (code != 1 && code != table.defaultCode())
    {
        code = table.nextKeyword(cursor);
    }
}

bool skipClassBlockInFile(const KeywordTable& table, FILE* file)
{
    std::vector<uint8_t> text;
    int c = 0;
    while (text.size() < MAX_BLOCK_FILE && (c = std::fgetc(file)) != EOF)
    {
        text.push_back(uint8_t(c));
        if (c == '}')
        {
            break;
        }
    }
    skipClassBlock(table, CRecordCursor(text.data(), text.size()));
    return true;
}
