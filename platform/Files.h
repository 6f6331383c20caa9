#pragma once

#include "platform/FileBytes.h"
#include "platform/TemporaryNames.h"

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

// fopen through resolvePath; null when the file cannot be opened. Opened for reading only, it
// must be a regular file: a pipe would block the caller until something writes to it and a
// device could be read without end, so those are refused (errno EINVAL).
FILE* openFile(const std::string& path, const char* mode);
// The same for a path already as it is on disk (no parts matched without regard to case).
FILE* openFileAsIs(const std::string& path, const char* mode);

bool isDirectory(const std::string& path);

// How a whole-file read ended.
enum class FileRead
{
    READ,
    MISSING, // nothing by that name, or it cannot be opened
    FOLDER,  // a folder: on Linux one opens for reading and reads as empty
    FAILED,  // opened, but reading it failed
    SPECIAL, // not a regular file (a pipe, a device, a socket): it might never end or never come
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

// A file's new contents written whole and flushed to the disk beside it, not yet in place: they
// start as a file without a name (a process killed while writing leaves nothing behind), then
// take the temporary's name of this process (temporaryName: never through anything already
// there); what killed runs left under the file's temporary names is cleared first. Several of them
// written first and then put in place one after the other replace a set of files with the shortest
// span in which some of the set are new and the others old. One not put in place is removed.
class CPendingFile
{
  public:
    CPendingFile() = default;
    CPendingFile(const CPendingFile&) = delete;
    CPendingFile& operator=(const CPendingFile&) = delete;
    ~CPendingFile();

    // False, with the reason, when the contents cannot be written; the file is not touched.
    bool write(const std::string& path, const void* data, size_t size, std::string& error);
    // Renames the written contents over the file; false, with the reason, when they cannot take
    // its place, which leaves the file as it was.
    bool commit(std::string& error);

    // The file it replaces and its temporary, as they are on disk; empty before a write.
    const std::string& target() const { return m_target; }
    const std::string& temporary() const { return m_temporary; }

  private:
    std::string m_path; // as the caller named it, for messages
    std::string m_target;
    std::string m_temporary;
    bool m_named = false; // the temporary exists under its name and is ours to remove
};

// Replaces a file whole (a CPendingFile written and put in place at once). A failure leaves the
// previous file as it was and no temporary behind; on failure the error says why. Writers that
// produce text through stdio build it in memory first (open_memstream) and hand it here.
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

// Pending files put in place one after the other, in the order given, as one set named by one of
// its files. Just before the first rename a marker, "<set file>.set", naming each file's temporary
// and target in that order, is written whole and synced beside them; it is removed after the last
// rename, or as soon as a rename fails (each pending file then removes its own temporary). So only
// a run killed between two renames leaves it, with the temporaries it names complete: then
// finishPendingSet completes the set. False, with the reason, at the first file that cannot take
// its place; placed counts the files that did.
bool commitPendingSet(const std::string& setFile,
                      const std::vector<CPendingFile*>& files,
                      size_t& placed,
                      std::string& error);

// What a run killed while it replaced the set named by setFile left of it: a marker left between
// two renames has the renames it names that did not happen done, in their order, then it goes;
// the temporaries of the files that runs no longer running left without a marker (before the
// first rename, when some may be incomplete) are removed. Call it holding the set's lock.
// False, with the reason, when a marker cannot be read or a rename it names fails: the marker
// then stays for a later try.
bool finishPendingSet(const std::string& setFile,
                      const std::vector<std::string>& files,
                      std::string& error);

// An advisory lock on a file's name (flock on "<file>.lock" beside it), for programs that replace
// the file, or a set of files named by it, to take in turn. The lock file exists only while the
// lock is held, or after a run that held it was killed; either way the next holder takes it over.
class CFileLock
{
  public:
    enum class Result
    {
        HELD,
        BUSY,   // another process held it for the whole wait
        FAILED, // no lock file can be made there (a folder that cannot be written into)
    };

    CFileLock() = default;
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;
    ~CFileLock() { release(); }

    // Takes the lock on path's name, waiting up to waitMilliseconds while another process holds
    // it; error says why it was not taken.
    Result lock(const std::string& path, int waitMilliseconds, std::string& error);
    // Removes the lock file and lets the lock go; nothing when none is held.
    void release();

  private:
    std::string m_lockPath;
    int m_fd = -1;
};
