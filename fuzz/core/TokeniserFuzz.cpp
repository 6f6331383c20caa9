// Reads the input as a keyword file: each keyword found is followed by a value read as text, as a
// number or not at all, as the readers of block files do.
#include "core/CRecordCursor.h"
#include "core/KeywordTable.h"

#include <string>

namespace
{

const KeywordEntry KEYWORDS[] = {
    {"}", 1},    {"{", 2},    {"Entity_Data", 107}, {"Geometry_Files", 108},
    {"Name", 4}, {"Cost", 6}, {"Chassis", 170},     {nullptr, 0},
};
const KeywordTable gTable(KEYWORDS);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CRecordCursor cursor(data, size);
    std::string value;
    int number = 0;
    for (int32_t code = gTable.nextKeyword(cursor); code != gTable.defaultCode();
         code = gTable.nextKeyword(cursor))
    {
        if (code == 4 || code == 108)
        {
            KeywordTable::readString(cursor, value);
        }
        else if (code == 6)
        {
            recScanf(cursor, "%i", &number);
        }
    }
    const KeywordEntry* entry = nullptr;
    const std::string text(reinterpret_cast<const char*>(data), size);
    gTable.find(text.c_str(), entry);
    return 0;
}
