#include "platform/Files.h"

#include "platform/CWorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <mutex>
#include <set>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace
{

std::vector<std::string> splitPath(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char c : path)
    {
        if (c == '/' || c == '\\')
        {
            if (!part.empty())
            {
                parts.push_back(part);
            }
            part.clear();
        }
        else
        {
            part += c;
        }
    }
    if (!part.empty())
    {
        parts.push_back(part);
    }
    return parts;
}

std::string joinPath(const std::string& directory, const std::string& name)
{
    if (directory.empty())
    {
        return name;
    }
    return directory == "/" ? "/" + name : directory + "/" + name;
}

bool exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The name in the directory that equals part without regard to case, or part itself.
std::string matchPart(const std::string& directory, const std::string& part)
{
    if (part == "." || part == ".." || exists(joinPath(directory, part)))
    {
        return part;
    }
    DIR* const dir = opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr)
    {
        return part;
    }
    std::string found = part;
    while (const dirent* entry = readdir(dir))
    {
        if (strcasecmp(entry->d_name, part.c_str()) == 0)
        {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

bool lessNoCase(const DirectoryEntry& a, const DirectoryEntry& b)
{
    const int order = strcasecmp(a.name.c_str(), b.name.c_str());
    return order != 0 ? order < 0 : a.name < b.name;
}

bool writeAll(int fd, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        if (written <= 0)
        {
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

FileFaultHook gFaultHook = nullptr;

// True when the test hook makes the step fail, with errno set as for an I/O error.
bool faulted(FileStep step)
{
    if (gFaultHook != nullptr && gFaultHook(step))
    {
        errno = EIO;
        return true;
    }
    return false;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
    {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The temporaries this process has named and not yet put in place or removed.
std::mutex gLiveTemporariesLock;
std::set<std::string> gLiveTemporaries;

void holdTemporary(const std::string& name, bool live)
{
    const std::lock_guard<std::mutex> lock(gLiveTemporariesLock);
    live ? void(gLiveTemporaries.insert(name)) : void(gLiveTemporaries.erase(name));
}

bool isLiveTemporary(const std::string& name)
{
    const std::lock_guard<std::mutex> lock(gLiveTemporariesLock);
    return gLiveTemporaries.count(name) != 0;
}

} // namespace

CPendingFile::~CPendingFile()
{
    if (m_named)
    {
        unlink(m_temporary.c_str());
        holdTemporary(m_temporary, false);
    }
}

// The new contents start as an unnamed file in the target's folder; once complete and on the
// disk they are linked to the temporary's name, which fails on anything already there (a file,
// a folder, a symbolic link) rather than going through it. Where the file system has no unnamed
// files, the temporary is created under its name, as exclusively. Whatever is left of it on
// failure is removed.
bool CPendingFile::write(const std::string& path, const void* data, size_t size, std::string& error)
{
    if (m_named)
    {
        unlink(m_temporary.c_str());
        holdTemporary(m_temporary, false);
        m_named = false;
    }
    m_path = path;
    if (!resolvePath(path, m_target))
    {
        error = "cannot find the folder of \"" + path + "\"";
        return false;
    }
    // A folder by the file's name would refuse only the rename, after the other files of a set
    // took their places: it is refused before anything is written.
    struct stat info;
    if (lstat(m_target.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    {
        error = "cannot replace \"" + path + "\": " + std::strerror(EISDIR);
        return false;
    }
    m_temporary = temporaryName(m_target);
    removeStaleTemporaries(m_target, isLiveTemporary);
    const char* failed = nullptr;
    int fd = -1;
    if (faulted(FileStep::CREATE))
    {
        failed = "cannot create";
    }
    else
    {
        fd = open(folderOf(m_target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
        {
            fd = open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0644);
            m_named = fd >= 0;
        }
        failed = fd < 0 ? "cannot create" : nullptr;
    }
    if (failed == nullptr && (faulted(FileStep::WRITE) || !writeAll(fd, data, size) ||
                              faulted(FileStep::SYNC) || fsync(fd) != 0))
    {
        failed = "cannot write";
    }
    if (failed == nullptr && !m_named)
    {
        char handle[32];
        std::snprintf(handle, sizeof handle, "/proc/self/fd/%d", fd);
        m_named = !faulted(FileStep::LINK) &&
                  linkat(AT_FDCWD, handle, AT_FDCWD, m_temporary.c_str(), AT_SYMLINK_FOLLOW) == 0;
        failed = m_named ? nullptr : "cannot create";
    }
    if (m_named)
    {
        holdTemporary(m_temporary, true);
    }
    if (fd >= 0)
    {
        const int saved = errno;
        const bool closeFaulted = failed == nullptr && faulted(FileStep::CLOSE);
        const bool closed = ::close(fd) == 0;
        if (failed == nullptr && (closeFaulted || !closed))
        {
            failed = "cannot write";
        }
        else if (failed != nullptr)
        {
            errno = saved;
        }
    }
    if (failed == nullptr)
    {
        return true;
    }
    error = std::string(failed) + " \"" + m_temporary + "\": " + std::strerror(errno);
    if (m_named)
    {
        unlink(m_temporary.c_str());
        holdTemporary(m_temporary, false);
        m_named = false;
    }
    return false;
}

bool CPendingFile::commit(std::string& error)
{
    if (!m_named)
    {
        error = "nothing was written for \"" + m_path + "\"";
        return false;
    }
    if (faulted(FileStep::RENAME) || std::rename(m_temporary.c_str(), m_target.c_str()) != 0)
    {
        error = "cannot rename \"" + m_temporary + "\" to \"" + m_target +
                "\": " + std::strerror(errno);
        unlink(m_temporary.c_str());
        holdTemporary(m_temporary, false);
        m_named = false;
        return false;
    }
    holdTemporary(m_temporary, false);
    m_named = false; // it is the target now
    return true;
}

bool resolvePath(const std::string& path, std::string& actual)
{
    const bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\');
    const std::vector<std::string> parts = splitPath(path);
    std::string current = absolute ? "/" : "";
    // A path whose parts are all there as they are given is what the search below would find:
    // one look-up answers for it.
    std::string given = current;
    for (const std::string& part : parts)
    {
        given = joinPath(given, part);
    }
    if (!given.empty() && exists(given))
    {
        actual = given;
        return true;
    }
    for (size_t i = 0; i < parts.size(); ++i)
    {
        current = joinPath(current, matchPart(current, parts[i]));
        if (i + 1 < parts.size() && !isDirectory(current))
        {
            return false;
        }
    }
    actual = current;
    return !actual.empty();
}

FILE* openFile(const std::string& path, const char* mode)
{
    std::string actual;
    if (!resolvePath(path, actual))
    {
        return nullptr;
    }
    return openFileAsIs(actual, mode);
}

FILE* openFileAsIs(const std::string& path, const char* mode)
{
    const bool readOnly = mode[0] == 'r' && std::strchr(mode, '+') == nullptr;
    if (!readOnly)
    {
        return std::fopen(path.c_str(), mode);
    }
    // Opened without waiting, so that a pipe with no writer does not block the open itself; on
    // the regular files (and folders) kept, the flag changes nothing.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        return nullptr;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)))
    {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    FILE* const file = fdopen(fd, mode);
    if (file == nullptr)
    {
        close(fd);
    }
    return file;
}

bool isDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace
{

// Slices of a file read at once on the workers' threads: large enough that a read call's cost is
// small beside its copy, small enough that a slow thread leaves its share to the others.
constexpr size_t READ_SLICE_BYTES = 131072;

// How the reads of a file's slices ended.
enum class SliceRead
{
    WHOLE,
    SHORT, // the file ended before a slice did: it shrank since its size was taken
    FAILED,
};

// The file's first `expected` bytes into `bytes`, a slice per task.
SliceRead readSlices(
    int file, uint8_t* bytes, size_t expected, CWorkerThreads& workers, const SliceLanded& landed)
{
    std::atomic<bool> cut{false};
    std::atomic<bool> failed{false};
    workers.run(int((expected + READ_SLICE_BYTES - 1) / READ_SLICE_BYTES),
                [&](int k)
                {
                    size_t at = size_t(k) * READ_SLICE_BYTES;
                    const size_t end = std::min(at + READ_SLICE_BYTES, expected);
                    while (at < end)
                    {
                        const ssize_t count = pread(file, bytes + at, end - at, off_t(at));
                        if (count > 0)
                        {
                            at += size_t(count);
                        }
                        else if (count == 0 || errno != EINTR)
                        {
                            (count == 0 ? cut : failed).store(true, std::memory_order_relaxed);
                            return;
                        }
                    }
                    if (landed)
                    {
                        landed(k, bytes, size_t(k) * READ_SLICE_BYTES, end, expected);
                    }
                });
    return failed.load() ? SliceRead::FAILED : cut.load() ? SliceRead::SHORT : SliceRead::WHOLE;
}

// The rest of the file from its position into storage from `read` on, which grows as needed;
// false when a read fails.
bool readToEnd(int file, FileBytes& storage, size_t& read)
{
    for (;;)
    {
        if (read == storage.size())
        {
            storage.resize(2 * storage.size());
        }
        const ssize_t count = ::read(file, storage.data() + read, storage.size() - read);
        if (count > 0)
        {
            read += size_t(count);
        }
        else if (count == 0 || errno != EINTR)
        {
            return count == 0;
        }
    }
}

// The bytes the file has now: by slices on the workers' threads when they are given and the
// file is long enough to share, the rest (all of it otherwise, or when it shrank meanwhile) in
// turn. `sliced` says whether the bytes are those of the slices alone.
bool readBytes(int file,
               size_t expected,
               FileBytes& storage,
               size_t& read,
               CWorkerThreads* workers,
               const SliceLanded& landed,
               bool& sliced)
{
    read = 0;
    sliced = false;
    if (workers != nullptr && workers->threads() > 1 && expected >= 2 * READ_SLICE_BYTES)
    {
        const SliceRead slices = readSlices(file, storage.data(), expected, *workers, landed);
        if (slices == SliceRead::FAILED)
        {
            return false;
        }
        read = slices == SliceRead::WHOLE ? expected : 0;
        if (lseek(file, off_t(read), SEEK_SET) < 0)
        {
            return false;
        }
    }
    const size_t before = read;
    if (!readToEnd(file, storage, read))
    {
        return false;
    }
    sliced = before != 0 && read == before;
    return true;
}

FileRead readWhole(const std::string& path,
                   FileBytes& storage,
                   size_t& size,
                   std::string& error,
                   CWorkerThreads* workers,
                   const SliceLanded& landed,
                   bool& sliced)
{
    sliced = false;
    std::string actual;
    const bool found = resolvePath(path, actual);
    errno = ENOENT;
    // A folder opens too (the status of what opened says what it is), or it does not, and is
    // still a folder. The open does not wait, so that a pipe with no writer cannot block it.
    const int file = found ? open(actual.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    const int openError = errno;
    struct stat info;
    const bool known = file >= 0 && fstat(file, &info) == 0;
    if (known ? S_ISDIR(info.st_mode) : found && isDirectory(actual))
    {
        if (file >= 0)
        {
            close(file);
        }
        error = "\"" + path + "\" is a folder";
        return FileRead::FOLDER;
    }
    if (file < 0)
    {
        error = "cannot open \"" + path + "\": " + std::strerror(openError);
        return FileRead::MISSING;
    }
    // On a regular file the flag that kept the open from waiting changes nothing.
    if (!known || !S_ISREG(info.st_mode))
    {
        close(file);
        error = "\"" + path + "\" is not a regular file (a pipe, a device or a socket), so it is " +
                "not read";
        return FileRead::SPECIAL;
    }
    // Room for one byte past the size the file has now, so that a file read whole meets its end
    // without a bigger buffer; one that grows while it is read takes more room as it goes.
    const size_t expected = known && info.st_size > 0 ? size_t(info.st_size) : 0;
    size_t read = 0;
    bool failed = true;
    try
    {
        if (storage.size() <= expected)
        {
            storage.resize(expected + 1);
        }
        failed = !readBytes(file, expected, storage, read, workers, landed, sliced);
    }
    catch (...)
    {
        // The room or a slice's check (on a worker) can throw out of memory; the file is closed
        // all the same.
        close(file);
        throw;
    }
    close(file);
    if (failed)
    {
        error = "cannot read \"" + path + "\"";
        return FileRead::FAILED;
    }
    size = read;
    return FileRead::READ;
}

} // namespace

FileRead
readWholeFile(const std::string& path, FileBytes& storage, size_t& size, std::string& error)
{
    bool sliced = false;
    return readWhole(path, storage, size, error, nullptr, {}, sliced);
}

FileRead readWholeFile(const std::string& path,
                       FileBytes& storage,
                       size_t& size,
                       std::string& error,
                       CWorkerThreads& workers,
                       const SliceLanded& landed,
                       bool& sliced)
{
    return readWhole(path, storage, size, error, &workers, landed, sliced);
}

FileRead readWholeFile(const std::string& path, std::string& bytes, std::string& error)
{
    FileBytes storage;
    size_t size = 0;
    const FileRead result = readWholeFile(path, storage, size, error);
    if (result == FileRead::READ)
    {
        bytes.assign(reinterpret_cast<const char*>(storage.data()), size);
    }
    return result;
}

bool readFileContents(const std::string& path, std::string& bytes, std::string& error)
{
    return readWholeFile(path, bytes, error) == FileRead::READ;
}

bool listDirectory(const std::string& directory,
                   const std::string& pattern,
                   std::vector<DirectoryEntry>& entries)
{
    std::string actual;
    if (!resolvePath(directory.empty() ? "." : directory, actual) || !isDirectory(actual))
    {
        return false;
    }
    DIR* const dir = opendir(actual.c_str());
    if (dir == nullptr)
    {
        return false;
    }
    entries.clear();
    while (const dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." ||
            fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) != 0)
        {
            continue;
        }
        // The entry's own type where the file system gives it; a link, or a file system that
        // gives none, is asked about where it leads.
        const bool isFolder =
            entry->d_type == DT_DIR || ((entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) &&
                                        isDirectory(actual + "/" + name));
        entries.push_back({name, isFolder});
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(), lessNoCase);
    return true;
}

bool renameOver(const std::string& temporary, const std::string& target, std::string& error)
{
    std::string from;
    std::string to;
    if (!resolvePath(temporary, from) || !resolvePath(target, to))
    {
        error = "cannot find the folder of \"" + target + "\"";
        return false;
    }
    if (std::rename(from.c_str(), to.c_str()) != 0)
    {
        error =
            "cannot rename \"" + temporary + "\" to \"" + target + "\": " + std::strerror(errno);
        return false;
    }
    return true;
}

void setFileFaultHook(FileFaultHook hook) { gFaultHook = hook; }

bool replaceFile(const std::string& path, const void* data, size_t size, std::string& error)
{
    CPendingFile pending;
    return pending.write(path, data, size, error) && pending.commit(error);
}

namespace
{

std::string markerOf(const std::string& setFile) { return besideName(setFile, ".set"); }

std::string nameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// A temporary's name as a save of target names it for some process.
bool isTemporaryOf(const std::string& temporary, const std::string& target)
{
    const size_t tag = temporary.size() > 4 ? temporary.find_last_of('.', temporary.size() - 5)
                                            : std::string::npos;
    const long process =
        tag == std::string::npos ? 0 : std::strtol(temporary.c_str() + tag + 1, nullptr, 10);
    return process > 0 && temporary == temporaryName(target, process);
}

// A marker's (temporary, target) names, each a file of the marker's folder, every target one of
// the set's files; false for anything else.
bool readMarker(const std::string& bytes,
                const std::string& folder,
                const std::vector<std::string>& files,
                std::vector<std::pair<std::string, std::string>>& renames)
{
    std::vector<std::string> names;
    for (size_t at = 0; at < bytes.size();)
    {
        const size_t end = bytes.find('\0', at);
        if (end == std::string::npos || end == at)
        {
            return false;
        }
        names.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    if (names.empty() || names.size() % 2 != 0)
    {
        return false;
    }
    for (size_t k = 0; k < names.size(); k += 2)
    {
        const std::string& target = names[k + 1];
        const bool plain = names[k].find('/') == std::string::npos &&
                           target.find('/') == std::string::npos && target != "." && target != "..";
        const bool member =
            std::any_of(files.begin(), files.end(),
                        [&](const std::string& file)
                        { return folderOf(file) == folder && nameOf(file) == target; });
        if (!plain || !member || !isTemporaryOf(names[k], target))
        {
            return false;
        }
        renames.emplace_back(names[k], target);
    }
    return true;
}

} // namespace

bool commitPendingSet(const std::string& setFile,
                      const std::vector<CPendingFile*>& files,
                      size_t& placed,
                      std::string& error)
{
    placed = 0;
    std::string actual;
    if (!resolvePath(setFile, actual))
    {
        error = "cannot find the folder of \"" + setFile + "\"";
        return false;
    }
    std::string names;
    for (const CPendingFile* file : files)
    {
        if (folderOf(file->target()) != folderOf(actual))
        {
            error = "\"" + file->target() + "\" is not in the folder of \"" + actual + "\"";
            return false;
        }
        names += nameOf(file->temporary()) + '\0' + nameOf(file->target()) + '\0';
    }
    const std::string marker = markerOf(actual);
    CPendingFile markerFile;
    if (!markerFile.write(marker, names.data(), names.size(), error) || !markerFile.commit(error))
    {
        return false;
    }
    for (CPendingFile* file : files)
    {
        if (!file->commit(error))
        {
            unlink(marker.c_str());
            return false;
        }
        ++placed;
    }
    unlink(marker.c_str());
    return true;
}

bool finishPendingSet(const std::string& setFile,
                      const std::vector<std::string>& files,
                      std::string& error)
{
    std::string actual;
    if (!resolvePath(setFile, actual))
    {
        return true; // no folder, so nothing was left there
    }
    std::vector<std::string> members;
    for (const std::string& file : files)
    {
        std::string member;
        if (resolvePath(file, member))
        {
            members.push_back(member);
        }
    }
    const std::string marker = markerOf(actual);
    std::string bytes;
    std::string reason;
    const FileRead read = readWholeFile(marker, bytes, reason);
    if (read != FileRead::MISSING)
    {
        const std::string folder = folderOf(actual);
        std::vector<std::pair<std::string, std::string>> renames;
        if (read != FileRead::READ || !readMarker(bytes, folder, members, renames))
        {
            error =
                read != FileRead::READ ? reason : "\"" + marker + "\" does not list a set of files";
            return false;
        }
        for (const auto& [temporary, target] : renames)
        {
            const std::string from = joinPath(folder, temporary);
            struct stat info;
            // A temporary that is gone took its place before the kill.
            if (lstat(from.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                !renameOver(from, joinPath(folder, target), error))
            {
                return false;
            }
        }
        unlink(marker.c_str());
    }
    for (const std::string& member : members)
    {
        removeStaleTemporaries(member, isLiveTemporary);
    }
    removeStaleTemporaries(marker, isLiveTemporary);
    return true;
}

CFileLock::Result CFileLock::lock(const std::string& path, int waitMilliseconds, std::string& error)
{
    release();
    std::string actual;
    if (!resolvePath(path, actual))
    {
        error = "cannot find the folder of \"" + path + "\"";
        return Result::FAILED;
    }
    const std::string lockPath = besideName(actual, ".lock");
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    for (;;)
    {
        const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0)
        {
            error = "cannot make the lock file \"" + lockPath + "\": " + std::strerror(errno);
            return Result::FAILED;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        {
            // A holder removes the file before it lets go: a lock taken on a file no longer under
            // the name is no lock on it.
            struct stat held;
            struct stat named;
            if (fstat(fd, &held) == 0 && lstat(lockPath.c_str(), &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            {
                m_fd = fd;
                m_lockPath = lockPath;
                return Result::HELD;
            }
            close(fd);
            continue;
        }
        const int reason = errno;
        close(fd);
        if (reason != EWOULDBLOCK && reason != EINTR)
        {
            error = "cannot lock \"" + lockPath + "\": " + std::strerror(reason);
            return Result::FAILED;
        }
        if (std::chrono::steady_clock::now() >= deadline)
        {
            error = "another program holds the lock \"" + lockPath + "\"";
            return Result::BUSY;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void CFileLock::release()
{
    if (m_fd >= 0)
    {
        unlink(m_lockPath.c_str());
        close(m_fd);
        m_fd = -1;
    }
}
