/*
 * Parses a WAV image held in memory into 16-bit samples. readWav checks the RIFF header, then
 * walks the chunks: readFormat checks a format chunk and fills in a local sound, and the first
 * data chunk after it completes that sound and ends the walk. Each failure goes through fail,
 * which builds the message with its offset and returns false, and the caller's sound is left
 * untouched.
 */
#include "platform/WavFile.h"

namespace
{

constexpr uint16_t FORMAT_PCM = 1;
constexpr size_t RIFF_HEADER_SIZE = 12; // "RIFF", size, "WAVE"
constexpr size_t CHUNK_HEADER_SIZE = 8; // name, size
constexpr uint32_t FMT_SIZE = 16;       // the PCM part of a format chunk

uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The top byte is widened before its shift because, as an int, a value of 0x80 or more would reach
// the sign bit.
uint32_t readU32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool isTag(const uint8_t* p, const char* tag)
{
    return p[0] == tag[0] && p[1] == tag[1] && p[2] == tag[2] && p[3] == tag[3];
}

bool fail(std::string& error, const std::string& reason, size_t offset)
{
    error = "WAV offset " + std::to_string(offset) + ": " + reason;
    return false;
}

// The offset is that of the chunk's header and serves the error messages only. The sound is
// written after the last check, so a refused format leaves it alone.
bool readFormat(
    const uint8_t* chunk, uint32_t size, size_t offset, CWavSound& sound, std::string& error)
{
    if (size < FMT_SIZE)
    {
        return fail(error, "format chunk of " + std::to_string(size) + " bytes, expected 16",
                    offset);
    }
    const uint16_t format = readU16(chunk);
    const uint16_t channels = readU16(chunk + 2);
    const uint32_t rate = readU32(chunk + 4);
    const uint16_t blockAlign = readU16(chunk + 12);
    const uint16_t bits = readU16(chunk + 14);
    if (format != FORMAT_PCM)
    {
        return fail(error, "format " + std::to_string(format) + ", expected PCM (1)", offset);
    }
    if (bits != 16)
    {
        return fail(error, std::to_string(bits) + " bits per sample, expected 16", offset);
    }
    if (channels != 1 && channels != 2)
    {
        return fail(error, std::to_string(channels) + " channels, expected 1 or 2", offset);
    }
    if (rate < CWavSound::MIN_RATE || rate > CWavSound::MAX_RATE)
    {
        return fail(error, "sample rate " + std::to_string(rate) + " out of range", offset);
    }
    // A frame holds one 16-bit value per channel: 2 bytes for mono, 4 for stereo.
    if (blockAlign != channels * 2)
    {
        return fail(error,
                    "block align " + std::to_string(blockAlign) + ", expected " +
                        std::to_string(channels * 2),
                    offset);
    }
    sound.channels = channels;
    sound.sampleRate = rate;
    return true;
}

} // namespace

bool readWav(const uint8_t* image, size_t size, CWavSound& sound, std::string& error)
{
    if (image == nullptr || size < RIFF_HEADER_SIZE)
    {
        return fail(error, "shorter than a RIFF header", 0);
    }
    if (!isTag(image, "RIFF") || !isTag(image + 8, "WAVE"))
    {
        return fail(error, "not a RIFF WAVE file", 0);
    }
    // The chunks end where the RIFF size says, or at the end of the image when it says more. The
    // size counts the "WAVE" tag, so below 4 it would end the chunks inside the header.
    const uint32_t riffSize = readU32(image + 4);
    if (riffSize < RIFF_HEADER_SIZE - CHUNK_HEADER_SIZE)
    {
        return fail(error, "RIFF size " + std::to_string(riffSize) + ", expected at least 4", 4);
    }
    // Added in 64 bits, since a RIFF size near the 32-bit limit would wrap to a tiny end.
    const uint64_t riffEnd = uint64_t(riffSize) + CHUNK_HEADER_SIZE;
    const size_t end = riffEnd < size ? static_cast<size_t>(riffEnd) : size;
    CWavSound read;
    size_t offset = RIFF_HEADER_SIZE;
    // The offset never passes the end here, so the unsigned subtraction cannot wrap: both start at
    // 12 or more, and the check at the bottom of the loop stops an overshoot.
    while (end - offset >= CHUNK_HEADER_SIZE)
    {
        const uint8_t* chunk = image + offset;
        const uint32_t chunkSize = readU32(chunk + 4);
        const size_t bodyOffset = offset + CHUNK_HEADER_SIZE;
        // Compared with the bytes left rather than by adding to the offset, which might overflow.
        if (chunkSize > end - bodyOffset)
        {
            return fail(error, "chunk of " + std::to_string(chunkSize) + " bytes runs past the end",
                        offset);
        }
        if (isTag(chunk, "fmt ") && !readFormat(image + bodyOffset, chunkSize, offset, read, error))
        {
            return false;
        }
        if (isTag(chunk, "data"))
        {
            // The sample count depends on the channels, which stay 0 until a format chunk was
            // accepted.
            if (read.channels == 0)
            {
                return fail(error, "data chunk before the format chunk", offset);
            }
            // Whole frames only: 10 bytes of stereo are 10 / 4 = 2 frames, so 4 values, and the
            // last 2 bytes are dropped.
            const size_t values = (chunkSize / (2u * read.channels)) * read.channels;
            read.samples.resize(values);
            for (size_t i = 0; i < values; ++i)
            {
                read.samples[i] = static_cast<int16_t>(readU16(image + bodyOffset + 2 * i));
            }
            sound = std::move(read);
            return true;
        }
        offset = bodyOffset + chunkSize + (chunkSize & 1); // chunks are padded to even sizes
        // An odd last chunk without its padding byte puts the offset one past the end.
        if (offset > end)
        {
            break;
        }
    }
    return fail(error, read.channels == 0 ? "no format chunk" : "no data chunk", offset);
}
