#pragma once

#include <cstddef>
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
// The value is held at the signed 32-bit range, as the editor's text reader holds it: above
// 0x7FFFFFFF it is 0x7FFFFFFF (so a word written 0xfffffffe reads as -1), below -0x80000000 it is
// -0x80000000. The result is its 32 bits.
uint32_t readHexInteger(std::string_view token);

// A decimal number: optional blanks, optional sign, digits with an optional fraction and exponent
// (0 when the token does not start with one), read as a double and narrowed to a float.
float readDecimalNumber(std::string_view token);
