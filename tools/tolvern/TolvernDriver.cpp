#include "tools/tolvern/TolvernDriver.h"

#include "platform/FileBytes.h"
#include "platform/TemporaryNames.h"
#include "tools/tolvern/MeshText.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

void print(std::ostream& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

void print(std::ostream& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length > 0)
    {
        std::string text(static_cast<size_t>(length) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        text.pop_back();
        out << text;
    }
    va_end(again);
}

size_t fileNameStart(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// The argument as given, else a file of its folder whose name differs from it only in case (the
// first of them in name order, so the choice does not depend on the directory's order).
bool findInput(const std::string& argument, fs::path& found)
{
    std::error_code error;
    const fs::path given(argument);
    if (fs::is_regular_file(given, error))
    {
        found = given;
        return true;
    }
    const std::string name = given.filename().string();
    if (name.empty())
    {
        return false;
    }
    const fs::path folder = given.has_parent_path() ? given.parent_path() : fs::path(".");
    std::vector<fs::path> matches;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        std::error_code entryError; // a dangling link among the entries ends nothing
        if (equalsNoCase(it->path().filename().string(), name) && it->is_regular_file(entryError))
        {
            matches.push_back(it->path());
        }
    }
    if (matches.empty())
    {
        return false;
    }
    found = *std::min_element(matches.begin(), matches.end());
    return true;
}

// The whole file into a buffer left unfilled until the read: a text of tens of megabytes is
// not written twice. The buffer is room a read lands in at full speed.
bool readWholeFile(std::ifstream& in, FileBytesBlock& text, size_t& length)
{
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (!in || size < 0)
    {
        return false;
    }
    length = static_cast<size_t>(size);
    try
    {
        text = newFileBytes(std::max<size_t>(length, 1));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    in.read(reinterpret_cast<char*>(text.get()), static_cast<std::streamsize>(length));
    return static_cast<size_t>(in.gcount()) == length;
}

// The output is written to an unnamed file in its final name's folder (a killed run leaves
// nothing behind), flushed to the disk, then given this run's temporary name (exclusively: never
// through anything already there; what killed runs left is cleared first) and renamed over its
// final name; a failed run leaves any earlier output as it was. Where the file system has no
// unnamed files, the temporary is created under its name. reason() says why a step failed.
class CReplacingFile
{
  public:
    explicit CReplacingFile(const std::string& path)
        : finalPath(path), tempPath(temporaryName(path))
    {
        const size_t slash = path.find_last_of('/');
        const std::string folder =
            slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
        removeStaleTemporaries(path);
        fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
        {
            fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            named = fd >= 0;
        }
        failure = fd < 0 ? errno : 0;
    }

    ~CReplacingFile()
    {
        if (fd >= 0)
        {
            close(fd);
        }
        if (named && !committed)
        {
            unlink(tempPath.c_str());
        }
    }

    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;

    bool isOpen() const { return fd >= 0; }

    bool writeAndCommit(const std::vector<uint8_t>& bytes)
    {
        size_t done = 0;
        while (done < bytes.size())
        {
            const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
            if (written < 0 && errno == EINTR)
            {
                continue;
            }
            if (written <= 0)
            {
                failure = written < 0 ? errno : ENOSPC;
                return false;
            }
            done += static_cast<size_t>(written);
        }
        if (fsync(fd) != 0 || !link())
        {
            failure = errno;
            return false;
        }
        const int closed = close(fd);
        fd = -1;
        committed = closed == 0 && std::rename(tempPath.c_str(), finalPath.c_str()) == 0;
        failure = committed ? 0 : errno;
        return committed;
    }

    // The system's words for the failure of the last step.
    const char* reason() const { return std::strerror(failure); }

  private:
    bool link()
    {
        if (!named)
        {
            char handle[32];
            std::snprintf(handle, sizeof handle, "/proc/self/fd/%d", fd);
            named = linkat(AT_FDCWD, handle, AT_FDCWD, tempPath.c_str(), AT_SYMLINK_FOLLOW) == 0;
        }
        return named;
    }

    std::string finalPath;
    std::string tempPath;
    int fd = -1;
    bool named = false; // the temporary exists under tempPath
    bool committed = false;
    int failure = 0; // errno of the step that failed
};

} // namespace

std::string lowerFileName(const std::string& path)
{
    std::string lowered = path;
    for (size_t i = fileNameStart(path); i < lowered.size(); ++i)
    {
        if (lowered[i] >= 'A' && lowered[i] <= 'Z')
        {
            lowered[i] = static_cast<char>(lowered[i] - 'A' + 'a');
        }
    }
    return lowered;
}

std::string binaryPathFor(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < fileNameStart(path))
    {
        return path + ".sbx";
    }
    return path.substr(0, dot) + ".sbx";
}

int runTolvern(const std::vector<std::string>& args, std::ostream& out)
{
    if (args.size() != 2)
    {
        print(out, "Tolvern: SIX dile ASCII to Binary converter\n");
        print(out, "\nUsage: Tolvern file.six\n\n");
        print(out, "Output is to a file with the same name but with the extension .SBX\n\n");
        return 1;
    }
    const std::string inputPath = lowerFileName(args[1]);
    const std::string outputPath = binaryPathFor(inputPath);
    std::error_code error;
    const fs::file_status status = fs::status(args[1], error);
    if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status))
    {
        // A device never ends and a FIFO blocks its reader: only a file holds a mesh text.
        print(out, "\n%s is not a regular file\n", args[1].c_str());
        return 1;
    }
    fs::path found;
    std::ifstream input;
    if (findInput(args[1], found))
    {
        input.open(found, std::ios::binary);
    }
    if (!input.is_open())
    {
        print(out, "\nCannot find file %s\n", inputPath.c_str());
        return 1;
    }
    CReplacingFile output(outputPath);
    if (!output.isOpen())
    {
        print(out, "\nCannot create file %s (%s)\n", outputPath.c_str(), output.reason());
        return 1;
    }
    FileBytesBlock buffer;
    size_t length = 0;
    if (!readWholeFile(input, buffer, length))
    {
        print(out, "\nCannot read file %s\n", inputPath.c_str());
        return 1;
    }
    const std::string_view text(reinterpret_cast<const char*>(buffer.get()), length);
    print(out, "Converting %s (%zu characters)\n", inputPath.c_str(), text.size());
    const std::vector<uint8_t> bytes = convertMeshText(text);
    print(out, "Writing %zu bytes to %s\n", bytes.size(), outputPath.c_str());
    if (!output.writeAndCommit(bytes))
    {
        print(out, "\nCannot create file %s (%s)\n", outputPath.c_str(), output.reason());
        return 1;
    }
    return 0;
}
