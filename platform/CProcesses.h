#pragma once

#include <string>
#include <vector>

// Starting other programs. Programs get an argument vector, never a command line a shell reads.
class CProcesses
{
  public:
    virtual ~CProcesses() = default;

    // Runs arguments[0] (searched in PATH when it has no '/') with the arguments and waits for
    // it. False when it could not be started; exitCode is then left alone.
    virtual bool runAndWait(const std::vector<std::string>& arguments, int& exitCode) = 0;
    // Opens a text file in the user's viewer without waiting; false when none could be started.
    virtual bool openInViewer(const std::string& path) = 0;
};

// The system's own: posix_spawn and waitpid; the viewer is "xdg-open", started without
// waiting.
class CSystemProcesses : public CProcesses
{
  public:
    bool runAndWait(const std::vector<std::string>& arguments, int& exitCode) override;
    bool openInViewer(const std::string& path) override;
};
