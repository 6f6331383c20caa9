/*
 * Checks the picture reader and the two picture writers on small byte arrays built in memory. PIC
 * files come from an encoder, some patched byte by byte, and pass through decode to be compared as
 * RGBA pixels; the BMP and TGA tests go the other way, from pixels to exact file bytes. The
 * patches rely on one layout: big-endian width at 92 and height at 94, then from PIC_HEADER_SIZE
 * on four-byte packets of chain byte, bit size, kind and channel mask.
 */
#include "exporter/TextureImages.h"

#include "tests/exporter/PicEncoder.h"
#include "tests/exporter/SamplePictures.h"

#include <array>
#include <gtest/gtest.h>

namespace
{

std::vector<uint8_t> solid(int width, int height, std::array<uint8_t, 4> rgba)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height) * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        pixels[i] = rgba[i % 4];
    }
    return pixels;
}

// The reader adds its bits to what flags already holds, so a test that compares flags has to set
// it first.
bool decode(const std::vector<uint8_t>& file, PicPicture& picture, uint32_t& flags)
{
    return decodePic(file.data(), file.size(), picture, flags);
}

} // namespace

TEST(PicFile, DecodesBothPacketKindsBackToThePixels)
{
    const struct
    {
        const char* name;
        std::vector<uint8_t> file;
        std::vector<uint8_t> rgba;
        uint32_t flags;
    } cases[] = {
        {"run-length rgb", cratePic(), crateRgba(), 0},
        {"uncompressed rgb + alpha", glassPic(), glassRgba(), 0x600},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PicPicture picture;
        uint32_t flags = 0;
        ASSERT_TRUE(decode(c.file, picture, flags));
        EXPECT_EQ(picture.width, SAMPLE_PICTURE_SIZE);
        EXPECT_EQ(picture.height, SAMPLE_PICTURE_SIZE);
        EXPECT_EQ(picture.pixels, c.rgba);
        EXPECT_EQ(flags, c.flags);
    }
}

TEST(PicFile, ReportsAlphaFlags)
{
    std::vector<uint8_t> rgba = solid(2, 2, {10, 20, 30, 0});
    // With byte 15 set per case, the four alphas are 0, 255, 0 and lastAlpha, so the last one
    // alone decides between 0x600 (only 0 and 255) and 0x4 (a value in between).
    rgba[7] = 255;
    const struct
    {
        const char* name;
        std::vector<PicPacketSpec> packets;
        uint8_t lastAlpha;
        uint32_t flags;
    } cases[] = {
        {"no alpha channel", {{0xE0, false}}, 255, 0},
        {"alpha of 0 and 255", {{0xE0, false}, {0x10, true}}, 255, 0x600},
        {"one alpha of 128", {{0xF0, true}}, 128, 0x4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> pixels = rgba;
        pixels[15] = c.lastAlpha;
        PicPicture picture;
        uint32_t flags = 0x40; // flags already held by the material stay
        ASSERT_TRUE(decode(encodePic(2, 2, pixels, c.packets), picture, flags));
        EXPECT_EQ(flags, c.flags | 0x40);
        // The file carries no alpha here, so the pixels come back opaque although the source
        // pixels held alpha 0.
        if (c.packets.size() == 1 && c.packets[0].mask == 0xE0)
        {
            EXPECT_EQ(picture.pixels, solid(2, 2, {10, 20, 30, 255}));
        }
    }
}

TEST(PicFile, LongRunCountRepeatsOnePixel)
{
    std::vector<uint8_t> file = encodePic(16, 1, solid(16, 1, {0, 0, 0, 255}), {{0xE0, false}});
    // Keeps the header and the one packet description and drops the encoded pixels, so that a run
    // written by hand can follow.
    file.resize(PIC_HEADER_SIZE + 4);
    file[PIC_HEADER_SIZE + 2] = 2; // mixed run-length
    // Count 128 means that a two-byte big-endian length follows: 0x0010 is 16 pixels of 7, 8, 9,
    // the whole picture.
    file.insert(file.end(), {128, 0x00, 0x10, 7, 8, 9});
    PicPicture picture;
    uint32_t flags = 0;
    ASSERT_TRUE(decode(file, picture, flags));
    EXPECT_EQ(picture.pixels, solid(16, 1, {7, 8, 9, 255}));
}

TEST(PicFile, RefusesFilesThatDisagreeWithTheirHeader)
{
    const std::vector<uint8_t> good = encodePic(4, 4, solid(4, 4, {1, 2, 3, 4}), {{0xF0, false}});
    PicPicture picture;
    uint32_t flags = 0;
    // The unpatched file has to decode, or the refusals below would say nothing about the patched
    // bytes.
    ASSERT_TRUE(decode(good, picture, flags));
    const auto with = [&](size_t at, uint8_t value)
    {
        std::vector<uint8_t> bad = good;
        bad[at] = value;
        return bad;
    };
    const auto cut = [&](size_t size)
    { return std::vector<uint8_t>(good.begin(), good.begin() + size); };
    // The low bytes stay 4, so both sides become 0x7F04, or 32516: still positive in 16 signed
    // bits, but over a billion pixels for a file that holds 16.
    std::vector<uint8_t> huge = with(92, 0x7F);
    huge[94] = 0x7F;
    const struct
    {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {
        {"wrong magic", with(0, 0x54)},
        {"header cut short", cut(PIC_HEADER_SIZE - 1)},
        {"zero width", with(93, 0)},
        {"negative height", with(94, 0x80)},
        {"packet of 16 bits", with(PIC_HEADER_SIZE + 1, 16)},
        {"chained packets never end", with(PIC_HEADER_SIZE, 1)},
        {"pixels cut short", cut(good.size() - 1)},
        {"far more pixels than the file holds", huge},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new picture for each case, because the outer one still holds the pixels of the good
        // file.
        PicPicture out;
        EXPECT_FALSE(decode(c.file, out, flags));
        EXPECT_TRUE(out.pixels.empty());
    }
    std::vector<uint8_t> runPastEnd = good;
    runPastEnd.resize(PIC_HEADER_SIZE + 4);
    runPastEnd[PIC_HEADER_SIZE + 2] = 2;
    // Mask 0xF0 needs four bytes for a single pixel, and only three follow the count.
    runPastEnd.insert(runPastEnd.end(), {127, 1, 2, 3});
    EXPECT_FALSE(decode(runPastEnd, picture, flags));
}

TEST(PicFile, TakesPicturesUpToTheLargestGameTexture)
{
    // The limit applies to each side, not to the pixel count: 300 x 16 is only 4800 pixels and is
    // refused, while 256 x 256 passes. The tooLarge flag tells this refusal from that of a damaged
    // file.
    const struct
    {
        int width;
        int height;
        bool read;
    } cases[] = {{256, 256, true}, {512, 512, false}, {256, 257, false}, {300, 16, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const std::vector<uint8_t> file =
            encodePic(c.width, c.height, solid(c.width, c.height, {4, 5, 6, 255}), {{0xE0, true}});
        PicPicture picture;
        uint32_t flags = 0;
        EXPECT_EQ(decode(file, picture, flags), c.read);
        EXPECT_EQ(picture.tooLarge, !c.read);
        EXPECT_EQ(picture.pixels.size(), c.read ? static_cast<size_t>(c.width) * c.height * 4 : 0);
    }
}

// Run-length data cannot stand for more pixels than its runs count: a header that claims more
// than the data left can describe is refused before any pixel is decoded.
TEST(PicFile, RefusesPicturesTheirDataCannotDescribe)
{
    const auto header = [](int width, int height, std::vector<uint8_t> packets)
    {
        // The encoder supplies a valid header; only the size is then overwritten, high byte first,
        // so 256 is stored as 1, 0.
        std::vector<uint8_t> file = encodePic(1, 1, solid(1, 1, {0, 0, 0, 255}), {{0xE0, false}});
        file.resize(PIC_HEADER_SIZE);
        file[92] = static_cast<uint8_t>(width >> 8);
        file[93] = static_cast<uint8_t>(width);
        file[94] = static_cast<uint8_t>(height >> 8);
        file[95] = static_cast<uint8_t>(height);
        file.insert(file.end(), packets.begin(), packets.end());
        return file;
    };
    // One run of 65280 rgb pixels (count 128, length, one pixel) covers a 256 x 255 picture.
    const std::vector<uint8_t> longRun = {128, 0xFF, 0x00, 1, 2, 3};
    std::vector<uint8_t> run = header(256, 255, {0, 8, 2, 0xE0});
    run.insert(run.end(), longRun.begin(), longRun.end());
    // The run describes 65280 pixels but the header claims 65536, so one row of 256 is missing.
    std::vector<uint8_t> runTooShort = header(256, 256, {0, 8, 2, 0xE0});
    runTooShort.insert(runTooShort.end(), longRun.begin(), longRun.end());
    std::vector<uint8_t> raw = header(256, 256, {0, 8, 0, 0xF0});
    // One byte less than the 262144 that 256 x 256 uncompressed RGBA pixels take.
    raw.resize(raw.size() + 256 * 256 * 4 - 1);
    PicPicture picture;
    uint32_t flags = 0;
    // 256 x 255 is not square, but the reader takes it: the texture export refuses it later.
    ASSERT_TRUE(decode(run, picture, flags));
    EXPECT_EQ(picture.pixels, solid(256, 255, {1, 2, 3, 255}));
    for (const auto* file : {&runTooShort, &raw})
    {
        PicPicture out;
        EXPECT_FALSE(decode(*file, out, flags));
        EXPECT_TRUE(out.pixels.empty());
        // 256 x 256 is within the size limit, so the refusal must come from the missing data.
        EXPECT_FALSE(out.tooLarge);
    }
}

TEST(BmpFile, WritesBottomUpRowsPaddedToFourBytes)
{
    // Two 24-bit pixels take 6 bytes and are padded to 8, so the file has 54 + 2 * 8 = 70 bytes.
    // The alpha values are dropped.
    const std::vector<uint8_t> pixels = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 0};
    const std::vector<uint8_t> expected = {
        'B', 'M', 70, 0,  0,  0,  0, 0, 0, 0, 54, 0, 0, 0, // file header: size 70, offset 54
        40,  0,   0,  0,  2,  0,  0, 0, 2, 0, 0,  0, 1, 0,
        24,  0, // 2 x 2, one plane, 24 bits
        0,   0,   0,  0,  16, 0,  0, 0, 0, 0, 0,  0, 0, 0,
        0,   0,                         // no compression, 16 bytes of data
        0,   0,   0,  0,  0,  0,  0, 0, //
        9,   8,   7,  12, 11, 10, 0, 0, // bottom row first, blue green red
        3,   2,   1,  6,  5,  4,  0, 0};
    EXPECT_EQ(encodeBmp(2, 2, pixels), expected);
    // Three pixels take 9 bytes, padded to 12.
    EXPECT_EQ(encodeBmp(3, 1, solid(3, 1, {1, 2, 3, 4})).size(), 54u + 12u);
}

TEST(TgaFile, WritesBottomUpBgraWithoutPadding)
{
    const std::vector<uint8_t> pixels = {1, 2, 3, 255, 4, 5, 6, 128, 7, 8, 9, 0, 10, 11, 12, 64};
    // An 18-byte header and 16 bytes of pixels. At four bytes a pixel no padding is needed, and
    // alpha is kept as the fourth byte.
    const std::vector<uint8_t> expected = {0,  0,  2, 0, 0,  0,   0, 0, 0, 0,  0,  0,
                                           2,  0,  2, 0, 32, 0,   9, 8, 7, 0,  12, 11,
                                           10, 64, 3, 2, 1,  255, 6, 5, 4, 128};
    EXPECT_EQ(encodeTga(2, 2, pixels), expected);
}
