/*
 * Computes a 32-bit CRC byte by byte, highest bit first, through a table built at compile time;
 * the string and integer forms both feed their bytes to crc32.
 */
#include "core/Crc32.h"

#include <array>
#include <cstring>

namespace
{

constexpr uint32_t POLYNOMIAL = 0x04C11DB7;

constexpr std::array<uint32_t, 256> makeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t v = i << 24;
        for (int bit = 0; bit < 8; ++bit)
        {
            // Index 1 starts as 0x01000000, reaches 0x80000000 after seven shifts, and the eighth
            // leaves POLYNOMIAL itself.
            v = (v & 0x80000000u) != 0 ? (v << 1) ^ POLYNOMIAL : v << 1;
        }
        table[i] = v;
    }
    return table;
}

constexpr std::array<uint32_t, 256> CRC_TABLE = makeTable();

} // namespace

uint32_t crc32(const void* bytes, int32_t length)
{
    if (length <= 0)
    {
        return 0;
    }
    const auto* byte = static_cast<const uint8_t*>(bytes);
    uint32_t c = 0xFFFFFFFFu;
    for (int32_t i = 0; i < length; ++i)
    {
        c = (c << 8) ^ CRC_TABLE[(c >> 24) ^ byte[i]];
    }
    return ~c;
}

uint32_t crc32String(const char* text)
{
    const size_t length = std::strlen(text);
    return crc32(text, length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length));
}

uint32_t crc32Int(int32_t value)
{
    // Shifting takes the lowest byte first whatever the byte order of the machine, so 1 is hashed
    // as the bytes 1, 0, 0, 0.
    const auto word = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                              static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
    return crc32(bytes, 4);
}
