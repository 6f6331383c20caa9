#pragma once

#include <cstdint>
#include <vector>

// The pictures of the sample scene in data/: a run-length coded crate without alpha channel and
// an uncompressed pane whose alpha channel holds only 0 and 255.
std::vector<uint8_t> crateRgba();
std::vector<uint8_t> glassRgba();
std::vector<uint8_t> cratePic();
std::vector<uint8_t> glassPic();
// A surface of one colour with a faint diagonal grain, as the sample objects' materials use.
std::vector<uint8_t> materialPic(uint8_t red, uint8_t green, uint8_t blue);
constexpr int SAMPLE_PICTURE_SIZE = 16;
