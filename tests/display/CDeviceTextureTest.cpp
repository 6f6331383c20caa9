/*
 * Checks how RGBA images become device surfaces: the chain of mip levels, the packing into 16-bit
 * formats and partial uploads. A texture is made with a size, a format and a mip flag, and an
 * upload then writes a rectangle of the top level and rebuilds the smaller ones. Results are read
 * back from the surfaces as raw stored pixels or converted to 5-6-5.
 */
#include "display/CDeviceTexture.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

// Dereferences the description unchecked, so the format must be one that describePixelFormat
// knows.
PixelFormatInfo info(const SurfacePixelFormat& format) { return *describePixelFormat(format); }

// Textures are square, so the widths alone describe the chain, largest level first.
std::vector<int> levelSizes(const CDeviceTexture& texture)
{
    std::vector<int> sizes;
    for (const CSurface* level = texture.surface.get(); level != nullptr;
         level = level->nextLevel())
    {
        sizes.push_back(level->width());
    }
    return sizes;
}

std::vector<uint8_t> solid(int size, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // Widened before multiplying, so the product is computed as size_t. Pixels are four bytes in
    // R, G, B, A order.
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
        pixels[i + 3] = a;
    }
    return pixels;
}

} // namespace

TEST(CDeviceTexture, HasMipLevelsDownToEightPixels)
{
    const PixelFormatInfo format = info(formatRgb565());
    const struct
    {
        int size;
        bool mipMapped;
        std::vector<int> levels;
    } cases[] = {
        {64, true, {64, 32, 16, 8}}, {64, false, {64}}, {256, true, {256, 128, 64, 32, 16, 8}},
        {16, true, {16, 8}},         {8, true, {8}},
    };
    for (const auto& c : cases)
    {
        // Halving stops at 8, so 64 gives four levels and 8 gives one even with mipmapping on.
        CDeviceTexture texture(c.size, format, c.mipMapped, 0);
        EXPECT_EQ(levelSizes(texture), c.levels) << c.size;
        EXPECT_EQ(texture.levelCount, static_cast<int>(c.levels.size()));
    }
}

TEST(CDeviceTexture, PacksEachFormatKeepingTheHighBits)
{
    // Low bits are cut off, not rounded: for 4-4-4-4, 0x80, 0x40, 0x20 and alpha 0x10 keep their
    // top nibbles and give 0x1842. Reading back as 5-6-5 fills the missing low bits with zeros, so
    // a full five-bit green of 31 becomes 62 and white reads as 0xFFDF.
    const struct
    {
        SurfacePixelFormat format;
        uint8_t rgba[4];
        uint32_t stored;
        uint16_t read565;
    } cases[] = {
        {formatRgb565(), {255, 128, 0, 255}, 0xFC00, 0xFC00},
        {formatArgb1555(), {255, 255, 255, 0}, 0x7FFF, 0xFFDF},
        {formatArgb1555(), {0, 0, 0, 255}, 0x8000, 0x0000},
        {formatArgb4444(), {0x80, 0x40, 0x20, 0x10}, 0x1842, 0x8204},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        const PixelFormatInfo format = info(c.format);
        CDeviceTexture texture(8, format, false, 0);
        std::vector<uint8_t> pixels = solid(8, c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]);
        texture.upload(pixels.data(), 0, 0, 8, 8);
        EXPECT_EQ(texture.surface->pixel(5, 6), c.stored);
        EXPECT_EQ(texture.readPixel565(5, 6), c.read565);
    }
}

TEST(CDeviceTexture, UploadsOnlyTheRectangleAndRebuildsEveryLevel)
{
    const PixelFormatInfo format = info(formatRgb565());
    CDeviceTexture texture(16, format, true, 0);
    std::vector<uint8_t> white = solid(16, 255, 255, 255, 255);
    texture.upload(white.data(), 0, 0, 16, 16);
    std::vector<uint8_t> black = solid(16, 0, 0, 0, 255);
    texture.upload(black.data(), 8, 8, 4, 4);
    int changed = 0;
    for (int y = 0; y < 16; ++y)
    {
        for (int x = 0; x < 16; ++x)
        {
            const bool inside = x >= 8 && x < 12 && y >= 8 && y < 12;
            EXPECT_EQ(texture.surface->pixel(x, y), inside ? 0u : 0xFFFFu);
            changed += inside ? 1 : 0;
        }
    }
    EXPECT_EQ(changed, 16);
    // The 8 x 8 level averages 2 x 2 blocks: black where the rectangle was.
    const CSurface& level = *texture.surface->nextLevel();
    EXPECT_EQ(level.pixel(4, 4), 0u);
    EXPECT_EQ(level.pixel(5, 5), 0u);
    EXPECT_EQ(level.pixel(3, 4), 0xFFFFu);
    EXPECT_EQ(level.pixel(6, 6), 0xFFFFu);

    // A 2 x 2 block of black and white averages each channel, rounding down.
    std::vector<uint8_t> pattern = solid(16, 255, 255, 255, 255);
    // Blackens the even columns, so each 2 x 2 block has one black and one white column. Three
    // bytes are filled, which leaves alpha at 255.
    for (int x = 0; x < 16; x += 2)
    {
        for (int y = 0; y < 16; ++y)
        {
            std::fill_n(pattern.begin() + (y * 16 + x) * 4, 3, 0);
        }
    }
    texture.upload(pattern.data(), 0, 0, 16, 16);
    // Red: (0 + 248 + 0 + 248) / 4 = 124 -> 15; green: (0 + 252) / 2 = 126 -> 31.
    EXPECT_EQ(level.pixel(0, 0), (15u << 11) | (31u << 5) | 15u);
}
