#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// A reading position inside a record. Every reading call advances it past what it consumed and
// none moves it past the record's end.
struct CRecordCursor
{
    CRecordCursor() = default;
    CRecordCursor(const uint8_t* data, size_t size) : position(data), end(data + size) {}

    bool atEnd() const { return position >= end; }
    size_t remaining() const { return atEnd() ? 0 : static_cast<size_t>(end - position); }

    const uint8_t* position = nullptr;
    const uint8_t* end = nullptr;
};

// scanf over the record's next line: skips every byte at most 32 as a signed byte (blanks,
// control bytes and bytes 0x80..0xFF), takes the text up to the next line feed (at most 1023
// characters; a longer line is cut) and hands it to sscanf. The cursor is left on the line feed.
// Returns what sscanf returns: -1 at the end of the data.
int recScanf(CRecordCursor& cursor, const char* format, ...) __attribute__((format(scanf, 2, 3)));

// Where recScanf leaves the cursor, without formatting the line: past the bytes it skips and
// the line after them, on its line feed.
void recSkipLine(CRecordCursor& cursor);

// As recScanf, but only bytes below 32 are skipped, so a leading blank reaches the format, and the
// line holds at most 255 characters.
int recScanf2(CRecordCursor& cursor, const char* format, ...) __attribute__((format(scanf, 2, 3)));
int recScanf3(CRecordCursor& cursor, const char* format, ...) __attribute__((format(scanf, 2, 3)));
int recScanf4(CRecordCursor& cursor, const char* format, ...) __attribute__((format(scanf, 2, 3)));

// fread: copies whole elements while the record holds them; returns the elements copied.
size_t recRead(void* destination, size_t elementSize, int elementCount, CRecordCursor& cursor);

// The next byte, sign-extended (0xFF gives -1); 0 at the end of the record, where it stays.
int recGetc(CRecordCursor& cursor);

// fgets: up to n characters of the next line, carriage returns dropped, the line feed kept when it
// fits; a longer line comes back in pieces of n characters. The buffer holds n + 1 bytes and is
// always terminated; an empty string means the end of the data.
char* recGets(char* buffer, int n, CRecordCursor& cursor);

// The usual line, read in place: shorter than n characters and ending in a line feed (a carriage
// return before it allowed), with no other carriage return and no zero in it. True with line
// holding its characters before the line end and the cursor past the line feed; false, moving
// nothing, for any other line (recGets reads those).
bool recPlainLine(CRecordCursor& cursor, size_t n, std::string_view& line);
