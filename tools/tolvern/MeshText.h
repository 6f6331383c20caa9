#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// The text form of a mesh file is a stream of typed values: type words ("byte", "word", "long",
// "float", "string") set the type of the values that follow them, across lines, and ";" starts a
// comment that runs to the end of its line. The binary form is the same values packed in order,
// little-endian, each string as its characters and one zero byte.
std::vector<uint8_t> convertMeshText(std::string_view text);

// A hexadecimal integer as the text form writes it: optional blanks, optional sign, optional
// "0x" or "0X", then hexadecimal digits up to the first other character (0 when there is none).
// The result is the value's low 32 bits, two's complement for a leading minus.
uint32_t readHexInteger(std::string_view token);

// A decimal number: optional blanks, optional sign, digits with an optional fraction and exponent
// (0 when the token does not start with one), read as a double and narrowed to a float.
float readDecimalNumber(std::string_view token);
