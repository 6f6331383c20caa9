#pragma once

#include <cstdint>

// CRC-32/BZIP2: polynomial 0x04C11DB7, most significant bit first, initial value 0xFFFFFFFF,
// final inversion. A length of zero or less gives 0.
uint32_t crc32(const void* bytes, int32_t length);

// Over the string's characters, without the terminator.
uint32_t crc32String(const char* text);

// Over the integer's four bytes, low byte first.
uint32_t crc32Int(int32_t value);
