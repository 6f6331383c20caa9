// Walks the input as a record with every cursor call in turn until the record is used up.
#include "core/CRecordCursor.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CRecordCursor cursor(data, size);
    int number = 0;
    char word[16];
    char c = 0;
    char line[8];
    uint8_t bytes[5];
    for (size_t pass = 0; pass < size + 1 && !cursor.atEnd(); ++pass)
    {
        switch (pass % 6)
        {
        case 0:
            recScanf(cursor, "%d %15s", &number, word);
            break;
        case 1:
            recScanf2(cursor, "%c%15s", &c, word);
            break;
        case 2:
            recGets(line, 7, cursor);
            break;
        case 3:
            recGetc(cursor);
            break;
        case 4:
            recRead(bytes, 1, 5, cursor);
            break;
        default:
            recRead(bytes, 4, 1, cursor);
            break;
        }
    }
    return 0;
}
