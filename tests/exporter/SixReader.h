#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads the text form of a mesh file by its grammar and packs the values as the binary form does:
// what the converter makes of a ".six" file, for comparing with the plug-in's ".sbx".
std::vector<uint8_t> sixToBinary(const std::string& text);
