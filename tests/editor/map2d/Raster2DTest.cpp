/*
 * Checks line clipping and the XOR drawing of lines, markers and footprints on a plain pixel
 * buffer, with no view or platform set up. Each drawing test starts from a uniform background,
 * draws through the raw pointer, then reads single pixels, counts changed ones or compares whole
 * buffers. A pixel hit twice in one colour returns to the background, so several expected counts
 * depend on overlaps.
 */
#include "editor/map2d/Raster2D.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

struct Screen
{
    // The background is not 0, so a stroke of 0xFFFF that overwrote instead of XORing would read
    // 0xFFFF, not 0xEDCB.
    std::vector<uint16_t> pixels = std::vector<uint16_t>(640 * 480, 0x1234);
    uint16_t at(int x, int y) const { return pixels[size_t(y) * 640 + size_t(x)]; }
    int changed() const
    {
        int count = 0;
        for (uint16_t p : pixels)
        {
            count += p != 0x1234 ? 1 : 0;
        }
        return count;
    }
};

} // namespace

TEST(Raster2D, ClipsSegmentsToTheRectangle)
{
    // The right and bottom edges belong to the rectangle: a segment running to x = 300 ends at
    // 200, not 199.
    const ClipRect2D clip = {10, 20, 100, 200}; // top, left, bottom, right
    const struct
    {
        int in[4];
        int result;
        int out[4];
    } cases[] = {
        {{0, 0, 15, 5}, 0, {0, 0, 15, 5}},              // above and left of the rectangle
        {{50, 50, 60, 60}, 1, {50, 50, 60, 60}},        // inside, unchanged
        {{50, 50, 300, 50}, 1, {50, 50, 200, 50}},      // cut at the right edge
        {{50, 0, 50, 200}, 1, {50, 10, 50, 100}},       // cut at top and bottom
        {{0, 55, 100, 55}, 1, {20, 55, 100, 55}},       // cut at the left edge
        {{300, 300, 400, 400}, 0, {300, 300, 400, 400}} // below and right
    };
    for (const auto& c : cases)
    {
        int x0 = c.in[0], y0 = c.in[1], x1 = c.in[2], y1 = c.in[3];
        EXPECT_EQ(clipLine2D(&x0, &y0, &x1, &y1, &clip), c.result);
        // For a rejected segment only the result is compared, not its end points.
        if (c.result == 1)
        {
            EXPECT_EQ((std::vector<int>{x0, y0, x1, y1}),
                      (std::vector<int>{c.out[0], c.out[1], c.out[2], c.out[3]}));
        }
    }
}

TEST(Raster2D, PlotsBresenhamLinesByXor)
{
    Screen screen;
    // A line of no length must plot its point once; twice would cancel out.
    drawLine2D(screen.pixels.data(), 5, 5, 5, 5, 0xFFFF);
    EXPECT_EQ(screen.changed(), 1);
    EXPECT_EQ(screen.at(5, 5), 0x1234 ^ 0xFFFF);

    // |dy| == |dx|: stepped along y, one pixel a row on the diagonal.
    Screen diagonal;
    drawLine2D(diagonal.pixels.data(), 10, 10, 14, 14, 0xFFFFFF);
    EXPECT_EQ(diagonal.changed(), 5);
    for (int i = 0; i <= 4; ++i)
    {
        EXPECT_EQ(diagonal.at(10 + i, 10 + i), 0x1234 ^ 0xFFFF);
    }

    // A shallow line: x-major from the left end, the minor step down when e >= 0.
    Screen shallow;
    drawLine2D(shallow.pixels.data(), 4, 1, 0, 0, 0x00FF);
    EXPECT_EQ(shallow.changed(), 5);
    // At x = 2 the exact line is at y = 0.5; stepping from the left, the tie goes to row 1.
    const int expectedY[5] = {0, 0, 1, 1, 1};
    for (int x = 0; x <= 4; ++x)
    {
        EXPECT_EQ(shallow.at(x, expectedY[x]), 0x1234 ^ 0x00FF) << x;
    }
}

TEST(Raster2D, ShapesDrawnTwiceRestoreTheBuffer)
{
    Screen screen;
    const std::vector<uint16_t> before = screen.pixels;
    const float a[2] = {-50.5f, 10.9f};
    const float b[2] = {700.2f, 470.0f};
    for (int pass = 0; pass < 2; ++pass)
    {
        drawLine2D(screen.pixels.data(), -100, -100, 800, 600, 0xFFFF);
        drawLine2DF(screen.pixels.data(), a, b, 0xABCD);
        drawLineInRect2D(screen.pixels.data(), 100, 100, 50, 40, 0, 0, 639, 479, 0x0F0F);
        // The marker reaches 3 pixels each way, so here it crosses column -1 and row 480, just
        // outside the buffer.
        drawBoxMarker2D(screen.pixels.data(), 2, 477, 0xFFFF);
        drawRotatedFootprint2D(screen.pixels.data(), 320, 240, 0xFFFF, 33.0, 40.0, 20.0, 8);
        if (pass == 0)
        {
            EXPECT_NE(screen.pixels, before);
        }
    }
    EXPECT_EQ(screen.pixels, before);
}

TEST(Raster2D, BoxMarkerKeepsItsCorners)
{
    Screen screen;
    drawBoxMarker2D(screen.pixels.data(), 100, 100, 0xFFFF);
    for (const auto& corner : {std::pair{97, 97}, {103, 97}, {97, 103}, {103, 103}})
    {
        EXPECT_EQ(screen.at(corner.first, corner.second), 0x1234);
    }
    EXPECT_EQ(screen.at(100, 97), 0x1234 ^ 0xFFFF);
    EXPECT_EQ(screen.at(97, 100), 0x1234 ^ 0xFFFF);
    // Four sides of 7 pixels share their corners, which cancel, leaving 5 on each side.
    EXPECT_EQ(screen.changed(), 4 * 5);
}

TEST(Raster2D, RectangleOfTheWholeScreenClipsLikeTheScreen)
{
    Screen inRect;
    Screen plain;
    const int lines[][4] = {{-20, 30, 700, 400}, {639, 0, 0, 479}, {320, -5, 320, 500}};
    for (const auto& l : lines)
    {
        drawLineInRect2D(inRect.pixels.data(), 0, 0, 640, 480, l[0], l[1], l[2], l[3], 0xFFFF);
        drawLine2D(plain.pixels.data(), l[0], l[1], l[2], l[3], 0xFFFF);
    }
    EXPECT_EQ(inRect.pixels, plain.pixels);
    Screen small;
    // The rectangle is given as left, top, width and height, so its last column is 10 + 5 - 1 =
    // 14.
    drawLineInRect2D(small.pixels.data(), 10, 10, 5, 5, 0, 12, 100, 12, 0xFFFF);
    EXPECT_EQ(small.changed(), 5); // columns 10 to 14 of row 12
}
