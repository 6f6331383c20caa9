#include "terrain/CByteStream.h"

#include <cstdio>
#include <cstring>

void CByteWriter::writeI32(int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    const uint8_t out[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16),
                            uint8_t(bits >> 24)};
    writeBytes(out, 4);
}

void CByteWriter::writeU16(uint16_t value)
{
    const uint8_t out[2] = {uint8_t(value), uint8_t(value >> 8)};
    writeBytes(out, 2);
}

void CByteWriter::writeF32(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    writeI32(static_cast<int32_t>(bits));
}

void CByteWriter::writeF64(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    writeI32(static_cast<int32_t>(uint32_t(bits)));
    writeI32(static_cast<int32_t>(uint32_t(bits >> 32)));
}

void CByteWriter::writeBytes(const void* data, size_t size)
{
    const auto* begin = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), begin, begin + size);
}

void CByteWriter::patchI32(size_t offset, int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
    {
        bytes.at(offset + i) = uint8_t(bits >> (8 * i));
    }
}

CByteReader::CByteReader(const std::string& fileName, const uint8_t* data, size_t size)
    : m_fileName(fileName), m_data(data), m_size(data != nullptr ? size : 0)
{
}

bool CByteReader::readBytes(void* destination, size_t size, const char* what)
{
    const size_t start = m_offset;
    if (!skip(size, what))
    {
        return false;
    }
    std::memcpy(destination, m_data + start, size);
    return true;
}

bool CByteReader::skip(size_t size, const char* what)
{
    if (!failed() && size > remaining())
    {
        char message[160];
        std::snprintf(message, sizeof message, "expected %s (%zu bytes), found %zu bytes", what,
                      size, remaining());
        return fail(message);
    }
    if (failed())
    {
        return false;
    }
    m_offset += size;
    return true;
}

bool CByteReader::readI32(int32_t& value, const char* what)
{
    uint8_t in[4];
    if (!readBytes(in, 4, what))
    {
        return false;
    }
    value = static_cast<int32_t>(uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 |
                                 uint32_t(in[3]) << 24);
    return true;
}

bool CByteReader::readU16(uint16_t& value, const char* what)
{
    uint8_t in[2];
    if (!readBytes(in, 2, what))
    {
        return false;
    }
    value = static_cast<uint16_t>(in[0] | in[1] << 8);
    return true;
}

bool CByteReader::readF32(float& value, const char* what)
{
    int32_t bits = 0;
    if (!readI32(bits, what))
    {
        return false;
    }
    std::memcpy(&value, &bits, 4);
    return true;
}

bool CByteReader::readF64(double& value, const char* what)
{
    uint8_t in[8];
    if (!readBytes(in, 8, what))
    {
        return false;
    }
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
    {
        bits = bits << 8 | in[i];
    }
    std::memcpy(&value, &bits, 8);
    return true;
}

bool CByteReader::fail(const char* message) { return failAt(m_offset, message); }

bool CByteReader::failAt(size_t offset, const char* message)
{
    if (!failed())
    {
        char text[256];
        std::snprintf(text, sizeof text, "%s:%zu: %s", m_fileName.c_str(), offset, message);
        m_error = text;
    }
    return false;
}
