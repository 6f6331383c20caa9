#pragma once

#include <string>
#include <utility>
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

// The system's own: posix_spawn and waitpid. The viewer ("xdg-open" unless one is given) is
// started without waiting for it, by a short-lived child of ours that is waited for at once, so
// it is not left to us to reap: every viewer opened leaves no finished process behind.
class CSystemProcesses : public CProcesses
{
  public:
    explicit CSystemProcesses(std::string viewer = "xdg-open") : m_viewer(std::move(viewer)) {}

    bool runAndWait(const std::vector<std::string>& arguments, int& exitCode) override;
    // False when the viewer is not installed (not found in PATH) or could not be started.
    bool openInViewer(const std::string& path) override;

  private:
    std::string m_viewer;
};
