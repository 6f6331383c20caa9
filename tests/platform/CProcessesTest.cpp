#include "platform/CProcesses.h"

#include "platform/headless/CHeadlessProcesses.h"
#include "tests/support/CTempFolder.h"

#include <gtest/gtest.h>

TEST(CSystemProcesses, PassesArgumentsUnreadByAShell)
{
    CTempFolder folder;
    const std::string tricky = "a; touch " + (folder / "pwned") + " $(echo b) 'c'";
    CSystemProcesses processes;
    int exitCode = -1;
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
    EXPECT_EQ(exitCode, 42);
}

TEST(CHeadlessProcesses, RecordsRunsAndNeverStartsTheViewer)
{
    CHeadlessProcesses processes;
    int exitCode = -1;
    EXPECT_TRUE(processes.runAndWait({"true"}, exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(processes.runAndWait({"/nonexistent/program"}, exitCode));
    processes.setRunsPrograms(false);
    EXPECT_TRUE(processes.runAndWait({"/nonexistent/program", "x"}, exitCode));
    EXPECT_TRUE(processes.openInViewer("a.LOG"));
    const std::vector<RecordedProcessRun> runs = {{{"true"}, true, 0},
                                                  {{"/nonexistent/program"}, false, 0},
                                                  {{"/nonexistent/program", "x"}, true, 0}};
    EXPECT_EQ(processes.runs(), runs);
    EXPECT_EQ(processes.viewedFiles(), std::vector<std::string>{"a.LOG"});
}
