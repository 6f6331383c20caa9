/*
 * Converts between byte vectors and hexadecimal text for the tests' comparisons.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Byte lists written as hexadecimal pairs ("09 00 00 00"), so expected binary reads like a dump.
inline std::vector<uint8_t> bytesFromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    unsigned value = 0;
    int used = 0;
    // %n reports how far the scan got without counting as a match; the end of the text or a
    // non-hexadecimal character ends the loop.
    for (size_t at = 0; std::sscanf(hex.c_str() + at, " %2x%n", &value, &used) == 1; at += used)
    {
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return bytes;
}

inline std::string hexFromBytes(const std::vector<uint8_t>& bytes)
{
    std::string hex;
    // Holds a blank, two digits and the closing zero.
    char pair[4];
    for (const uint8_t byte : bytes)
    {
        std::snprintf(pair, sizeof pair, hex.empty() ? "%02x" : " %02x", byte);
        hex += pair;
    }
    return hex;
}
