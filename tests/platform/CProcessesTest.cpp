/*
 * Runs real programs through CSystemProcesses and checks what comes back: exit codes, output files
 * and the children left behind. The headless counterpart is then checked for its record of runs
 * and viewed files, which tests can compare instead of watching a viewer open.
 */
#include "platform/CProcesses.h"

#include "platform/headless/CHeadlessProcesses.h"
#include "tests/support/CTempFolder.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/wait.h>

TEST(CSystemProcesses, PassesArgumentsUnreadByAShell)
{
    CTempFolder folder;
    const std::string tricky = "a; touch " + (folder / "pwned") + " $(echo b) 'c'";
    CSystemProcesses processes;
    int exitCode = -1;
    // The script is fixed and the tricky text arrives as $1, with "sh" filling $0. Were the
    // arguments joined into one command line, the touch would run and create the pwned file.
    ASSERT_TRUE(processes.runAndWait(
        {"/bin/sh", "-c", "printf %s \"$1\" > \"$2\"; exit 3", "sh", tricky, folder / "out"},
        exitCode));
    EXPECT_EQ(exitCode, 3);
    EXPECT_EQ(folder.read("out"), tricky);
    EXPECT_FALSE(std::filesystem::exists(folder / "pwned"));
}

TEST(CSystemProcesses, AProgramThatCannotStartIsReported)
{
    CSystemProcesses processes;
    int exitCode = 42;
    EXPECT_FALSE(processes.runAndWait({"/nonexistent/brannoc", "x.fsm"}, exitCode));
    EXPECT_FALSE(processes.runAndWait({}, exitCode));
    // Neither failed start, nor the empty command, may overwrite the caller's value.
    EXPECT_EQ(exitCode, 42);
}

// Each viewer opened is started by a child that is waited for at once: no process of ours is
// left unreaped (a zombie) however many times the log is viewed.
TEST(CSystemProcesses, ViewersLeaveNoProcessToReap)
{
    CTempFolder folder;
    folder.write("sample.LOG", "");
    CSystemProcesses processes("true");
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_TRUE(processes.openInViewer(folder / "sample.LOG"));
    }
    errno = 0;
    // With no children at all, waitpid fails with ECHILD; a zombie would give its pid and a
    // running child 0.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    EXPECT_FALSE(CSystemProcesses("no-such-viewer-installed").openInViewer(folder / "a.LOG"));
    EXPECT_FALSE(CSystemProcesses("/nonexistent/viewer").openInViewer(folder / "a.LOG"));
}

TEST(CHeadlessProcesses, RecordsRunsAndNeverStartsTheViewer)
{
    CHeadlessProcesses processes;
    int exitCode = -1;
    EXPECT_TRUE(processes.runAndWait({"true"}, exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(processes.runAndWait({"/nonexistent/program"}, exitCode));
    processes.setRunsPrograms(false);
    // The same missing program now counts as a success with exit code 0, because nothing is
    // started.
    EXPECT_TRUE(processes.runAndWait({"/nonexistent/program", "x"}, exitCode));
    EXPECT_TRUE(processes.openInViewer("a.LOG"));
    const std::vector<RecordedProcessRun> runs = {{{"true"}, true, 0},
                                                  {{"/nonexistent/program"}, false, 0},
                                                  {{"/nonexistent/program", "x"}, true, 0}};
    EXPECT_EQ(processes.runs(), runs);
    EXPECT_EQ(processes.viewedFiles(), std::vector<std::string>{"a.LOG"});
}
