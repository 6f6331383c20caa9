/*
 * Round-trips small pictures through decodeTga: makeTga encodes a colour function as a file image,
 * decode unpacks it into packed pixels, and picture builds the expected list from the same
 * function. The refusal cases start from a file that decodes and spoil it, so both tests depend on
 * the encoder's header layout. The colour functions are chosen for the packets and alpha values
 * they produce.
 */
#include "display/DecodeTga.h"

#include "display/CTexture.h"
#include "tests/display/DisplayTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// When ok is false, rgba stays empty.
struct Decoded
{
    bool ok = false;
    int width = 0;
    int height = 0;
    // The cases expect 1 for 24-bit files, 2 for 32-bit files whose alphas are all 0 or 255, and 3
    // when an alpha lies between.
    int format = 0;
    std::vector<uint32_t> rgba;
};

Decoded decode(const std::string& file)
{
    Decoded out;
    uint8_t* pixels =
        decodeTga(reinterpret_cast<const uint8_t*>(file.data()), static_cast<uint32_t>(file.size()),
                  out.width, out.height, out.format);
    out.ok = pixels != nullptr;
    for (int i = 0; out.ok && i < out.width * out.height; ++i)
    {
        // Red goes in the low byte and alpha in the high one, the layout of pictureRgba, so the
        // lists compare directly.
        out.rgba.push_back(static_cast<uint32_t>(pixels[i * 4]) | (pixels[i * 4 + 1] << 8) |
                           (pixels[i * 4 + 2] << 16) |
                           (static_cast<uint32_t>(pixels[i * 4 + 3]) << 24));
    }
    freeTextureRgba(pixels);
    return out;
}

// Top row first and left to right, whatever order the file stored.
std::vector<uint32_t> picture(int size, uint32_t (*colour)(int, int))
{
    std::vector<uint32_t> out;
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            out.push_back(colour(x, y));
        }
    }
    return out;
}

// Each 8-pixel row gives a run of 5 and a run of 3, so the encoder writes repeat packets with
// header bytes 132 and 130.
uint32_t stripes(int x, int)
{
    return x < 5 ? 0xFF102030u : 0x00405060u; // runs for the run-length packets
}

uint32_t translucent(int x, int y) { return x == 3 && y == 2 ? 0x80FFFFFFu : 0xFF000000u; }

} // namespace

TEST(DecodeTga, ReadsBothTypesBothRowOrdersAndBothColumnOrders)
{
    const struct
    {
        const char* name;
        TgaOptions options;
        uint32_t (*colour)(int, int);
        int format;
    } cases[] = {
        {"24-bit bottom-up", {24, false, false, false, ""}, pictureRgba, 1},
        {"24-bit top-down", {24, false, true, false, ""}, pictureRgba, 1},
        {"32-bit right to left", {32, false, false, true, "id"}, pictureRgba, 2},
        {"run-length 24-bit", {24, true, false, false, ""}, stripes, 1},
        {"run-length 32-bit top-down", {32, true, true, false, ""}, stripes, 2},
        {"one translucent alpha", {32, false, true, false, ""}, translucent, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Decoded d = decode(makeTga(8, 8, c.options, c.colour));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.width, 8);
        EXPECT_EQ(d.height, 8);
        EXPECT_EQ(d.format, c.format);
        std::vector<uint32_t> expected = picture(8, c.colour);
        if (c.options.depth == 24)
        {
            for (uint32_t& p : expected)
            {
                // A 24-bit file stores no alpha and decodes as opaque; stripes has alpha 0 from x
                // = 5 on, so its expectation must be raised.
                p |= 0xFF000000u;
            }
        }
        EXPECT_EQ(d.rgba, expected);
    }
}

TEST(DecodeTga, RefusesBadHeadersAndShortData)
{
    const std::string good = makeTga(8, 8, {}, pictureRgba);
    const std::string goodRle = makeTga(8, 8, {32, true, false, false, ""}, stripes);
    // The offsets used below are header bytes: 0 identification length, 2 image type, 12-13 width,
    // 14-15 height, 16 depth. Writing 16 at byte 14 makes the picture 8 x 16.
    auto with = [](std::string file, size_t at, char value)
    {
        file[at] = value;
        return file;
    };
    // In the last case 0x7F announces 128 literal pixels, 512 bytes at 32 bits, but only four
    // follow.
    const struct
    {
        const char* name;
        std::string file;
    } cases[] = {
        {"header cut", good.substr(0, 17)},
        {"16-bit pixels", with(good, 16, 16)},
        {"colour-mapped type", with(good, 2, 1)},
        {"not square", with(good, 14, 16)},
        {"not a power of two", with(with(good, 12, 12), 14, 12)},
        {"too small", with(with(good, 12, 4), 14, 4)},
        {"too large", with(with(good, 13, 2), 15, 2)},
        {"negative size", with(with(good, 13, '\xFF'), 15, '\xFF')},
        {"pixels cut", good.substr(0, good.size() - 1)},
        {"identification beyond the file", with(good.substr(0, 18), 0, 40)},
        {"packets cut", goodRle.substr(0, goodRle.size() - 1)},
        {"literal packet beyond the file", goodRle.substr(0, 18) + std::string(1, '\x7F') + "abcd"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decode(c.file).ok);
    }
    // The unspoiled files must decode, or the refusals above would prove nothing.
    EXPECT_TRUE(decode(good).ok);
    EXPECT_TRUE(decode(goodRle).ok);
}
