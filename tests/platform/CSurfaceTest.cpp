/*
 * Checks the 16-bit pixel encodings and the memory surface built on them: locking, clipped fills
 * and blits, and the loss and restoring of a surface with its smaller levels. Pixels are read back
 * one at a time through pixel(), so the checks do not depend on the pitch.
 */
#include "platform/CSurface.h"

#include <gtest/gtest.h>

TEST(SurfaceFormat, EncodesAndDecodesEachSixteenBitFormat)
{
    // Decoding repeats a channel's top bits in its empty low bits, so full stays full. In 565
    // green 0x80 is stored as 32 and comes back as 32 * 4 + 32 / 16 = 130, or 0x82; in 555 it is
    // stored as 16 and comes back as 0x84.
    const struct
    {
        SurfacePixelFormat format;
        uint32_t argb;
        uint32_t pixel;
        uint32_t decoded;
    } cases[] = {
        {formatRgb565(), 0xFFFF8000, 0xFC00, 0xFFFF8200},
        {formatRgb555(), 0xFFFF8000, 0x7E00, 0xFFFF8400},
        {formatArgb1555(), 0x00FFFFFF, 0x7FFF, 0x00FFFFFF},
        {formatArgb1555(), 0xFF000000, 0x8000, 0xFF000000},
        {formatArgb4444(), 0x80FF4020, 0x8F42, 0x88FF4422},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pixel);
        const PixelLayout layout = layoutOf(c.format);
        EXPECT_EQ(encodeArgb(layout, c.argb), c.pixel);
        EXPECT_EQ(decodeArgb(layout, c.pixel), c.decoded);
    }
}

TEST(CSurface, LocksWithAPitchAndFillsAndBlitsClipped)
{
    CSurface surface(5, 3, formatRgb565());
    int pitch = 0;
    uint8_t* bits = surface.lock(pitch);
    ASSERT_NE(bits, nullptr);
    EXPECT_GE(pitch, 10);
    // Row 2, column 4 at two bytes a pixel, low byte first. Rows must be stepped by the pitch,
    // which may exceed the 10 bytes of pixels.
    bits[pitch * 2 + 2 * 4] = 0x34;
    bits[pitch * 2 + 2 * 4 + 1] = 0x12;
    surface.unlock();
    EXPECT_EQ(surface.pixel(4, 2), 0x1234u);

    // Right and bottom are exclusive, and the part outside is cut off: this leaves columns 0 to 1
    // and rows 1 to 2.
    const SurfaceRect rect{-2, 1, 2, 9};
    ASSERT_TRUE(surface.fill(&rect, 0xBEEF));
    EXPECT_EQ(surface.pixel(0, 1), 0xBEEFu);
    EXPECT_EQ(surface.pixel(1, 2), 0xBEEFu);
    EXPECT_EQ(surface.pixel(2, 1), 0u);
    EXPECT_EQ(surface.pixel(0, 0), 0u);
    // A value of two equal bytes fills the same rectangle, and only it.
    const SurfaceRect corner{1, 0, 3, 2};
    ASSERT_TRUE(surface.fill(&corner, 0xFFFF));
    EXPECT_EQ(surface.pixel(1, 0), 0xFFFFu);
    EXPECT_EQ(surface.pixel(2, 1), 0xFFFFu);
    EXPECT_EQ(surface.pixel(3, 0), 0u);
    EXPECT_EQ(surface.pixel(0, 1), 0xBEEFu);
    EXPECT_EQ(surface.pixel(1, 2), 0xBEEFu);

    CSurface target(4, 4, formatRgb565());
    // Source row 0 lands above the target and columns 1 to 4 right of it, so just column 0 of rows
    // 1 and 2 arrives.
    ASSERT_TRUE(target.blit(3, -1, surface, SurfaceRect{0, 0, 5, 3}));
    EXPECT_EQ(target.pixel(3, 0), 0xBEEFu); // source (0, 1)
    EXPECT_EQ(target.pixel(3, 1), 0xBEEFu); // source (0, 2)
    EXPECT_EQ(target.pixel(2, 0), 0u);
    // A blit does not convert: surfaces of different formats are refused.
    CSurface other(4, 4, formatRgb555());
    EXPECT_FALSE(target.blit(0, 0, other, SurfaceRect{0, 0, 4, 4}));
}

TEST(CSurface, ALostSurfaceRefusesAccessUntilRestored)
{
    CSurface texture(16, 16, formatArgb4444(), 2);
    ASSERT_NE(texture.nextLevel(), nullptr);
    EXPECT_EQ(texture.nextLevel()->width(), 8);
    texture.fill(nullptr, 0x1234);
    // Losing and restoring act on the whole chain, so the smaller level follows the top one both
    // ways.
    texture.lose();
    int pitch = 0;
    EXPECT_EQ(texture.lock(pitch), nullptr);
    EXPECT_TRUE(texture.nextLevel()->isLost());
    EXPECT_FALSE(texture.fill(nullptr, 1));
    EXPECT_TRUE(texture.restore());
    EXPECT_FALSE(texture.isLost());
    EXPECT_FALSE(texture.nextLevel()->isLost());
    EXPECT_NE(texture.lock(pitch), nullptr);
    EXPECT_EQ(texture.pixel(3, 3), 0u); // restored pixels are gone
}
