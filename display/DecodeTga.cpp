/*
 * Turns a TGA file held in memory into a new RGBA pixel block. The header is checked first, then
 * run-length packets are expanded into a buffer kept per thread, or the plain pixel data is
 * checked for length, so that the copying loop reads the same layout in both cases. Pixel memory
 * is allocated only after those checks, so no later step can fail and leave it behind. The outputs
 * are written only on success.
 */
#include "display/DecodeTga.h"

#include "display/CTexture.h"

#include <vector>

namespace
{

constexpr uint32_t TGA_HEADER_BYTES = 18;
constexpr uint8_t TGA_TRUE_COLOUR = 2;
constexpr uint8_t TGA_RLE_TRUE_COLOUR = 10;
constexpr uint8_t TGA_TOP_FIRST = 0x20;
constexpr uint8_t TGA_RIGHT_TO_LEFT = 0x10;

// A power of two has a single bit set: 64 & 63 is 0, while 96 & 95 is 64 and is refused. The lower
// bound also turns away negative sizes.
bool isTextureSize(int w, int h) { return w == h && w >= 8 && w <= 256 && (w & (w - 1)) == 0; }

// Expands the packet stream into exactly count pixels; false when the file ends first.
bool expandRle(const uint8_t* from,
               const uint8_t* end,
               uint32_t bytesPerPixel,
               size_t count,
               std::vector<uint8_t>& out)
{
    out.resize(count * bytesPerPixel);
    size_t done = 0;
    while (done < count)
    {
        if (from >= end)
        {
            return false;
        }
        const uint8_t header = *from++;
        // Headers below 128 announce header + 1 separate pixels, the others one pixel repeated
        // header - 127 times: 2 means three pixels follow, 130 means one pixel is used three
        // times.
        const size_t run = header < 128 ? header + 1u : header - 127u;
        // A packet may run past the last pixel; the surplus is not written, which keeps the copy
        // inside out.
        const size_t take = std::min(run, count - done);
        if (header < 128)
        {
            // The whole packet must be in the file, even the part that take cuts off.
            if (static_cast<size_t>(end - from) < run * bytesPerPixel)
            {
                return false;
            }
            std::copy(from, from + take * bytesPerPixel, out.begin() + done * bytesPerPixel);
            from += run * bytesPerPixel;
        }
        else
        {
            if (static_cast<size_t>(end - from) < bytesPerPixel)
            {
                return false;
            }
            for (size_t i = 0; i < take; ++i)
            {
                std::copy(from, from + bytesPerPixel, out.begin() + (done + i) * bytesPerPixel);
            }
            from += bytesPerPixel;
        }
        done += take;
    }
    return true;
}

} // namespace

uint8_t* decodeTga(const uint8_t* bytes, uint32_t size, int& width, int& height, int& formatIndex)
{
    if (bytes == nullptr || size < TGA_HEADER_BYTES)
    {
        return nullptr;
    }
    const uint8_t depth = bytes[16];
    const uint8_t type = bytes[2];
    // Sizes are stored low byte first: 0 and 1 make 256. A value with the top bit set becomes
    // negative and fails the size test.
    const int w = static_cast<int16_t>(bytes[12] | (bytes[13] << 8));
    const int h = static_cast<int16_t>(bytes[14] | (bytes[15] << 8));
    if ((depth != 24 && depth != 32) || (type != TGA_TRUE_COLOUR && type != TGA_RLE_TRUE_COLOUR) ||
        !isTextureSize(w, h))
    {
        return nullptr;
    }
    const uint32_t bytesPerPixel = depth / 8;
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    // The first header byte is the length of an identification field between header and pixels.
    const uint32_t start = TGA_HEADER_BYTES + bytes[0];
    // Must come before size - start below, which is unsigned and would wrap round.
    if (start > size)
    {
        return nullptr;
    }
    const uint8_t* data = bytes + start;
    // Kept from one picture to the next: a fresh 256 x 256 room is mapped and faulted in page by
    // page at every load (fonts and textures decode again at every mission load).
    thread_local std::vector<uint8_t> expanded;
    if (type == TGA_RLE_TRUE_COLOUR)
    {
        if (!expandRle(data, bytes + size, bytesPerPixel, count, expanded))
        {
            return nullptr;
        }
        // Points into the thread's buffer, which the next run-length picture on this thread
        // overwrites.
        data = expanded.data();
    }
    else if (size - start < count * bytesPerPixel)
    {
        return nullptr;
    }
    uint8_t* pixels = allocTextureRgba(count * 4);
    if (pixels == nullptr)
    {
        return nullptr;
    }
    const bool topFirst = (bytes[17] & TGA_TOP_FIRST) != 0;
    const bool rightToLeft = (bytes[17] & TGA_RIGHT_TO_LEFT) != 0;
    const size_t rowBytes = static_cast<size_t>(w) * bytesPerPixel;
    bool partialAlpha = false;
    for (int row = 0; row < h; ++row)
    {
        const int y = topFirst ? row : h - 1 - row;
        const uint8_t* s = data + static_cast<size_t>(row) * rowBytes;
        uint8_t* const line = pixels + static_cast<size_t>(y) * w * 4;
        // A right-to-left row is written from its last pixel back.
        const int first = rightToLeft ? w - 1 : 0;
        const int step = rightToLeft ? -1 : 1;
        if (depth == 24)
        {
            for (int column = 0, x = first; column < w; ++column, s += 3, x += step)
            {
                uint8_t* const d = line + static_cast<size_t>(x) * 4;
                // The file holds blue, green, red; the result holds red, green, blue.
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
                d[3] = 255;
            }
            continue;
        }
        uint8_t inBetween = 0; // set by an alpha other than 0 and 255
        for (int column = 0, x = first; column < w; ++column, s += 4, x += step)
        {
            uint8_t* const d = line + static_cast<size_t>(x) * 4;
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = s[3];
            inBetween |= static_cast<uint8_t>(s[3] != 0 && s[3] != 255);
        }
        partialAlpha = partialAlpha || inBetween != 0;
    }
    // Alpha of only 0 and 255 gives 2; a single value between them, such as 128, gives 3.
    formatIndex = depth == 24 ? 1 : (partialAlpha ? 3 : 2);
    width = w;
    height = h;
    return pixels;
}
