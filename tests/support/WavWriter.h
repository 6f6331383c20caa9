#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// A RIFF WAV image of signed 16-bit PCM: the 44-byte header ("RIFF", "WAVE", a 16-byte "fmt "
// chunk, "data") and the interleaved values. Offsets of the fields tests change in bad twins:
namespace WavField
{
constexpr size_t RIFF_SIZE = 4;
constexpr size_t FMT_SIZE = 16;
constexpr size_t FORMAT = 20;
constexpr size_t CHANNELS = 22;
constexpr size_t RATE = 24;
constexpr size_t BLOCK_ALIGN = 32;
constexpr size_t BITS = 34;
constexpr size_t DATA_TAG = 36;
constexpr size_t DATA_SIZE = 40;
constexpr size_t HEADER_SIZE = 44;
} // namespace WavField

inline void putU16(std::vector<uint8_t>& image, size_t offset, uint32_t value)
{
    image[offset] = static_cast<uint8_t>(value);
    image[offset + 1] = static_cast<uint8_t>(value >> 8);
}

inline void putU32(std::vector<uint8_t>& image, size_t offset, uint32_t value)
{
    putU16(image, offset, value & 0xFFFF);
    putU16(image, offset + 2, value >> 16);
}

inline std::vector<uint8_t>
makeWav(uint16_t channels, uint32_t rate, const std::vector<int16_t>& values)
{
    const uint32_t dataSize = static_cast<uint32_t>(values.size() * 2);
    std::vector<uint8_t> image(WavField::HEADER_SIZE + dataSize);
    const char* tags[] = {"RIFF", "WAVE", "fmt ", "data"};
    const size_t tagOffsets[] = {0, 8, 12, WavField::DATA_TAG};
    for (size_t i = 0; i < 4; ++i)
    {
        for (size_t c = 0; c < 4; ++c)
        {
            image[tagOffsets[i] + c] = static_cast<uint8_t>(tags[i][c]);
        }
    }
    putU32(image, WavField::RIFF_SIZE, static_cast<uint32_t>(image.size() - 8));
    putU32(image, WavField::FMT_SIZE, 16);
    putU16(image, WavField::FORMAT, 1);
    putU16(image, WavField::CHANNELS, channels);
    putU32(image, WavField::RATE, rate);
    putU32(image, 28, rate * channels * 2); // bytes per second
    putU16(image, WavField::BLOCK_ALIGN, channels * 2u);
    putU16(image, WavField::BITS, 16);
    putU32(image, WavField::DATA_SIZE, dataSize);
    for (size_t i = 0; i < values.size(); ++i)
    {
        putU16(image, WavField::HEADER_SIZE + 2 * i, static_cast<uint16_t>(values[i]));
    }
    return image;
}

// A mono sine tone, faded in and out over its first and last 5 ms so that it does not click.
inline std::vector<int16_t> sineTone(uint32_t rate, double hertz, uint32_t milliseconds)
{
    const size_t count = static_cast<size_t>(rate) * milliseconds / 1000;
    const size_t fade = rate / 200;
    std::vector<int16_t> values(count);
    for (size_t i = 0; i < count; ++i)
    {
        const double edge = std::min<double>({1.0, double(i) / fade, double(count - 1 - i) / fade});
        values[i] = static_cast<int16_t>(std::lround(
            12000.0 * edge * std::sin(2.0 * 3.14159265358979 * hertz * double(i) / rate)));
    }
    return values;
}
