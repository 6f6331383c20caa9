#pragma once

#include <cstdint>
#include <vector>

// Writes PIC pictures for the tests: a 104-byte big-endian header and channel packets, either
// uncompressed or as mixed run-length data that repeats runs of equal pixels.
struct PicPacketSpec
{
    uint8_t mask; // 0x80 red, 0x40 green, 0x20 blue, 0x10 alpha
    bool runLength;
};

std::vector<uint8_t> encodePic(int width,
                               int height,
                               const std::vector<uint8_t>& rgba,
                               const std::vector<PicPacketSpec>& packets);
