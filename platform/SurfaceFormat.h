#pragma once

#include <cstdint>

// A surface's pixel layout as a driver describes it (DDPIXELFORMAT): flags, FourCC code, bit count
// and the four channel masks. For a z-buffer format bitCount is the depth and redMask the z mask.
struct SurfacePixelFormat
{
    uint32_t size = 32;
    uint32_t flags = 0;
    uint32_t fourCC = 0;
    uint32_t bitCount = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t alphaMask = 0;

    bool operator==(const SurfacePixelFormat&) const = default;
};
static_assert(sizeof(SurfacePixelFormat) == 32, "DDPIXELFORMAT is 32 bytes");

SurfacePixelFormat formatRgb565();
SurfacePixelFormat formatRgb555();
SurfacePixelFormat formatArgb1555();
SurfacePixelFormat formatArgb4444();
SurfacePixelFormat formatRgb332();
SurfacePixelFormat formatXrgb8888();
SurfacePixelFormat formatArgb8888();
SurfacePixelFormat formatPalette8();
SurfacePixelFormat formatZ16();

// Where one channel lives in a pixel: its lowest bit and its width (0 for none).
struct ChannelLayout
{
    uint32_t shift = 0;
    uint32_t bits = 0;
};

// The four channels of an RGB format, taken from its masks.
struct PixelLayout
{
    ChannelLayout red;
    ChannelLayout green;
    ChannelLayout blue;
    ChannelLayout alpha;
};

ChannelLayout channelOfMask(uint32_t mask);
PixelLayout layoutOf(const SurfacePixelFormat& format);

// 0xAARRGGBB to the format, each channel keeping its high bits; a format without alpha drops it.
uint32_t encodeArgb(const PixelLayout& layout, uint32_t argb);
// The format to 0xAARRGGBB, each channel widened by repeating its bits; no alpha reads as 255.
uint32_t decodeArgb(const PixelLayout& layout, uint32_t pixel);
