#pragma once

#include "platform/FileBytes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class CWorkerThreads;

// Files as the game's data code expects them on Windows: names match without regard to case, and
// both '/' and '\' separate the parts of a path.

// The path as it exists on disk, each part matched without regard to case when the exact spelling
// is absent. A missing last part keeps its given spelling (so a file can be created); false when a
// directory on the way is missing.
bool resolvePath(const std::string& path, std::string& actual);

// fopen through resolvePath; null when the file cannot be opened.
FILE* openFile(const std::string& path, const char* mode);

bool isDirectory(const std::string& path);

// How a whole-file read ended.
enum class FileRead
{
    READ,
    MISSING, // nothing by that name, or it cannot be opened
    FOLDER,  // a folder: on Linux one opens for reading and reads as empty
    FAILED,  // opened, but reading it failed
};

// The whole contents of a file (found through resolvePath); bytes change only when it reads.
// Otherwise the answer says why, and error says it in words.
FileRead readWholeFile(const std::string& path, std::string& bytes, std::string& error);

// readWholeFile into storage the caller keeps between reads: the bytes go to its start and size
// says how many there are. Storage only grows, so a file no larger than one read before is read
// without an allocation and with its bytes written once. Size changes only when it reads; after
// a failed read storage may hold part of the file.
FileRead
readWholeFile(const std::string& path, FileBytes& storage, size_t& size, std::string& error);

// Told of each slice of a file read in slices (numbered from 0 in file order) once its bytes
// [begin, end) are in place, on the thread that read it; total is the size the file had when its
// read began.
using SliceLanded =
    std::function<void(int slice, const uint8_t* bytes, size_t begin, size_t end, size_t total)>;

// The same with a long file read in slices at once on the workers' threads: the same answers,
// errors and bytes. `landed`, when given, is told of each slice as it lands, so that work on
// the bytes can start at once; `sliced` comes out true when the bytes read are just those it was
// told of (false when the file was read in turn, or changed its size while it was read).
FileRead readWholeFile(const std::string& path,
                       FileBytes& storage,
                       size_t& size,
                       std::string& error,
                       CWorkerThreads& workers,
                       const SliceLanded& landed,
                       bool& sliced);

// readWholeFile for callers that need only whether it read.
bool readFileContents(const std::string& path, std::string& bytes, std::string& error);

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

// Replaces a file whole: the bytes go to a new file of our own in the same folder, flushed to the
// disk, which then takes the name "<path>.tmp" (never through anything already there) and is
// renamed over the file. A failure leaves the previous file as it was and no temporary behind; on
// failure the error says why. Writers that produce text through stdio build it in memory first
// (open_memstream) and hand it here.
bool replaceFile(const std::string& path, const void* data, size_t size, std::string& error);

// The system calls of a replacement, in order, for tests that fail or stop a save at each one.
enum class FileStep
{
    CREATE, // the unnamed file (or, where the file system has none, the named temporary)
    WRITE,
    SYNC,
    LINK, // the unnamed file takes the temporary's name
    CLOSE,
    RENAME,
};

// Called before each step; answering true makes the step fail as with an I/O error. Null (the
// default) lets every step run.
using FileFaultHook = bool (*)(FileStep step);
void setFileFaultHook(FileFaultHook hook);

// Renames a finished temporary file over the target in one step.
bool renameOver(const std::string& temporary, const std::string& target, std::string& error);
