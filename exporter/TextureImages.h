#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Softimage PIC pictures in, 24-bit BMP and 32-bit TGA images out. Pixels are four bytes each,
// red, green, blue, alpha, rows in the picture's own order.

constexpr uint32_t PIC_MAGIC = 0x5380F634;
constexpr size_t PIC_HEADER_SIZE = 104;
constexpr int PIC_MAX_SIZE = 256; // the largest texture the game takes is 256 x 256

struct PicPicture
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    bool tooLarge = false; // refused for a width or height above PIC_MAX_SIZE
};

// Decodes a whole PIC file. Alpha bits go into flags: 0x4 for an alpha other than 0 and 255, else
// 0x200 | 0x400 when the picture has an alpha channel. False when the magic, a size or a packet
// does not agree with the file, when the data left cannot describe the picture's pixels, or when
// the picture is larger than the game takes.
bool decodePic(const uint8_t* data, size_t size, PicPicture& picture, uint32_t& flags);
bool readPicFile(const std::string& path, PicPicture& picture, uint32_t& flags);

std::vector<uint8_t> encodeBmp(int width, int height, const std::vector<uint8_t>& pixels);
std::vector<uint8_t> encodeTga(int width, int height, const std::vector<uint8_t>& pixels);
// Both put the file in place whole or not at all; on failure reason holds the system's words.
bool writeBmpFile(const std::string& path,
                  int width,
                  int height,
                  const std::vector<uint8_t>& pixels,
                  std::string& reason);
bool writeTgaFile(const std::string& path,
                  int width,
                  int height,
                  const std::vector<uint8_t>& pixels,
                  std::string& reason);
