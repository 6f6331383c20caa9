/*
 * Builds the mask descriptions of 8-, 16- and 32-bit surface formats and converts single pixels
 * between them and 0xAARRGGBB. A caller turns a format's masks into shifts and widths with
 * layoutOf, then passes that layout to encodeArgb and decodeArgb for each pixel. No state is kept
 * between calls. The conversions expect channels of at most 8 bits, so they do not suit
 * formatPalette8, which has no masks, or formatZ16, whose mask is 16 bits wide.
 */
#include "platform/SurfaceFormat.h"

#include "platform/D3DTypes.h"

namespace
{

SurfacePixelFormat rgbFormat(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    SurfacePixelFormat format;
    format.flags = DDPF_RGB | (a != 0 ? DDPF_ALPHAPIXELS : 0);
    format.bitCount = bits;
    format.redMask = r;
    format.greenMask = g;
    format.blueMask = b;
    format.alphaMask = a;
    return format;
}

// Puts the value at the top of a byte and fills the rest with copies of its bits, so that full
// intensity becomes 255. With 5 bits, 0x10 becomes 0x80, then 0x80 | 0x04 = 0x84. A width of 0
// gives 255, which makes formats without alpha opaque.
uint32_t widen(uint32_t value, uint32_t bits)
{
    if (bits == 0)
    {
        return 255;
    }
    uint32_t wide = value << (8 - bits);
    for (uint32_t filled = bits; filled < 8; filled += bits)
    {
        wide |= wide >> filled;
    }
    return wide & 0xFF;
}

uint32_t narrow(uint32_t value8, const ChannelLayout& channel)
{
    return channel.bits == 0 ? 0 : (value8 >> (8 - channel.bits)) << channel.shift;
}

uint32_t field(uint32_t pixel, const ChannelLayout& channel)
{
    return (pixel >> channel.shift) & ((1u << channel.bits) - 1);
}

} // namespace

SurfacePixelFormat formatRgb565() { return rgbFormat(16, 0xF800, 0x07E0, 0x001F, 0); }

SurfacePixelFormat formatRgb555() { return rgbFormat(16, 0x7C00, 0x03E0, 0x001F, 0); }

SurfacePixelFormat formatArgb1555() { return rgbFormat(16, 0x7C00, 0x03E0, 0x001F, 0x8000); }

SurfacePixelFormat formatArgb4444() { return rgbFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000); }

SurfacePixelFormat formatRgb332() { return rgbFormat(8, 0xE0, 0x1C, 0x03, 0); }

SurfacePixelFormat formatXrgb8888() { return rgbFormat(32, 0xFF0000, 0xFF00, 0xFF, 0); }

SurfacePixelFormat formatArgb8888() { return rgbFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000); }

SurfacePixelFormat formatPalette8()
{
    SurfacePixelFormat format;
    format.flags = DDPF_PALETTEINDEXED8 | DDPF_RGB;
    format.bitCount = 8;
    return format;
}

SurfacePixelFormat formatZ16()
{
    SurfacePixelFormat format;
    format.flags = DDPF_ZBUFFER;
    format.bitCount = 16;
    format.redMask = 0xFFFF;
    return format;
}

// Counts the zeros below the lowest set bit, then the run of ones above them: 0x07E0 gives shift 5
// and 6 bits.
ChannelLayout channelOfMask(uint32_t mask)
{
    ChannelLayout channel;
    // The first loop below would never end on a zero mask.
    if (mask == 0)
    {
        return channel;
    }
    while ((mask & 1) == 0)
    {
        mask >>= 1;
        ++channel.shift;
    }
    while ((mask & 1) != 0)
    {
        mask >>= 1;
        ++channel.bits;
    }
    return channel;
}

PixelLayout layoutOf(const SurfacePixelFormat& format)
{
    return {channelOfMask(format.redMask), channelOfMask(format.greenMask),
            channelOfMask(format.blueMask), channelOfMask(format.alphaMask)};
}

// In 5-6-5, 0xFFFF8000 becomes 0xF800 | 0x0400 = 0xFC00; decodeArgb returns 0xFFFF8200 for it, as
// green's 6 bits repeat.
uint32_t encodeArgb(const PixelLayout& layout, uint32_t argb)
{
    return narrow((argb >> 24) & 0xFF, layout.alpha) | narrow((argb >> 16) & 0xFF, layout.red) |
           narrow((argb >> 8) & 0xFF, layout.green) | narrow(argb & 0xFF, layout.blue);
}

uint32_t decodeArgb(const PixelLayout& layout, uint32_t pixel)
{
    const uint32_t a = widen(field(pixel, layout.alpha), layout.alpha.bits);
    const uint32_t r = widen(field(pixel, layout.red), layout.red.bits);
    const uint32_t g = widen(field(pixel, layout.green), layout.green.bits);
    const uint32_t b = widen(field(pixel, layout.blue), layout.blue.bits);
    return (a << 24) | (r << 16) | (g << 8) | b;
}
