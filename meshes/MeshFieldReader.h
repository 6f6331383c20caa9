#pragma once

#include "core/CRecordCursor.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Reads the field groups of a mesh file record in either form. Binary: the values' bytes,
// little-endian, strings up to their zero byte. Text: typed lines ("\tfloat\t1.000000,\t...")
// split at blanks, tabs, line ends, commas and double quotes, a ';' token ending the line; whole
// lines are read until the field is filled. Every read is false when the data ends first.
class CMeshFieldReader
{
  public:
    CMeshFieldReader(CRecordCursor& cursor, bool text) : m_cursor(cursor), m_text(text) {}

    // Fills bytes bytes of destination with the next values.
    bool read(void* destination, size_t bytes);
    bool readWord(int16_t& value) { return read(&value, sizeof(value)); }
    bool readLong(int32_t& value) { return read(&value, sizeof(value)); }
    // Floats are refused when they are not finite.
    bool readFloats(float* values, size_t count);
    // A string of at most size - 1 characters (a longer one is cut), always terminated.
    bool readString(char* destination, size_t size);

    // Text form: from now on every value read is also appended to fields in the binary form's
    // bytes (a string whole, with its zero), so that the binary form of fields reads alike.
    void copyFieldsTo(std::string* fields) { m_fields = fields; }

  private:
    enum class FieldType
    {
        NONE,
        BYTE,
        WORD,
        LONG,
        FLOAT,
        STRING,
    };

    // Appends the values of the next text line; false at the end of the data.
    bool stageLine();
    void stageTokens(std::string_view line);
    // Writes the token's value in the binary form to out, by the current type; the byte count.
    // The token lies in a line ending at lineEnd.
    size_t stageValue(std::string_view token, const char* lineEnd, char* out);
    // The field type a token names, NONE for a value.
    static FieldType typeWord(std::string_view token);

    CRecordCursor& m_cursor;
    bool m_text;
    std::string m_staged; // bytes of the text lines read for the current field
    FieldType m_type = FieldType::NONE;
    std::string* m_fields = nullptr; // see copyFieldsTo
};
