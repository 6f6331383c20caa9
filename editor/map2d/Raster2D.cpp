/*
 * Draws lines and simple figures into the 640-pixel-wide map buffer by exclusive-or. The line
 * helpers first cut a segment to a rectangle with clipLine2D and then step along the rest with
 * plotLine2D, which writes through plot. Markers and footprints are built from such lines. Nothing
 * is locked or allocated here; the caller supplies a buffer that stays writable during the call.
 */
#include "editor/map2d/Raster2D.h"

#include <cmath>
#include <cstdlib>
#include <utility>

const ClipRect2D gClipRect2D = {0, 0, MAP_SCREEN_HEIGHT - 1, MAP_SCREEN_WIDTH - 1};

namespace
{

// One bit for each side a point can lie beyond. A point has at most one vertical and one
// horizontal bit, and 0 means inside.
constexpr int OUT_BOTTOM = 8;
constexpr int OUT_TOP = 4;
constexpr int OUT_RIGHT = 2;
constexpr int OUT_LEFT = 1;

int outcode(int x, int y, const ClipRect2D& clip)
{
    int code = 0;
    if (y > clip.bottom)
    {
        code = OUT_BOTTOM;
    }
    else if (y < clip.top)
    {
        code = OUT_TOP;
    }
    if (x > clip.right)
    {
        code |= OUT_RIGHT;
    }
    else if (x < clip.left)
    {
        code |= OUT_LEFT;
    }
    return code;
}

void plot(uint16_t* buffer, int x, int y, const ClipRect2D& clip, uint16_t colour)
{
    // The only bounds check before the write, so the clip rectangle itself must lie within the 640
    // x 480 buffer. Endpoints outside the clip cost steps but write nothing.
    if (x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom)
    {
        buffer[y * MAP_SCREEN_WIDTH + x] ^= colour;
    }
}

// Cuts toward zero: 12.9 gives 12 and -0.9 gives 0.
int truncated(float v) { return static_cast<int>(v); }

} // namespace

// Cohen-Sutherland clipping: each pass moves one outside endpoint onto an edge it lies beyond,
// then classifies it again, until the segment is inside or plainly outside. The endpoints may
// already have been moved when 0 is returned.
int clipLine2D(int* x0, int* y0, int* x1, int* y1, const ClipRect2D* clip)
{
    int code0 = outcode(*x0, *y0, *clip);
    int code1 = outcode(*x1, *y1, *clip);
    for (;;)
    {
        if ((code0 | code1) == 0)
        {
            return 1;
        }
        // A shared bit means both ends lie beyond the same side, so nothing can be visible. Past
        // this test the ends differ in the chosen bit, which keeps the divisors below from being
        // zero.
        if ((code0 & code1) != 0)
        {
            return 0;
        }
        const int code = code0 != 0 ? code0 : code1;
        // Products of screen-sized coordinates fit 64 bits even for far-off endpoints.
        const int64_t ax = *x0;
        const int64_t ay = *y0;
        const int64_t bx = *x1;
        const int64_t by = *y1;
        int64_t x = 0;
        int64_t y = 0;
        if ((code & OUT_BOTTOM) != 0)
        {
            x = ax + (bx - ax) * (clip->bottom - ay) / (by - ay);
            y = clip->bottom;
        }
        else if ((code & OUT_TOP) != 0)
        {
            x = ax + (bx - ax) * (clip->top - ay) / (by - ay);
            y = clip->top;
        }
        else if ((code & OUT_RIGHT) != 0)
        {
            y = ay + (by - ay) * (clip->right - ax) / (bx - ax);
            x = clip->right;
        }
        else
        {
            // For a left edge at 0, the segment (-10, 0) to (10, 20) is cut at y = 0 + 20 * 10 /
            // 20 = 10, so its first end becomes (0, 10).
            y = ay + (by - ay) * (clip->left - ax) / (bx - ax);
            x = clip->left;
        }
        if (code == code0)
        {
            *x0 = static_cast<int>(x);
            *y0 = static_cast<int>(y);
            code0 = outcode(*x0, *y0, *clip);
        }
        else
        {
            *x1 = static_cast<int>(x);
            *y1 = static_cast<int>(y);
            code1 = outcode(*x1, *y1, *clip);
        }
    }
}

void plotLine2D(
    uint16_t* buffer, int x0, int y0, int x1, int y1, const ClipRect2D* clip, uint32_t colour)
{
    const uint16_t value = static_cast<uint16_t>(colour & 0xFFFF);
    const int dx = x1 - x0;
    const int dy = y1 - y0;
    const int adx = std::abs(dx);
    const int ady = std::abs(dy);
    // Taken before the ends are swapped, and still right afterwards, because a swap reverses the
    // sign of both differences.
    const int minorStep = (dx < 0) != (dy < 0) ? -1 : 1;
    // Integer division gives 0 only for lines flatter than 45 degrees. Vertical lines and single
    // points are given 1, which avoids dividing by zero and steps them along y.
    const int slope = adx == 0 ? 1 : ady / adx;
    if (slope < 1)
    {
        // Stepping in one fixed direction plots the same pixels whichever end comes first, so a
        // line drawn again with its ends exchanged still erases itself.
        if (x0 > x1)
        {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        // Bresenham's error term decides when y moves. From (0, 0) to (4, 2) it starts at 0 and
        // alternates with -4, giving y = 0, 1, 1, 2, 2. Each column is plotted once; a second
        // write would cancel the pixel.
        int e = 2 * ady - adx;
        int y = y0;
        plot(buffer, x0, y, *clip, value);
        for (int x = x0 + 1; x <= x1; ++x)
        {
            if (e >= 0)
            {
                e += 2 * (ady - adx);
                y += minorStep;
            }
            else
            {
                e += 2 * ady;
            }
            plot(buffer, x, y, *clip, value);
        }
        return;
    }
    if (y0 > y1)
    {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    // The same stepping with the axes exchanged: one pixel per row, and x moves when the error
    // term allows.
    int e = 2 * adx - ady;
    int x = x0;
    plot(buffer, x, y0, *clip, value);
    for (int y = y0 + 1; y <= y1; ++y)
    {
        if (e >= 0)
        {
            e += 2 * (adx - ady);
            x += minorStep;
        }
        else
        {
            e += 2 * adx;
        }
        plot(buffer, x, y, *clip, value);
    }
}

void drawLine2D(uint16_t* buffer, int x0, int y0, int x1, int y1, uint32_t colour)
{
    if (clipLine2D(&x0, &y0, &x1, &y1, &gClipRect2D) != 0)
    {
        plotLine2D(buffer, x0, y0, x1, y1, &gClipRect2D, colour);
    }
}

void drawLineInRect2D(uint16_t* buffer,
                      int left,
                      int top,
                      int width,
                      int height,
                      int x0,
                      int y0,
                      int x1,
                      int y1,
                      uint32_t colour)
{
    // The bounds are inclusive, hence the - 1: left 10 and width 20 cover columns 10 to 29.
    const ClipRect2D clip = {top, left, top + height - 1, left + width - 1};
    if (clipLine2D(&x0, &y0, &x1, &y1, &clip) != 0)
    {
        plotLine2D(buffer, x0, y0, x1, y1, &clip, colour);
    }
}

void drawLineInRect2DF(uint16_t* buffer,
                       int left,
                       int top,
                       int width,
                       int height,
                       const float p0[2],
                       const float p1[2],
                       uint32_t colour)
{
    drawLineInRect2D(buffer, left, top, width, height, truncated(p0[0]), truncated(p0[1]),
                     truncated(p1[0]), truncated(p1[1]), colour);
}

void drawLine2DF(uint16_t* buffer, const float p0[2], const float p1[2], uint32_t colour)
{
    drawLine2D(buffer, truncated(p0[0]), truncated(p0[1]), truncated(p1[0]), truncated(p1[1]),
               colour);
}

void drawBoxMarker2D(uint16_t* buffer, int x, int y, uint32_t colour)
{
    drawLine2D(buffer, x - 3, y + 3, x + 3, y + 3, colour);
    drawLine2D(buffer, x - 3, y + 3, x - 3, y - 3, colour);
    drawLine2D(buffer, x + 3, y + 3, x + 3, y - 3, colour);
    drawLine2D(buffer, x - 3, y - 3, x + 3, y - 3, colour);
}

void drawBoxMarker2DF(uint16_t* buffer, const float p[2], uint32_t colour)
{
    drawBoxMarker2D(buffer, truncated(p[0]), truncated(p[1]), colour);
}

void drawRotatedFootprint2D(uint16_t* buffer,
                            int cx,
                            int cy,
                            uint32_t colour,
                            double angle,
                            double width,
                            double depth,
                            int zoom)
{
    const double a = angle * 3.1415926535 / 180.0;
    // At zoom 8 the scale is 0.5, so a width of 16 is drawn 8 pixels wide; doubling the zoom
    // halves the figure.
    const double s = 4.0 / zoom;
    const double w = width * s;
    const double d = depth * s;
    const double c = std::cos(a);
    const double n = std::sin(a);
    // Four points turned, moved to the centre and joined in a closed loop.
    const auto loop = [&](const double(&points)[4][2])
    {
        int px[4];
        int py[4];
        for (int i = 0; i < 4; ++i)
        {
            const double x = points[i][0];
            const double y = points[i][1];
            // Rotation about the origin, then the move to the centre. As y grows downward,
            // positive angles turn clockwise on the screen.
            px[i] = static_cast<int>(x * c - y * n + cx);
            py[i] = static_cast<int>(y * c + x * n + cy);
        }
        for (int i = 0; i < 4; ++i)
        {
            drawLine2D(buffer, px[i], py[i], px[(i + 1) % 4], py[(i + 1) % 4], colour);
        }
    };
    // The chevron has its notch at the centre and its tip in the middle of the +depth edge, which
    // faces down the screen at angle 0. Its two rear corners are also corners of the rectangle
    // drawn next.
    loop({{0.0, 0.0}, {w / 2, -d / 2}, {0.0, d / 2}, {-w / 2, -d / 2}});
    loop({{-w / 2, -d / 2}, {-w / 2, d / 2}, {w / 2, d / 2}, {w / 2, -d / 2}});
}
