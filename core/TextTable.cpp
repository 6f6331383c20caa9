/*
 * Keeps numbered text lines in one file-wide table and shows them as timed captions. loadSimText
 * empties the table and fills it through readSimText, which passes each line to storeLine;
 * showSimText finds a line with getSimText and formats it through printTimedMessage. The pointer
 * from getSimText leads into the table, so it must not be used once that entry is replaced or
 * freed.
 */
#include "core/TextTable.h"

#include "core/CRecord.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{

constexpr int MAX_LINE = 1023; // characters of a line; longer lines come in pieces

std::array<std::unique_ptr<std::string>, SIM_TEXT_COUNT> gSimText;

bool atTableEnd(const CRecordCursor& cursor)
{
    return cursor.atEnd() || *cursor.position == 0 || *cursor.position == '\n' ||
           *cursor.position == '\r';
}

// line -> number ':' text ['#' comment]; other lines are skipped
void storeLine(const char* line)
{
    // Numbers outside 0 to 255 are dropped here, before they can index the table.
    int number = -1;
    if (std::sscanf(line, "%d", &number) != 1 || number < 0 ||
        number >= static_cast<int>(SIM_TEXT_COUNT))
    {
        return;
    }
    const char* colon = std::strchr(line, ':');
    if (colon == nullptr)
    {
        return;
    }
    const char* text = colon + 1;
    // "7: Hello  # note" is stored as " Hello": the blank after the colon stays, and kept stops
    // just after the "o".
    const char* kept = text; // just after the last non-blank character
    const char* c = text;
    for (; *c != '\0' && *c != '\n' && *c != '\r' && *c != '#'; ++c)
    {
        if (*c != ' ' && *c != '\t')
        {
            kept = c + 1;
        }
    }
    // A last line that ends with the file, not with a line end, is taken whole.
    const char* end = *c == '\0' ? c : kept;
    // When a number occurs twice, the later line replaces the earlier one.
    gSimText[number] = std::make_unique<std::string>(text, end);
}

} // namespace

void loadSimText(const char* fileName)
{
    freeSimText();
    if (fileName == nullptr)
    {
        return;
    }
    const CRecord record(fileName);
    if (!record)
    {
        return;
    }
    CRecordCursor cursor = record.cursor();
    readSimText(cursor);
}

void readSimText(CRecordCursor& cursor)
{
    char line[MAX_LINE + 1];
    while (!atTableEnd(cursor))
    {
        storeLine(recGets(line, MAX_LINE, cursor));
    }
}

const char* getSimText(int index)
{
    if (index < 0 || index >= static_cast<int>(SIM_TEXT_COUNT) || gSimText[index] == nullptr)
    {
        return nullptr;
    }
    return gSimText[index]->c_str();
}

void freeSimText()
{
    for (auto& text : gSimText)
    {
        text.reset();
    }
}

int printTimedMessage(MessageDisplay& display, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Measuring uses up args, so the second pass needs its own copy.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length >= 0)
    {
        display.text.resize(static_cast<size_t>(length));
        // The limit of size plus one leaves room for the terminator, written over the string's
        // own: "Hello" has length 5 and limit 6.
        std::vsnprintf(display.text.data(), display.text.size() + 1, format, again);
    }
    va_end(again);
    display.show = true;
    display.displayTime = CAPTION_SECONDS;
    return length;
}

bool showSimText(MessageDisplay& display, int index)
{
    const char* text = getSimText(index);
    if (text == nullptr)
    {
        return false;
    }
    printTimedMessage(display, "%s", text);
    return true;
}
