#pragma once

#include <cstddef>

// A short text that some loaders put in front of every file name they look up.
constexpr size_t PATH_PREFIX_SIZE =
    256; // bytes of the prefix and of a joined name, terminator included

// Copies the text into the prefix; null leaves it unchanged. A text of 256 characters or more is
// refused with a message and the prefix stays as it was.
bool setPathPrefix(const char* text);

// The prefix followed by the name, in a buffer that the next call overwrites. Null, after a
// message, when the two together do not fit.
const char* applyPathPrefix(const char* name);
