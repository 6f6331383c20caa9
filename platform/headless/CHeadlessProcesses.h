#pragma once

#include "platform/CProcesses.h"

#include <string>
#include <vector>

struct RecordedProcessRun
{
    std::vector<std::string> arguments;
    bool started = false;
    int exitCode = 0;

    bool operator==(const RecordedProcessRun&) const = default;
};

// Records every program run and viewer request. Programs really run (batch runs compile their
// scripts) unless a test turns that off; the viewer is never started.
class CHeadlessProcesses : public CProcesses
{
  public:
    bool runAndWait(const std::vector<std::string>& arguments, int& exitCode) override;
    bool openInViewer(const std::string& path) override;

    void setRunsPrograms(bool runs) { m_runsPrograms = runs; }
    // Whether openInViewer answers that the viewer started (as where none is installed: not).
    void setViewerStarts(bool starts) { m_viewerStarts = starts; }
    const std::vector<RecordedProcessRun>& runs() const { return m_runs; }
    const std::vector<std::string>& viewedFiles() const { return m_viewed; }

  private:
    CSystemProcesses m_system;
    bool m_runsPrograms = true;
    bool m_viewerStarts = true;
    std::vector<RecordedProcessRun> m_runs;
    std::vector<std::string> m_viewed;
};
