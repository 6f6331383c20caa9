/*
 * Joins a stored prefix to file names in a static buffer, after checking that both fit with the
 * terminator. No separator is added, so a directory prefix must end with its own.
 */
#include "core/PathPrefix.h"

#include "platform/CPlatform.h"

#include <cstdio>
#include <cstring>

namespace
{

char gPathPrefix[PATH_PREFIX_SIZE] = "";
char gPrefixedName[PATH_PREFIX_SIZE] = "";

} // namespace

bool setPathPrefix(const char* text)
{
    // Null keeps the current prefix and counts as success; an empty string clears it.
    if (text == nullptr)
    {
        return true;
    }
    const size_t length = std::strlen(text);
    if (length >= PATH_PREFIX_SIZE)
    {
        char message[128];
        std::snprintf(message, sizeof message,
                      "Path prefix of %zu characters refused (at most %zu)", length,
                      PATH_PREFIX_SIZE - 1);
        showMessageBox(message, "setPathPrefix");
        return false;
    }
    std::memcpy(gPathPrefix, text, length + 1);
    return true;
}

const char* applyPathPrefix(const char* name)
{
    const size_t prefixLength = std::strlen(gPathPrefix);
    const size_t nameLength = std::strlen(name);
    if (prefixLength + nameLength >= PATH_PREFIX_SIZE)
    {
        char message[160];
        std::snprintf(message, sizeof message,
                      "File name \"%.64s...\" is longer than %zu characters with its path prefix",
                      name, PATH_PREFIX_SIZE - 1);
        showMessageBox(message, "applyPathPrefix");
        return nullptr;
    }
    std::memcpy(gPrefixedName, gPathPrefix, prefixLength);
    std::memcpy(gPrefixedName + prefixLength, name, nameLength + 1);
    // The next successful call overwrites this buffer, so a caller that needs the name longer must
    // copy it.
    return gPrefixedName;
}
