#include "tools/brannoc/CompilerDriver.h"

#include "platform/TemporaryNames.h"
#include "tools/brannoc/CompiledScript.h"
#include "tools/brannoc/CompilerLog.h"
#include "tools/brannoc/ScriptLexer.h"
#include "tools/brannoc/ScriptParser.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{

constexpr int EXIT_FAILED = -1;

// Writes the bytes to a new file in the target's folder and renames it over the target, so a
// failed or killed run keeps the old file. The file is unnamed while it is written (a killed run
// leaves nothing), is flushed to the disk, and then takes this run's temporary name (what killed
// runs left is cleared first) exclusively:
// anything already there (a file, a folder, a symbolic link) makes the write fail rather than be
// written through. Where the file system has no unnamed files it is created under that name.
// False, with the system's reason, when the file cannot be replaced.
bool replaceFile(const std::string& path, const void* bytes, size_t size, std::string& reason)
{
    const std::string temporary = temporaryName(path);
    const size_t slash = path.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    removeStaleTemporaries(path);
    bool named = false;
    int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
    {
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        named = fd >= 0;
    }
    if (fd < 0)
    {
        reason = std::strerror(errno);
        return false;
    }
    const char* data = static_cast<const char*>(bytes);
    bool ok = true;
    for (size_t done = 0; ok && done < size;)
    {
        const ssize_t written = write(fd, data + done, size - done);
        ok = written > 0 || (written < 0 && errno == EINTR);
        done += written > 0 ? static_cast<size_t>(written) : 0;
    }
    ok = ok && fsync(fd) == 0;
    if (ok && !named)
    {
        char handle[32];
        std::snprintf(handle, sizeof handle, "/proc/self/fd/%d", fd);
        named = linkat(AT_FDCWD, handle, AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0;
        ok = named;
    }
    int failure = ok ? 0 : errno;
    ok = close(fd) == 0 && ok;
    failure = failure == 0 && !ok ? errno : failure;
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    failure = failure == 0 && !ok ? errno : failure;
    if (!ok)
    {
        reason = std::strerror(failure);
        if (named)
        {
            unlink(temporary.c_str());
        }
    }
    return ok;
}

void listLog(const std::string& logName, std::string& console)
{
    FILE* log = std::fopen(logName.c_str(), "r");
    if (log == nullptr)
    {
        console += "Could not open error log file\n";
        return;
    }
    for (int c = std::getc(log); c != EOF; c = std::getc(log))
    {
        console += static_cast<char>(c);
    }
    std::fclose(log);
    console += "\n";
}

} // namespace

std::string outputName(const std::string& scriptPath, const char* extension)
{
    const size_t slash = scriptPath.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = scriptPath.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart)
    {
        return scriptPath + extension;
    }
    return scriptPath.substr(0, dot) + extension;
}

int runCompiler(const std::vector<std::string>& arguments, std::string& console)
{
    if (arguments.empty())
    {
        console += "Usage: brannoc filename [linkfile]\n";
        return EXIT_FAILED;
    }
    if (arguments.size() > 2)
    {
        console += "Error: too many parameters specified!\n";
        return EXIT_FAILED;
    }
    const std::string& scriptPath = arguments[0];
    // A folder, a device or a FIFO is refused: only a regular file holds a script.
    bool notRegular = false;
    FILE* script = openSourceFile(scriptPath.c_str(), notRegular);
    if (script == nullptr)
    {
        console += "Error: file could not be opened!\n";
        if (notRegular)
        {
            console += "Error: " + scriptPath + " is not a regular file\n";
        }
        return EXIT_FAILED;
    }
    // The log is kept in memory while compiling and replaces the old one only at the end, so a
    // run that is stopped leaves the previous log whole.
    clearLog();
    compileScript(script);
    const std::vector<uint8_t> compiled =
        buildCompiledScript(arguments.size() == 2 ? arguments[1].c_str() : nullptr);
    const std::string logName = outputName(scriptPath, ".LOG");
    std::string reason;
    if (!replaceFile(logName, logText().data(), logText().size(), reason))
    {
        console += "Error: log file " + logName + " could not be created! (" + reason + ")\n";
        return EXIT_FAILED;
    }
    const std::string compiledName = outputName(scriptPath, ".SLC");
    if (!replaceFile(compiledName, compiled.data(), compiled.size(), reason))
    {
        console +=
            "Error: compiled script " + compiledName + " could not be written: " + reason + "\n";
        return EXIT_FAILED;
    }
    listLog(logName, console);
    return logText().empty() ? 0 : 1;
}
