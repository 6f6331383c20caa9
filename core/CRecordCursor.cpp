/*
 * Reads text lines, raw elements and single bytes out of a record's memory, moving the caller's
 * cursor past what was consumed. The formatted scans share one path: skipToLine finds the line,
 * scanLine copies it into a terminated stack buffer, and quickScan gets the first try before
 * std::vsscanf. The checked scans first measure the same line on a copy of the cursor and let
 * scanNumbersHold refuse it. recGets tries recPlainLine and falls back to a byte loop for other
 * lines.
 */
#include "core/CRecordCursor.h"

#include "core/CheckedScan.h"
#include "core/QuickScan.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{

constexpr size_t SCANF_LINE = 1023;    // characters of a recScanf line
constexpr size_t SCANF2_LINE = 255;    // characters of a recScanf2..4 line
constexpr signed char LAST_BLANK = 32; // recScanf skips bytes at most this, its twins below it

bool atDataEnd(const CRecordCursor& cursor) { return cursor.atEnd() || *cursor.position == 0; }

// Skips leading bytes and answers the length of the line after them, which runs to its line
// feed, a zero byte or the end of the data, whichever comes first.
size_t skipToLine(CRecordCursor& cursor, bool skipBlanks)
{
    while (!atDataEnd(cursor))
    {
        // The signed view makes bytes 0x80..0xFF negative, so they are skipped along with the
        // control bytes. Line feeds are skipped too, which takes the cursor off the line feed
        // where the previous scan left it and passes over empty lines.
        const signed char c = static_cast<signed char>(*cursor.position);
        if (skipBlanks ? c > LAST_BLANK : c >= LAST_BLANK)
        {
            break;
        }
        ++cursor.position;
    }
    const size_t rest = cursor.remaining();
    const auto* feed =
        rest > 0 ? static_cast<const uint8_t*>(std::memchr(cursor.position, '\n', rest)) : nullptr;
    const size_t toFeed = feed != nullptr ? static_cast<size_t>(feed - cursor.position) : rest;
    const auto* zero =
        toFeed > 0 ? static_cast<const uint8_t*>(std::memchr(cursor.position, 0, toFeed)) : nullptr;
    return zero != nullptr ? static_cast<size_t>(zero - cursor.position) : toFeed;
}

// Skips leading bytes, copies the line into the buffer and formats it.
int scanLine(CRecordCursor& cursor, bool skipBlanks, size_t limit, const char* format, va_list args)
{
    const size_t lineLength = skipToLine(cursor, skipBlanks);
    char line[SCANF_LINE + 1];
    // limit must not exceed SCANF_LINE, or the copy would overrun the buffer.
    const size_t length = std::min(lineLength, limit);
    if (length > 0)
    {
        std::memcpy(line, cursor.position, length);
    }
    line[length] = 0;
    // The whole line is passed, not just the copied part: of a 1500-character line recScanf
    // formats 1023, and the other 477 are dropped instead of being read as the next line.
    cursor.position += lineLength;
    int result = 0;
    // quickScan works on a copy of the arguments, because std::vsscanf needs the list still at its
    // first argument when quickScan answers false.
    va_list quick;
    va_copy(quick, args);
    const bool read = quickScan(line, length, format, quick, result);
    va_end(quick);
    return read ? result : std::vsscanf(line, format, args);
}

} // namespace

int recScanf(CRecordCursor& cursor, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = scanLine(cursor, true, SCANF_LINE, format, args);
    va_end(args);
    return result;
}

namespace
{
// A checked scan: 0, with the line passed over, when a number of the line is refused.
int scanChecked(CRecordCursor& cursor,
                bool skipBlanks,
                size_t limit,
                const char* field,
                const char* format,
                va_list args)
{
    // Measured on a copy, so that scanLine reads an accepted line from the caller's unmoved
    // cursor.
    CRecordCursor line = cursor;
    const size_t lineLength = skipToLine(line, skipBlanks);
    if (!scanNumbersHold(line.position, std::min(lineLength, limit), field, format))
    {
        cursor.position = line.position + lineLength;
        return 0;
    }
    return scanLine(cursor, skipBlanks, limit, format, args);
}
} // namespace

int recScanfChecked(CRecordCursor& cursor, const char* field, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = scanChecked(cursor, true, SCANF_LINE, field, format, args);
    va_end(args);
    return result;
}

int recScanf2Checked(CRecordCursor& cursor, const char* field, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = scanChecked(cursor, false, SCANF2_LINE, field, format, args);
    va_end(args);
    return result;
}

void recSkipLine(CRecordCursor& cursor) { cursor.position += skipToLine(cursor, true); }

int recScanf2(CRecordCursor& cursor, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = scanLine(cursor, false, SCANF2_LINE, format, args);
    va_end(args);
    return result;
}

int recScanf3(CRecordCursor& cursor, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = scanLine(cursor, false, SCANF2_LINE, format, args);
    va_end(args);
    return result;
}

int recScanf4(CRecordCursor& cursor, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = scanLine(cursor, false, SCANF2_LINE, format, args);
    va_end(args);
    return result;
}

size_t recRead(void* destination, size_t elementSize, int elementCount, CRecordCursor& cursor)
{
    // A negative count would turn into a huge size_t below, and a zero element size would divide
    // by zero.
    if (cursor.position == nullptr || elementCount <= 0 || elementSize == 0)
    {
        return 0;
    }
    // With 10 bytes left, elements of 4 bytes and 5 of them wanted, 2 are copied and the last 2
    // bytes stay unread.
    const size_t count =
        std::min(static_cast<size_t>(elementCount), cursor.remaining() / elementSize);
    std::memcpy(destination, cursor.position, count * elementSize);
    cursor.position += count * elementSize;
    return count;
}

int recGetc(CRecordCursor& cursor)
{
    if (cursor.atEnd())
    {
        return 0;
    }
    // A zero byte in the record also gives 0 but is consumed, so only atEnd tells it from the end.
    return static_cast<signed char>(*cursor.position++);
}

bool recPlainLine(CRecordCursor& cursor, size_t n, std::string_view& line)
{
    if (n == 0 || cursor.atEnd())
    {
        return false;
    }
    // The longest accepted line is n - 1 characters, a carriage return and a line feed, n + 1
    // bytes in all, so the search need not look past this window.
    const size_t window = std::min(cursor.remaining(), n + 2);
    const auto* feed = static_cast<const uint8_t*>(std::memchr(cursor.position, '\n', window));
    if (feed == nullptr)
    {
        return false;
    }
    size_t length = size_t(feed - cursor.position);
    length -= length > 0 && feed[-1] == '\r' ? 1 : 0;
    if (length >= n || std::memchr(cursor.position, '\r', length) != nullptr ||
        std::memchr(cursor.position, 0, length) != nullptr)
    {
        return false;
    }
    line = std::string_view(reinterpret_cast<const char*>(cursor.position), length);
    cursor.position = feed + 1;
    return true;
}

char* recGets(char* buffer, int n, CRecordCursor& cursor)
{
    std::string_view line;
    if (n > 0 && recPlainLine(cursor, size_t(n), line))
    {
        std::memcpy(buffer, line.data(), line.size());
        buffer[line.size()] = '\n';
        buffer[line.size() + 1] = 0;
        return buffer;
    }
    // Local pointers: the stores into the buffer could otherwise alias the cursor's.
    int i = 0;
    const uint8_t* at = cursor.position;
    const uint8_t* const end = cursor.end;
    // With n = 4, "abcdef\n" comes back as "abcd" and then "ef\n"; dropped carriage returns do not
    // count towards n.
    while (at < end && *at != 0 && *at != '\n' && i < n)
    {
        if (*at != '\r')
        {
            buffer[i++] = static_cast<char>(*at);
        }
        ++at;
    }
    cursor.position = at;
    if (i < n && !cursor.atEnd())
    {
        // The line feed, or the zero that ends the data.
        buffer[i] = static_cast<char>(*cursor.position++);
        i += buffer[i] != 0 ? 1 : 0;
    }
    buffer[std::max(i, 0)] = 0;
    return buffer;
}
