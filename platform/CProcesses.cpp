/*
 * Starts other programs in two ways: runAndWait spawns a direct child and collects its exit code,
 * while openInViewer forks twice so that the viewer is not our child. Both pass argument vectors
 * straight to the system, so spaces and quotes in an argument need no escaping. Both also repeat
 * waitpid when a signal interrupts it.
 */
#include "platform/CProcesses.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

bool spawn(const std::vector<std::string>& arguments, pid_t& pid)
{
    if (arguments.empty())
    {
        return false;
    }
    // These pointers borrow the strings' own storage, so the arguments must stay unchanged until
    // the spawn returns; the closing null marks the end of the list.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
    {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0;
}

} // namespace

bool CSystemProcesses::runAndWait(const std::vector<std::string>& arguments, int& exitCode)
{
    pid_t pid = 0;
    if (!spawn(arguments, pid))
    {
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
    {
        if (errno != EINTR)
        {
            return false;
        }
    }
    // posix_spawnp reports a missing program as the child's exit code 127.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
    {
        return false;
    }
    // A program that exits with 3 gives 3; one ended by a signal has no exit status and gives -1.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

namespace
{

// The program file a name without '/' runs as, searched in PATH as the shell does; empty when
// there is none.
std::string findProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos)
    {
        return access(name.c_str(), X_OK) == 0 ? name : std::string();
    }
    const char* const path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    // The <= lets an empty last entry count: "/bin:" has length 5, so start 5 still runs once and
    // yields ".", the working folder.
    for (size_t start = 0; start <= folders.size();)
    {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + name;
        struct stat info;
        // Folders usually carry execute permission as well, so the regular-file test keeps a
        // folder of that name from matching.
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
        {
            return candidate;
        }
        start = end + 1;
    }
    return {};
}

} // namespace

bool CSystemProcesses::openInViewer(const std::string& path)
{
    // The search comes before the fork because a failed execve happens in the grandchild, whose
    // exit status does not reach us.
    const std::string program = findProgram(m_viewer);
    if (program.empty())
    {
        return false;
    }
    char* const argv[] = {const_cast<char*>(m_viewer.c_str()), const_cast<char*>(path.c_str()),
                          nullptr};
    // The child only starts the viewer and ends; the viewer, orphaned, is the system's to reap.
    const pid_t child = fork();
    if (child < 0)
    {
        return false;
    }
    if (child == 0)
    {
        const pid_t viewer = fork();
        if (viewer == 0)
        {
            execve(program.c_str(), argv, environ);
            _exit(127);
        }
        // _exit skips the exit handlers and stdio buffers copied from the parent, which would
        // otherwise run or be flushed twice. The status tells only whether the second fork worked.
        _exit(viewer < 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
    {
        if (errno != EINTR)
        {
            return false;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
