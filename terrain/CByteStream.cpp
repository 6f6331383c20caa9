/*
 * Holds the rarely taken side of the byte streams: patching a value already written, and keeping
 * the first read failure as the reader's error.
 */
#include "terrain/CByteStream.h"

#include <cstdio>
#include <cstring>

void CByteWriter::patchI32(size_t offset, int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
    {
        bytes.at(offset + i) = uint8_t(bits >> (8 * i));
    }
}

// Null data counts as empty, so a read of one byte or more fails.
CByteReader::CByteReader(const std::string& fileName, const uint8_t* data, size_t size)
    : m_fileName(fileName), m_data(data), m_size(data != nullptr ? size : 0)
{
}

bool CByteReader::failShort(size_t size, const char* what)
{
    // Reads after a failure land here too.
    if (failed())
    {
        return false;
    }
    char message[160];
    std::snprintf(message, sizeof message, "expected %s (%zu bytes), found %zu bytes", what, size,
                  remaining());
    return fail(message);
}

bool CByteReader::fail(const char* message) { return failAt(m_offset, message); }

bool CByteReader::failAt(size_t offset, const char* message)
{
    if (!failed())
    {
        char text[256];
        std::snprintf(text, sizeof text, "%s:%zu: %s", m_fileName.c_str(), offset, message);
        m_error = text;
        m_failed = true;
    }
    return false;
}
