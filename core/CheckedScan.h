#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct CRecordCursor;

// The numbers of object, vehicle and weapon files are read by the record scans and checked
// before they are taken (recScanfChecked below). A number that its field cannot
// hold is refused: NaN, an infinity or a float beyond the float range (the %f fields), an integer
// beyond 32 bits or NaN and infinities where an integer is wanted (the %d and %i fields). Every
// other text keeps what the scan makes of it. A refusal names its file, line, field and text;
// the object loader reports the first one of a build and gives no object.

// While it lives, names the record being read, so that a value refused in it names its file and
// line. Records read inside others (a chassis inside its car file) name their own.
class CRecordInReading
{
  public:
    CRecordInReading(std::string name, const uint8_t* data, size_t size);
    ~CRecordInReading();
    CRecordInReading(const CRecordInReading&) = delete;
    CRecordInReading& operator=(const CRecordInReading&) = delete;
};

// While it lives, keeps the first value refused; the innermost of nested ones keeps it.
// Refusals made outside every one are counted and dropped.
class CValueRefusals
{
  public:
    CValueRefusals();
    ~CValueRefusals();
    CValueRefusals(const CValueRefusals&) = delete;
    CValueRefusals& operator=(const CValueRefusals&) = delete;

    // "<file>:<line>: <reason>", or the reason alone for a value outside every record in
    // reading; empty while nothing was refused.
    const std::string& first() const { return m_first; }

  private:
    friend void refuseValue(const uint8_t* at, const std::string& reason);
    std::string m_first;
};

// Refuses the value that stands at `at` for the reason.
void refuseValue(const uint8_t* at, const std::string& reason);

// Refusals made so far: readers that keep what they read for bytes seen again keep nothing that
// a refusal came from, so that the same bytes are refused again.
uint64_t valueRefusalCount();

// recScanf and recScanf2 (core/CRecordCursor.h) over the numbers of object, vehicle and weapon
// files: the numbers that the format converts are checked first (scanNumbersHold). A number
// refused there converts nothing: the line is passed over as the scan passes it and the result is
// 0, so the field keeps its value. field names the value in the refusal; null names it by the
// line's first word.
int recScanfChecked(CRecordCursor& cursor, const char* field, const char* format, ...)
    __attribute__((format(scanf, 3, 4)));
int recScanf2Checked(CRecordCursor& cursor, const char* field, const char* format, ...)
    __attribute__((format(scanf, 3, 4)));

// Checks the numbers that the scanf format would convert from the line (length characters at
// line, a record scan's line): true when every one of them is one its field holds, else false
// with the first that is not refused. field names the value in the refusal; null names it by the
// line's first word. Formats hold blanks, plain characters and the conversions %d, %i, %f, %s,
// %c and %[...], with widths; a format with any other conversion is not checked.
bool scanNumbersHold(const uint8_t* line, size_t length, const char* field, const char* format);

// Refuses the name when it is the file that the record in reading at `at` was loaded as (case
// ignored): a file that names itself is refused rather than read in its own reading.
bool refuseOwnName(const uint8_t* at, const char* field, const char* name);
