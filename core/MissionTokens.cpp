/*
 * Both readers note the file offset before scanning, so a caller can try several keywords in turn
 * at one place.
 */
#include "core/MissionTokens.h"

#include <strings.h>

namespace
{
// The format's width keeps the read inside the buffer.
bool scanToken(FILE* file, char (&output)[TOKEN_CAPACITY])
{
    // A word of 300 characters arrives as 255, and the next read starts at its 256th.
    return std::fscanf(file, "%255s", output) == 1;
}
} // namespace

bool matchToken(FILE* file, const char* keyword)
{
    const long start = std::ftell(file);
    char token[TOKEN_CAPACITY];
    if (scanToken(file, token) && strcasecmp(token, keyword) == 0)
    {
        return true;
    }
    std::fseek(file, start, SEEK_SET);
    return false;
}

bool readToken(FILE* file, char (&output)[TOKEN_CAPACITY])
{
    const long start = std::ftell(file);
    if (scanToken(file, output))
    {
        return true;
    }
    std::fseek(file, start, SEEK_SET);
    return false;
}
