#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Little-endian output of the terrain file's binary body, collected in memory so that the file
// is replaced only once the whole of it exists.
class CByteWriter
{
  public:
    void writeI32(int32_t value);
    void writeU16(uint16_t value);
    void writeF32(float value);
    void writeF64(double value);
    void writeBytes(const void* data, size_t size);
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

    bool readI32(int32_t& value, const char* what);
    bool readU16(uint16_t& value, const char* what);
    bool readF32(float& value, const char* what);
    bool readF64(double& value, const char* what);
    bool readBytes(void* destination, size_t size, const char* what);
    bool skip(size_t size, const char* what);
    // Records "file:offset: message" and answers false.
    bool fail(const char* message);
    // The same for a field read earlier, at its own offset.
    bool failAt(size_t offset, const char* message);

    size_t offset() const { return m_offset; }
    size_t remaining() const { return m_size - m_offset; }
    const uint8_t* position() const { return m_data + m_offset; }
    bool failed() const { return !m_error.empty(); }
    const std::string& error() const { return m_error; }

  private:
    std::string m_fileName;
    const uint8_t* m_data;
    size_t m_size;
    size_t m_offset = 0;
    std::string m_error;
};
