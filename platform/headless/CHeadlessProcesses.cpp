/*
 * Logs program runs with their outcome and viewer requests before their preset answer.
 */
#include "platform/headless/CHeadlessProcesses.h"

bool CHeadlessProcesses::runAndWait(const std::vector<std::string>& arguments, int& exitCode)
{
    RecordedProcessRun run{arguments};
    if (m_runsPrograms)
    {
        run.started = m_system.runAndWait(arguments, run.exitCode);
    }
    else
    {
        run.started = true;
    }
    m_runs.push_back(run);
    // A run that did not start is logged, but the caller's exitCode stays untouched.
    if (run.started)
    {
        exitCode = run.exitCode;
    }
    return run.started;
}

bool CHeadlessProcesses::openInViewer(const std::string& path)
{
    m_viewed.push_back(path);
    return m_viewerStarts;
}
