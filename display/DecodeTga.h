#pragma once

#include <cstdint>

// Decodes a true-colour Truevision TGA image, uncompressed (type 2) or run-length encoded
// (type 10), 24 or 32 bits, either row order, into RGBA pixels from allocTextureRgba, top row
// first. formatIndex becomes 1 for 24 bits; for 32 bits 2, or 3 when any alpha is neither 0 nor
// 255. Only square textures 8 to 256 pixels wide in powers of two are accepted, and every pixel
// and packet must lie inside the file; null otherwise.
uint8_t* decodeTga(const uint8_t* bytes, uint32_t size, int& width, int& height, int& formatIndex);
