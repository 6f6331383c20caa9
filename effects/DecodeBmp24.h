#pragma once

#include <cstdint>

// Decodes an uncompressed 24-bit Windows bitmap (54-byte header, rows bottom-up, each padded to
// 4 bytes, pixel data read from byte 54 whatever the header's offset says) into RGBA pixels from
// allocTextureRgba, top row first, alpha 255. Null, with width and height untouched, for any
// other file: not "BM", not 24 bits, a size of 0 or less, or fewer bytes than the rows need.
uint8_t* decodeBmp24(const uint8_t* bytes, uint32_t size, int* width, int* height);
