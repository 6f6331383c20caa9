#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The PCM sound of a RIFF WAV file image: interleaved signed 16-bit frames.
struct CWavSound
{
    static constexpr uint32_t MIN_RATE = 1000; // samples per second
    static constexpr uint32_t MAX_RATE = 192000;

    uint16_t channels = 0;        // 1 or 2
    uint32_t sampleRate = 0;      // samples per second, MIN_RATE to MAX_RATE
    std::vector<int16_t> samples; // channels values per frame

    size_t frameCount() const { return channels != 0 ? samples.size() / channels : 0; }
};

// Reads a WAV image: "RIFF" size "WAVE", then chunks, of which "fmt " (PCM, 16 bits, one or two
// channels) must come before "data". Other chunks are passed over; a trailing partial frame is
// dropped. False with the reason in error when the image is anything else.
bool readWav(const uint8_t* image, size_t size, CWavSound& sound, std::string& error);
