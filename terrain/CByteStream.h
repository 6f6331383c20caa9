#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The file's fields are stored in the host's order: every platform we build for is little-endian.
static_assert(std::endian::native == std::endian::little, "the terrain file is little-endian");

// Little-endian output of the terrain file's binary body, collected in memory so that the file
// is replaced only once the whole of it exists.
class CByteWriter
{
  public:
    void writeI32(int32_t value) { writeBytes(&value, 4); }
    void writeU16(uint16_t value) { writeBytes(&value, 2); }
    void writeF32(float value) { writeBytes(&value, 4); }
    void writeF64(double value) { writeBytes(&value, 8); }
    // Inlined for the same reason as the reader's: a fixed-size field becomes a store.
    [[gnu::always_inline]] void writeBytes(const void* data, size_t size)
    {
        const auto* const first = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), first, first + size);
    }
    void writeTag(const char (&tag)[5]) { writeBytes(tag, 4); }
    // Overwrites four bytes already written at the offset.
    void patchI32(size_t offset, int32_t value);

    size_t size() const { return bytes.size(); }

    std::vector<uint8_t> bytes;
};

// Little-endian input with every read checked against the end. The first failure is kept as a
// message naming the file and the offset; later reads then fail too.
class CByteReader
{
  public:
    CByteReader(const std::string& fileName, const uint8_t* data, size_t size);

    bool readI32(int32_t& value, const char* what) { return readBytes(&value, 4, what); }
    bool readU16(uint16_t& value, const char* what) { return readBytes(&value, 2, what); }
    bool readF32(float& value, const char* what) { return readBytes(&value, 4, what); }
    bool readF64(double& value, const char* what) { return readBytes(&value, 8, what); }
    // `count` 16-bit values at once.
    bool readU16s(uint16_t* values, size_t count, const char* what)
    {
        return readBytes(values, 2 * count, what);
    }
    // Inlined into every field read of the file's hundreds of thousands, so that a fixed-size
    // copy becomes a move.
    [[gnu::always_inline]] bool readBytes(void* destination, size_t size, const char* what)
    {
        const uint8_t* start = position();
        if (!skip(size, what))
        {
            return false;
        }
        if (size != 0)
        {
            std::memcpy(destination, start, size);
        }
        return true;
    }
    [[gnu::always_inline]] bool skip(size_t size, const char* what)
    {
        if (size > remaining() || m_failed) [[unlikely]]
        {
            return failShort(size, what);
        }
        m_offset += size;
        return true;
    }
    // Records "file:offset: message" and answers false.
    bool fail(const char* message);
    // The same for a field read earlier, at its own offset.
    bool failAt(size_t offset, const char* message);

    size_t offset() const { return m_offset; }
    size_t remaining() const { return m_size - m_offset; }
    const uint8_t* position() const { return m_data + m_offset; }
    bool failed() const { return m_failed; }
    const std::string& error() const { return m_error; }

  private:
    // The failure of a read that wants more bytes than remain (or follows a failure).
    bool failShort(size_t size, const char* what);

    std::string m_fileName;
    const uint8_t* m_data;
    size_t m_size;
    size_t m_offset = 0;
    bool m_failed = false;
    std::string m_error;
};
