/*
 * Feeds WAV images held in memory to readWav and compares the sound or the exact error text. Most
 * images come from makeWav and are then damaged or extended at the WavField offsets, so each case
 * differs from a readable file in a known way. The last test reads real files from the source tree
 * instead. Error texts name the byte offset of the chunk or header field at fault, which ties the
 * expected strings to the header layout makeWav writes.
 */
#include "platform/WavFile.h"

#include "tests/support/WavWriter.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

TEST(WavFile, ReadsMonoAndStereoPcm)
{
    const struct
    {
        uint16_t channels;
        std::vector<int16_t> values;
    } cases[] = {
        {1, {0, 1000, -1000, 32767, -32768}},
        {2, {10, -10, 20, -20}},
    };
    for (const auto& c : cases)
    {
        const auto image = makeWav(c.channels, 22050, c.values);
        CWavSound sound;
        std::string error;
        ASSERT_TRUE(readWav(image.data(), image.size(), sound, error)) << error;
        EXPECT_EQ(sound.channels, c.channels);
        EXPECT_EQ(sound.sampleRate, 22050u);
        EXPECT_EQ(sound.samples, c.values);
        // A frame holds one value per channel, so the four stereo values make two frames.
        EXPECT_EQ(sound.frameCount(), c.values.size() / c.channels);
    }
}

TEST(WavFile, PassesOverOtherChunksAndDropsAPartialFrame)
{
    // A "LIST" chunk of 3 bytes (padded to 4) between the format and the data, and a data chunk
    // of 5 bytes: two stereo values and one stray byte.
    auto image = makeWav(2, 11025, {7, 8, 9});
    image.resize(image.size() - 1); // 5 data bytes
    // The size has to be patched before the insertion below, which moves the data chunk 12 bytes
    // on and leaves WavField::DATA_SIZE pointing at other bytes.
    putU32(image, WavField::DATA_SIZE, 5);
    const uint8_t list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    image.insert(image.begin() + WavField::DATA_TAG, std::begin(list), std::end(list));
    // The RIFF size leaves out the 8 bytes of its own tag and size field: 61 - 8 = 53 here. With
    // the old value the chunks would end before the moved data does.
    putU32(image, WavField::RIFF_SIZE, uint32_t(image.size() - 8));
    CWavSound sound;
    std::string error;
    ASSERT_TRUE(readWav(image.data(), image.size(), sound, error)) << error;
    EXPECT_EQ(sound.samples, (std::vector<int16_t>{7, 8}));
}

TEST(WavFile, ReportsBadImages)
{
    // The header takes 44 bytes and the four samples 8, so this image is 52 bytes long, with the
    // format chunk at 12 and the data chunk at 36.
    const auto good = makeWav(1, 22050, {1, 2, 3, 4});
    // A spoilt tag turns its chunk into an unknown one that is passed over. Without the data tag
    // the search therefore runs on to the end at 52, and without the format tag the data chunk at
    // 36 comes first. The size 0xFFFFFFFF checks that the bounds test doesn't wrap around in 32
    // bits.
    const struct
    {
        size_t offset; // field changed in the bad twin; SIZE_MAX: cut the image to `value` bytes
        uint32_t value;
        bool wide;
        const char* message;
    } cases[] = {
        {SIZE_MAX, 11, false, "WAV offset 0: shorter than a RIFF header"},
        {0, 'X', false, "WAV offset 0: not a RIFF WAVE file"},
        {WavField::FORMAT, 3, false, "WAV offset 12: format 3, expected PCM (1)"},
        {WavField::BITS, 8, false, "WAV offset 12: 8 bits per sample, expected 16"},
        {WavField::CHANNELS, 3, false, "WAV offset 12: 3 channels, expected 1 or 2"},
        {WavField::RATE, 0, true, "WAV offset 12: sample rate 0 out of range"},
        {WavField::RATE, 400000, true, "WAV offset 12: sample rate 400000 out of range"},
        {WavField::BLOCK_ALIGN, 4, false, "WAV offset 12: block align 4, expected 2"},
        {WavField::FMT_SIZE, 14, true, "WAV offset 12: format chunk of 14 bytes, expected 16"},
        {WavField::DATA_SIZE, 9, true, "WAV offset 36: chunk of 9 bytes runs past the end"},
        {WavField::DATA_SIZE, 0xFFFFFFFF, true,
         "WAV offset 36: chunk of 4294967295 bytes runs past the end"},
        {WavField::DATA_TAG, 'x', false, "WAV offset 52: no data chunk"},
        {12, 'x', false, "WAV offset 36: data chunk before the format chunk"},
        {SIZE_MAX, 36, false, "WAV offset 36: no data chunk"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        auto image = good;
        if (c.offset == SIZE_MAX)
        {
            image.resize(c.value);
        }
        else if (c.wide)
        {
            // The width must match the field: four bytes here, two for the 16-bit format fields
            // below, and a single byte for a letter of a tag. A new row for another 16-bit field
            // has to be added to that condition, or just its low byte changes.
            putU32(image, c.offset, c.value);
        }
        else if (c.offset == WavField::FORMAT || c.offset == WavField::BITS ||
                 c.offset == WavField::CHANNELS || c.offset == WavField::BLOCK_ALIGN)
        {
            putU16(image, c.offset, c.value);
        }
        else
        {
            image[c.offset] = static_cast<uint8_t>(c.value);
        }
        CWavSound sound;
        std::string error;
        EXPECT_FALSE(readWav(image.data(), image.size(), sound, error));
        EXPECT_EQ(error, c.message);
        // A refused image must leave no samples behind.
        EXPECT_TRUE(sound.samples.empty());
    }
}

TEST(WavFile, RefusesARiffSizeInsideTheHeader)
{
    const auto whole = makeWav(1, 22050, {1, 2});
    const std::vector<uint8_t> header(whole.begin(), whole.begin() + 12);
    // The RIFF size counts the 4 bytes of the WAVE tag, so anything below 4 ends inside the
    // header. Exactly 4 is valid but leaves no room for chunks: they end at 8 + 4 = 12, where the
    // format chunk is reported as absent.
    const struct
    {
        const std::vector<uint8_t>& image;
        uint32_t riffSize;
        const char* message;
    } cases[] = {
        {header, 0, "WAV offset 4: RIFF size 0, expected at least 4"},
        {header, 3, "WAV offset 4: RIFF size 3, expected at least 4"},
        {whole, 0, "WAV offset 4: RIFF size 0, expected at least 4"},
        {header, 4, "WAV offset 12: no format chunk"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        // This copies the vector although the row holds a reference, so patching the size leaves
        // the header and whole images intact for later rows.
        auto image = c.image;
        putU32(image, WavField::RIFF_SIZE, c.riffSize);
        CWavSound sound;
        std::string error;
        EXPECT_FALSE(readWav(image.data(), image.size(), sound, error));
        EXPECT_EQ(error, c.message);
    }
}

TEST(WavFile, EndsTheChunksAtTheRiffSizeOrTheImageEnd)
{
    // Chunks stop at 8 plus the RIFF size or at the image end, whichever is first. A size of 28
    // gives 36, exactly where the data chunk begins.
    const struct
    {
        uint32_t riffSize;
        bool read;
    } cases[] = {
        {1000, true}, // claims more than there is: the image ends the chunks
        {28, false},  // ends after the format chunk: the data chunk is outside it
    };
    for (const auto& c : cases)
    {
        auto image = makeWav(1, 22050, {5, 6});
        putU32(image, WavField::RIFF_SIZE, c.riffSize);
        CWavSound sound;
        std::string error;
        EXPECT_EQ(readWav(image.data(), image.size(), sound, error), c.read) << error;
        const std::vector<int16_t> expected =
            c.read ? std::vector<int16_t>{5, 6} : std::vector<int16_t>();
        EXPECT_EQ(sound.samples, expected);
    }
}

TEST(WavFile, TheSampleSoundsRead)
{
    const struct
    {
        const char* path;
        size_t frames;
    } cases[] = {
        {"/data/CLICK.WAV", 882},            // 40 ms at 22050 Hz
        {"/data/voiceover/HELLO.WAV", 5512}, // 250 ms
    };
    for (const auto& c : cases)
    {
        std::ifstream in(std::string(GS_SOURCE_DIR) + c.path, std::ios::binary);
        // A file that can't be opened gives an empty image, which then fails the readWav assertion
        // with its path in the message.
        const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        CWavSound sound;
        std::string error;
        ASSERT_TRUE(readWav(image.data(), image.size(), sound, error)) << c.path << ": " << error;
        EXPECT_EQ(sound.sampleRate, 22050u);
        // 22050 * 0.25 is 5512.5, hence the 5512 whole frames expected of the second sound.
        EXPECT_EQ(sound.frameCount(), c.frames);
    }
}
