/*
 * A round trip through a PNG file: a surface in each of three 16-bit formats gets one coloured
 * pixel, is written out and is decoded by stb_image for comparison, and a lost surface must be
 * refused.
 */
#include "platform/headless/SurfacePng.h"

#include "tests/support/CTempFolder.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

TEST(SurfacePng, WritesAnyFormatAsRgbThatReadsBack)
{
    CTempFolder folder;
    const struct
    {
        SurfacePixelFormat format;
        uint32_t pixel;
        uint8_t rgb[3];
    } cases[] = {
        {formatRgb565(), 0xF800, {255, 0, 0}},
        {formatRgb555(), 0x03E0, {0, 255, 0}},
        {formatArgb4444(), 0xF00F, {0, 0, 255}},
    };
    for (const auto& c : cases)
    {
        CSurface surface(3, 2, c.format);
        // Right and bottom are exclusive, so on this 3 by 2 surface only the last pixel, x 2 and y
        // 1, is filled.
        const SurfaceRect corner{2, 1, 3, 2};
        surface.fill(&corner, c.pixel);
        const std::string path = folder / "frame.png";
        ASSERT_TRUE(writeSurfacePng(surface, path));
        int width = 0;
        int height = 0;
        int channels = 0;
        stbi_uc* rgb = stbi_load(path.c_str(), &width, &height, &channels, 3);
        ASSERT_NE(rgb, nullptr);
        EXPECT_EQ(width, 3);
        EXPECT_EQ(height, 2);
        // At three bytes a pixel, (2, 1) starts at (1 * 3 + 2) * 3 = 15.
        EXPECT_EQ(std::vector<uint8_t>(rgb + 15, rgb + 18), std::vector<uint8_t>(c.rgb, c.rgb + 3));
        EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 3), std::vector<uint8_t>({0, 0, 0}));
        stbi_image_free(rgb);
    }
    CSurface lost(2, 2, formatRgb565());
    lost.lose();
    EXPECT_FALSE(writeSurfacePng(lost, folder / "lost.png"));
}
