#pragma once

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The names under which a save holds a file's complete new contents just before it renames them
// over the file. Header only, so that the tools and the exporter, which link nothing of the
// editor's, name and clear their temporaries the same way.

// The most bytes a file's name may hold on Linux file systems.
constexpr size_t FILE_NAME_BYTES = 255;

// "<path><suffix>", the file name cut short where it would pass FILE_NAME_BYTES.
inline std::string besideName(const std::string& path, const std::string& suffix)
{
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t kept = std::min(path.size() - nameStart, FILE_NAME_BYTES - suffix.size());
    return path.substr(0, nameStart + kept) + suffix;
}

// "<path>.<process id>.tmp", the file name cut short where it would pass FILE_NAME_BYTES: a name
// of the process's own, so that a temporary a killed run left behind blocks no later save.
inline std::string temporaryName(const std::string& path, long process)
{
    char tag[32];
    std::snprintf(tag, sizeof tag, ".%ld.tmp", process);
    return besideName(path, tag);
}

inline std::string temporaryName(const std::string& path)
{
    return temporaryName(path, long(getpid()));
}

// Removes what runs that are over left of replacements of the file at path: the regular files in
// its folder named as its temporaries whose process no longer runs, or is this one (which made
// none of them unless isOurs, when given, says so).
inline void removeStaleTemporaries(const std::string& path,
                                   bool (*isOurs)(const std::string& name) = nullptr)
{
    const size_t slash = path.find_last_of('/');
    const std::string prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = path.substr(prefix.size());
    DIR* const dir = opendir(prefix.empty() ? "." : prefix.c_str());
    if (dir == nullptr)
    {
        return;
    }
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(dir))
    {
        const std::string found = entry->d_name;
        const size_t dot = found.size() > 5 ? found.find_last_of('.', found.size() - 5) : 0;
        const long process =
            dot == 0 || dot == std::string::npos ? 0 : std::strtol(&found[dot + 1], nullptr, 10);
        if (process > 0 && found == temporaryName(name, process) &&
            (process == long(getpid()) || (kill(pid_t(process), 0) != 0 && errno == ESRCH)))
        {
            stale.push_back(prefix + found);
        }
    }
    closedir(dir);
    for (const std::string& temporary : stale)
    {
        // Only files: a folder or a link by that name was not left by a save.
        struct stat info;
        if ((isOurs == nullptr || !isOurs(temporary)) && lstat(temporary.c_str(), &info) == 0 &&
            S_ISREG(info.st_mode))
        {
            unlink(temporary.c_str());
        }
    }
}
