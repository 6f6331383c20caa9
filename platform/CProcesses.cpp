#include "platform/CProcesses.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{

bool spawn(const std::vector<std::string>& arguments, pid_t& pid)
{
    if (arguments.empty())
    {
        return false;
    }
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
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

bool CSystemProcesses::openInViewer(const std::string& path)
{
    pid_t pid = 0;
    return spawn({"xdg-open", path}, pid);
}
