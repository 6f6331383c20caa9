// Reads the input as the text table and shows every line it gave.
#include "core/CRecordCursor.h"
#include "core/TextTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CRecordCursor cursor(data, size);
    freeSimText();
    readSimText(cursor);
    MessageDisplay display;
    for (int i = 0; i < static_cast<int>(SIM_TEXT_COUNT); ++i)
    {
        showSimText(display, i);
    }
    freeSimText();
    return 0;
}
