/*
 * Paints small square test pictures in code and hands them out as raw RGBA or as encoded PIC
 * bytes. The Rgba functions fill a buffer through put, and the Pic functions pass such a buffer to
 * encodePic with a packet list. Because both forms come from the same pixels, the raw one can
 * serve as the expected result of decoding the other.
 */
#include "tests/exporter/SamplePictures.h"

#include "tests/exporter/PicEncoder.h"

#include <cstddef>

namespace
{

constexpr int N = SAMPLE_PICTURE_SIZE;

void put(std::vector<uint8_t>& rgba, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // Rows follow one another without padding: x = 3, y = 2 lies at byte (2 * 16 + 3) * 4 = 140.
    uint8_t* p = rgba.data() + (static_cast<size_t>(y) * N + x) * 4;
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

} // namespace

std::vector<uint8_t> crateRgba()
{
    std::vector<uint8_t> rgba(N * N * 4);
    for (int y = 0; y < N; ++y)
    {
        for (int x = 0; x < N; ++x)
        {
            const bool frame = x < 2 || y < 2 || x >= N - 2 || y >= N - 2;
            const bool brace = x == y || x == y + 1;
            const bool plank = (y / 4) % 2 == 0;
            if (frame || brace)
            {
                put(rgba, x, y, 92, 58, 28, 255);
            }
            else
            {
                put(rgba, x, y, plank ? 176 : 156, plank ? 124 : 108, plank ? 70 : 60, 255);
            }
        }
    }
    return rgba;
}

std::vector<uint8_t> glassRgba()
{
    std::vector<uint8_t> rgba(N * N * 4);
    for (int y = 0; y < N; ++y)
    {
        for (int x = 0; x < N; ++x)
        {
            // Bars fall on rows and columns 0 and 8 and are opaque; the panes between have alpha
            // 0.
            const bool bar = x % 8 == 0 || y % 8 == 0;
            put(rgba, x, y, bar ? 40 : 150, bar ? 40 : 200, bar ? 40 : 230, bar ? 255 : 0);
        }
    }
    return rgba;
}

std::vector<uint8_t> cratePic() { return encodePic(N, N, crateRgba(), {{0xE0, true}}); }

std::vector<uint8_t> glassPic()
{
    // Colour and alpha go into separate packets, so each row holds all its colour bytes before its
    // alpha bytes.
    return encodePic(N, N, glassRgba(), {{0xE0, false}, {0x10, false}});
}

std::vector<uint8_t> materialPic(uint8_t red, uint8_t green, uint8_t blue)
{
    std::vector<uint8_t> rgba(N * N * 4);
    for (int y = 0; y < N; ++y)
    {
        for (int x = 0; x < N; ++x)
        {
            // 100 or 92 percent in diagonal bands four pixels wide.
            const int percent = ((x + y) / 4) % 2 == 0 ? 100 : 92;
            // The product is computed as int, so it cannot overflow a byte, and the division
            // truncates: 255 * 92 / 100 gives 234.
            put(rgba, x, y, uint8_t(red * percent / 100), uint8_t(green * percent / 100),
                uint8_t(blue * percent / 100), 255);
        }
    }
    return encodePic(N, N, rgba, {{0xE0, true}});
}
