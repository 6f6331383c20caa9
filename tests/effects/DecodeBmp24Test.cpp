/*
 * Checks the decoder that turns a 24-bit BMP file held in memory into rows of RGBA bytes, top row
 * first. A small wrapper decodes, copies the pixels and frees them, so the tests compare plain
 * values. Files are built in memory, and the bad ones differ from a good one in a single field or
 * in their length.
 */
#include "effects/DecodeBmp24.h"

#include "display/CTexture.h"
#include "tests/display/DisplayTestSupport.h"

#include <gtest/gtest.h>

namespace
{

struct Decoded
{
    bool ok = false;
    // A size no file can give, so a refused file can be seen to have left both outputs alone.
    int width = -7;
    int height = -7;
    std::vector<uint8_t> bytes;
};

// The size is read only after success, since a refusal leaves it at -7. The free call is reached
// on both paths, with null after a refusal.
Decoded decode(const std::string& file)
{
    Decoded out;
    uint8_t* pixels = decodeBmp24(reinterpret_cast<const uint8_t*>(file.data()),
                                  static_cast<uint32_t>(file.size()), &out.width, &out.height);
    out.ok = pixels != nullptr;
    if (out.ok)
    {
        out.bytes.assign(pixels, pixels + static_cast<size_t>(out.width) * out.height * 4);
    }
    freeTextureRgba(pixels);
    return out;
}

uint32_t redGreen(int x, int)
{
    // Colours are written 0xAABBGGRR: the lowest byte is red, which is the byte order R, G, B, A
    // of the decoded pixels on a little-endian machine.
    return x == 0 ? 0xFF0000FFu : 0xFF00FF00u; // red, then green
}

uint32_t rows(int, int y)
{
    return y == 0 ? 0xFFFF0000u : 0xFF0000FFu; // blue on top, red below
}

} // namespace

TEST(DecodeBmp24, ReadsPaddedRowsBottomUp)
{
    const struct
    {
        const char* name;
        std::string file;
        int width;
        int height;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"two pixels, pad 2", makeBmp(2, 1, redGreen), 2, 1, {255, 0, 0, 255, 0, 255, 0, 255}},
        {"one column, two rows", makeBmp(1, 2, rows), 1, 2, {0, 0, 255, 255, 255, 0, 0, 255}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Decoded d = decode(c.file);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        EXPECT_EQ(d.bytes, c.bytes);
    }
    // Two pixels take 6 bytes, padded to 8 because BMP rows end on a multiple of four; 54 is the
    // size of the headers.
    EXPECT_EQ(makeBmp(2, 1, redGreen).size(), 54u + 8u);
    EXPECT_EQ(makeBmp(4, 1, redGreen).size(), 54u + 12u); // four pixels need no padding

    // The pixels start at byte 54 whatever the data offset says.
    std::string offset = makeBmp(2, 1, redGreen);
    offset[10] = '\x36';
    offset[11] = '\x04'; // 1078
    EXPECT_EQ(decode(offset).bytes, cases[0].bytes);
}

TEST(DecodeBmp24, RefusesOtherFilesLeavingTheSizeUntouched)
{
    const std::string good = makeBmp(8, 8);
    // Takes the file by value, so each case changes its own copy and the good file stays as it
    // was.
    auto with = [](std::string file, size_t at, char value)
    {
        file[at] = value;
        return file;
    };
    const struct
    {
        const char* name;
        // Byte 28 holds the bit count, 18 to 21 the width and 22 to 25 the height, lowest byte
        // first. Setting byte 25 to 0x80 makes the height negative; 0x7F in byte 21 makes a width
        // whose row size at three bytes a pixel no longer fits in 32 bits.
        std::string file;
    } cases[] = {
        {"32 bits", with(good, 28, 32)},        {"signature", with(good, 0, 'X')},
        {"header cut", good.substr(0, 53)},     {"rows cut", good.substr(0, good.size() - 1)},
        {"zero width", with(good, 18, 0)},      {"negative height", with(good, 25, '\x80')},
        {"huge width", with(good, 21, '\x7F')},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Decoded d = decode(c.file);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.width, -7);
        EXPECT_EQ(d.height, -7);
    }
    // Shows that the unchanged file passes, so each refusal above comes from its one change.
    EXPECT_TRUE(decode(good).ok);
}
