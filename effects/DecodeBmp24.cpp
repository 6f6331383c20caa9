/*
 * Checks header and data size before allocating, then copies the file's rows from last to first
 * into the output while swapping blue and red. Width and height are written only on success.
 */
#include "effects/DecodeBmp24.h"

#include "display/CTexture.h"

namespace
{

constexpr uint32_t BMP_HEADER_BYTES = 54;

int32_t readI32(const uint8_t* at)
{
    return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
                                (static_cast<uint32_t>(at[2]) << 16) |
                                (static_cast<uint32_t>(at[3]) << 24));
}

} // namespace

uint8_t* decodeBmp24(const uint8_t* bytes, uint32_t size, int* width, int* height)
{
    if (bytes == nullptr || size < BMP_HEADER_BYTES || bytes[0] != 'B' || bytes[1] != 'M' ||
        (bytes[28] | (bytes[29] << 8)) != 24)
    {
        return nullptr;
    }
    // A negative height, which marks a top-down bitmap, is refused below.
    const int32_t w = readI32(bytes + 18);
    const int32_t h = readI32(bytes + 22);
    if (w <= 0 || h <= 0)
    {
        return nullptr;
    }
    // The outer modulo turns a pad of 4 into 0: w = 5 needs 15 + 1 bytes, w = 4 exactly 12.
    const uint64_t pad = (4 - (3 * static_cast<uint64_t>(w)) % 4) % 4;
    const uint64_t rowBytes = 3 * static_cast<uint64_t>(w) + pad;
    // 64-bit arithmetic holds the largest product, and the subtraction cannot wrap because size
    // was checked above.
    if (rowBytes * static_cast<uint64_t>(h) > size - BMP_HEADER_BYTES)
    {
        return nullptr;
    }
    uint8_t* pixels = allocTextureRgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    if (pixels == nullptr)
    {
        return nullptr;
    }
    const uint8_t* from = bytes + BMP_HEADER_BYTES;
    for (int32_t y = h - 1; y >= 0; --y)
    {
        uint8_t* to = pixels + static_cast<size_t>(y) * static_cast<size_t>(w) * 4;
        for (int32_t x = 0; x < w; ++x, from += 3, to += 4)
        {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = 255;
        }
        from += pad;
    }
    *width = w;
    *height = h;
    return pixels;
}
