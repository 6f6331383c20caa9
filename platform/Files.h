#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Files as the game's data code expects them on Windows: names match without regard to case, and
// both '/' and '\' separate the parts of a path.

// The path as it exists on disk, each part matched without regard to case when the exact spelling
// is absent. A missing last part keeps its given spelling (so a file can be created); false when a
// directory on the way is missing.
bool resolvePath(const std::string& path, std::string& actual);

// fopen through resolvePath; null when the file cannot be opened.
FILE* openFile(const std::string& path, const char* mode);

bool isDirectory(const std::string& path);

struct DirectoryEntry
{
    std::string name;
    bool isDirectory = false;
};

// The entries of a directory whose names match the pattern ('*' and '?', without regard to case),
// sorted by name without regard to case; "." and ".." are left out. False when the directory
// cannot be read.
bool listDirectory(const std::string& directory,
                   const std::string& pattern,
                   std::vector<DirectoryEntry>& entries);

// Replaces a file whole: the bytes go to a temporary file beside it, which is then renamed over it,
// so a failure leaves the previous file as it was. On failure the error says why.
bool replaceFile(const std::string& path, const void* data, size_t size, std::string& error);

// Renames a finished temporary file over the target in one step.
bool renameOver(const std::string& temporary, const std::string& target, std::string& error);
