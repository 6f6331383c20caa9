/*
 * Holds a square texture in a display's pixel format and keeps its mip levels in step with the top
 * one. An upload packs RGBA bytes into the locked top level, then rebuildLevel derives each
 * smaller level from the one above it by averaging blocks of four pixels. The channel helpers
 * widen and narrow by plain shifts, so the low bits are truncated rather than rounded.
 */
#include "display/CDeviceTexture.h"

#include <bit>
#include <cstring>

CNamedHeap gVramHeap("Vram", 0, 0);

namespace
{

constexpr int MAX_LEVELS = 8;

uint32_t readValue(const uint8_t* at, uint32_t bytes)
{
    uint32_t value = 0;
    for (uint32_t i = 0; i < bytes; ++i)
    {
        // The lowest address holds the lowest byte: 0x34, 0x12 reads as 0x1234. writeValue uses
        // the same order.
        value |= static_cast<uint32_t>(at[i]) << (8 * i);
    }
    return value;
}

void writeValue(uint8_t* at, uint32_t bytes, uint32_t value)
{
    for (uint32_t i = 0; i < bytes; ++i)
    {
        at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// A channel widened to 8 bits by shifting, as the mip builder and the 5-6-5 reader do.
uint32_t channel8(uint32_t pixel, uint32_t shift, uint32_t bits)
{
    // The mask removes the channels above this one. A full 5-bit channel, 31, becomes 248 and not
    // 255, as the low bits are filled with zeros. A channel the format lacks reads as 0.
    return bits == 0 ? 0 : ((pixel >> shift) << (8 - bits)) & 0xFF;
}

uint32_t channelBits(uint32_t value8, uint32_t shift, uint32_t bits)
{
    return bits == 0 ? 0 : (value8 >> (8 - bits)) << shift;
}

} // namespace

CDeviceTexture::CDeviceTexture(int size, const PixelFormatInfo& format, bool mipMapped, int stage)
    : pixelFormat(&format), textureStage(stage)
{
    int bitsNeeded = 0;
    while ((1 << bitsNeeded) < size)
    {
        ++bitsNeeded;
    }
    // The size is rounded up to a power of two: 100 becomes 128. A mip-mapped 256 has 8 bits and
    // so 6 levels, from 256 down to 8.
    width = height = 1 << bitsNeeded;
    levelCount = mipMapped ? std::min(std::max(bitsNeeded - 2, 1), MAX_LEVELS) : 1;
    surface = std::make_unique<CSurface>(width, height, format.format, levelCount);
}

void CDeviceTexture::upload(const uint8_t* pixels, int x, int y, int w, int h)
{
    // A rectangle reaching outside the texture is ignored as a whole, not trimmed.
    if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > width || y + h > height)
    {
        return;
    }
    int pitch = 0;
    uint8_t* bits = surface->lock(pitch);
    if (bits == nullptr)
    {
        return;
    }
    const PixelFormatInfo& f = *pixelFormat;
    const uint32_t ab = f.alphaBits, rb = f.redBits, gb = f.greenBits, bb = f.blueBits;
    // The channels are stacked by their widths alone, with blue lowest, then green, red and alpha.
    // In 5-6-5, red 255, green 128 and blue 0 give 0xFC00.
    const auto pack = [=](const uint8_t* s)
    {
        return (ab == 0 ? 0 : (uint32_t{s[3]} >> (8 - ab)) << (rb + gb + bb)) |
               ((uint32_t{s[0]} >> (8 - rb)) << (gb + bb)) | ((uint32_t{s[1]} >> (8 - gb)) << bb) |
               (uint32_t{s[2]} >> (8 - bb));
    };
    for (int r = 0; r < h; ++r)
    {
        // The source holds the whole texture, not just the rectangle, so it is indexed with the
        // same x and y as the target.
        const uint8_t* from = pixels + (static_cast<size_t>(y + r) * width + x) * 4;
        uint8_t* to =
            bits + static_cast<size_t>(y + r) * pitch + static_cast<size_t>(x) * f.bytesPerPixel;
        if (f.bytesPerPixel == 2)
        {
            // The 16-bit formats, the usual case: one little-endian store a pixel.
            static_assert(std::endian::native == std::endian::little);
            for (int c = 0; c < w; ++c, from += 4, to += 2)
            {
                const auto value = static_cast<uint16_t>(pack(from));
                std::memcpy(to, &value, sizeof value);
            }
            continue;
        }
        for (int c = 0; c < w; ++c, from += 4, to += f.bytesPerPixel)
        {
            writeValue(to, f.bytesPerPixel, pack(from));
        }
    }
    surface->unlock();
    // This comes after the unlock because rebuildLevel locks the parent itself. The levels go from
    // large to small, since each is computed from the one just finished.
    for (CSurface* parent = surface.get(); parent->nextLevel() != nullptr;
         parent = parent->nextLevel())
    {
        rebuildLevel(*parent, *parent->nextLevel());
    }
}

void CDeviceTexture::rebuildLevel(CSurface& parent, CSurface& child)
{
    int parentPitch = 0;
    int childPitch = 0;
    const uint8_t* from = parent.lock(parentPitch);
    uint8_t* to = child.lock(childPitch);
    if (from != nullptr && to != nullptr)
    {
        const PixelFormatInfo& f = *pixelFormat;
        const uint32_t bytes = f.format.bitCount / 8;
        const uint32_t shifts[4] = {f.redShift, f.greenShift, f.blueShift, f.alphaShift};
        const uint32_t widths[4] = {f.redBits, f.greenBits, f.blueBits, f.alphaBits};
        for (int j = 0; j < child.height(); ++j)
        {
            for (int i = 0; i < child.width(); ++i)
            {
                uint32_t quad[4];
                for (int k = 0; k < 4; ++k)
                {
                    // The low bit of k picks the column and the high bit the row of the 2 x 2
                    // block.
                    const int px = 2 * i + (k & 1);
                    const int py = 2 * j + (k >> 1);
                    quad[k] = readValue(from + static_cast<size_t>(py) * parentPitch +
                                            static_cast<size_t>(px) * bytes,
                                        bytes);
                }
                uint32_t value = 0;
                for (int c = 0; c < 4; ++c)
                {
                    // Channels are averaged separately so that no carry spills into a neighbour.
                    // Two 5-bit values of 31 and two of 0 sum to 496, average 124 and are stored
                    // as 15.
                    uint32_t sum = 0;
                    for (uint32_t pixel : quad)
                    {
                        sum += channel8(pixel, shifts[c], widths[c]);
                    }
                    value |= channelBits(sum / 4, shifts[c], widths[c]);
                }
                writeValue(to + static_cast<size_t>(j) * childPitch +
                               static_cast<size_t>(i) * bytes,
                           bytes, value);
            }
        }
    }
    parent.unlock();
    child.unlock();
}

uint16_t CDeviceTexture::readPixel565(int x, int y)
{
    if (surface->isLost())
    {
        return 0;
    }
    const PixelFormatInfo& f = *pixelFormat;
    const uint32_t p = surface->pixel(x, y);
    // Going through 8 bits brings any channel width to 5-6-5: a 4-bit 15 becomes 240, then 30,
    // while a 5-bit value comes back unchanged.
    const uint32_t r = channel8(p, f.redShift, f.redBits) >> 3;
    const uint32_t g = channel8(p, f.greenShift, f.greenBits) >> 2;
    const uint32_t b = channel8(p, f.blueShift, f.blueBits) >> 3;
    return static_cast<uint16_t>((r << 11) | (g << 5) | b);
}
