#include "tools/tolvern/TolvernDriver.h"

#include "tests/support/CTempFolder.h"
#include "tests/tools/tolvern/ByteText.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

const char* const TANK_TEXT = "\tlong\t0x00000009\t\t;version\n"
                              "\tstring\t\"Tank  \"\t;name\n"
                              "\tword\t0xfffffffe";
const char* const TANK_BYTES = "09 00 00 00  54 61 6e 6b 00  fe ff";

std::string binary(const char* hex)
{
    const std::vector<uint8_t> bytes = bytesFromHex(hex);
    return std::string(bytes.begin(), bytes.end());
}

std::string converting(const std::string& input, const std::string& output)
{
    return "Converting " + input + " (" + std::to_string(std::strlen(TANK_TEXT)) +
           " characters)\nWriting 11 bytes to " + output + "\n";
}

std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
    {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Each test works in a fresh folder of its own, which is also the working directory.
class TolvernDriverTest : public testing::Test
{
  protected:
    void SetUp() override { folder.cd(); }

    int run(const std::vector<std::string>& args)
    {
        console.str("");
        return runTolvern(args, console);
    }

    CTempFolder folder;
    std::ostringstream console;
};

TEST(TolvernNames, LowerCaseTheFileNameAndReplaceItsExtension)
{
    const struct
    {
        const char* argument;
        const char* input;
        const char* output;
    } cases[] = {
        {"Tank.SIX", "tank.six", "tank.sbx"},
        {"../M/Tank.SIX", "../M/tank.six", "../M/tank.sbx"},
        {"My.Models/TANK", "My.Models/tank", "My.Models/tank.sbx"},
        {"/data/Tank.V2.six", "/data/tank.v2.six", "/data/tank.v2.sbx"},
        {"tank.", "tank.", "tank.sbx"},
        {".SIX", ".six", ".sbx"},
        {"\xc3\x84RMEL.SIX", "\xc3\x84rmel.six", "\xc3\x84rmel.sbx"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(lowerFileName(c.argument), c.input);
        EXPECT_EQ(binaryPathFor(lowerFileName(c.argument)), c.output);
    }
}

TEST_F(TolvernDriverTest, PrintsUsageForAnyOtherArgumentCount)
{
    const char* const usage =
        "Tolvern: SIX dile ASCII to Binary converter\n"
        "\nUsage: Tolvern file.six\n\n"
        "Output is to a file with the same name but with the extension .SBX\n\n";
    folder.write("a.six", "byte 1\n");
    for (const auto& args : {std::vector<std::string>{"Tolvern"},
                             std::vector<std::string>{"Tolvern", "a.six", "a.six"}})
    {
        EXPECT_EQ(run(args), 0);
        EXPECT_EQ(console.str(), usage);
    }
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"a.six"});
}

TEST_F(TolvernDriverTest, OpensTheInputInAnyCaseAndWritesTheLowerCaseName)
{
    const struct
    {
        const char* onDisk;
        const char* argument;
        const char* output;
    } cases[] = {
        {"Tank.SIX", "Tank.SIX", "tank.sbx"},
        {"TANK.six", "tank.SIX", "tank.sbx"},
        {"Sub/tank.six", "Sub/TANK.Six", "Sub/tank.sbx"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.argument);
        const fs::path onDisk(c.onDisk);
        folder.write(c.onDisk, TANK_TEXT);
        EXPECT_EQ(run({"Tolvern", c.argument}), 0);
        EXPECT_EQ(console.str(), converting(lowerFileName(c.argument), c.output));
        EXPECT_EQ(folder.read(c.output), binary(TANK_BYTES));
        EXPECT_EQ(namesIn(fs::absolute(onDisk).parent_path()),
                  (std::set<std::string>{onDisk.filename().string(),
                                         fs::path(c.output).filename().string()}));
        fs::remove_all(*onDisk.begin());
        fs::remove(c.output);
    }
}

TEST_F(TolvernDriverTest, ReplacesAnEarlierOutput)
{
    folder.write("tank.six", "byte 1 2");
    folder.write("tank.sbx", "an older and longer output");
    EXPECT_EQ(run({"Tolvern", "tank.six"}), 0);
    EXPECT_EQ(folder.read("tank.sbx"), std::string("\x01\x02"));
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"tank.six", "tank.sbx"}));
}

TEST_F(TolvernDriverTest, FailsWhenTheInputCannotBeFound)
{
    folder.write("tank.six", "byte 1");
    fs::create_directory("folder.six");
    const struct
    {
        const char* argument;
        const char* message;
    } cases[] = {
        {"Missing.SIX", "\nCannot find file missing.six\n"},
        {"Nowhere/Tank.six", "\nCannot find file Nowhere/tank.six\n"},
        {"folder.six", "\nCannot find file folder.six\n"},
        {"./", "\nCannot find file ./\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(run({"Tolvern", c.argument}), 1);
        EXPECT_EQ(console.str(), c.message);
    }
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"tank.six", "folder.six"}));
}

TEST_F(TolvernDriverTest, FailsWhenTheOutputCannotBeCreated)
{
    // A folder in the output's place: the converted bytes cannot take its name, and it stays.
    folder.write("tank.six", "byte 1 2");
    fs::create_directory("tank.sbx");
    EXPECT_EQ(run({"Tolvern", "tank.six"}), 1);
    EXPECT_EQ(console.str(), "Converting tank.six (8 characters)\n"
                             "Writing 2 bytes to tank.sbx\n"
                             "\nCannot create file tank.sbx\n");
    EXPECT_TRUE(fs::is_directory("tank.sbx"));
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"tank.six", "tank.sbx"}));

    // A folder where nothing can be created: the converter stops before reading.
    if (fs::is_regular_file("/proc/version"))
    {
        EXPECT_EQ(run({"Tolvern", "/proc/version"}), 1);
        EXPECT_EQ(console.str(), "\nCannot create file /proc/version.sbx\n");
    }
}

TEST_F(TolvernDriverTest, NeverWritesThroughALinkAtTheTemporarysName)
{
    folder.write("tank.six", "byte 1 2");
    folder.write("tank.sbx", "old");
    folder.write("victim", "untouched");
    fs::create_symlink("victim", "tank.sbx.tmp");
    EXPECT_EQ(run({"Tolvern", "tank.six"}), 1);
    EXPECT_EQ(console.str(), "Converting tank.six (8 characters)\n"
                             "Writing 2 bytes to tank.sbx\n"
                             "\nCannot create file tank.sbx\n");
    EXPECT_EQ(folder.read("victim"), "untouched");
    EXPECT_EQ(folder.read("tank.sbx"), "old");
    EXPECT_EQ(namesIn(folder.path()),
              (std::set<std::string>{"tank.six", "tank.sbx", "tank.sbx.tmp", "victim"}));
}

// Runs the program itself in the test's folder and returns its exit status and standard output.
int runProgram(const std::vector<std::string>& args, const fs::path& where, std::string& output)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
    {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addchdir_np(&actions, where.c_str());
    std::vector<char*> argv;
    for (const std::string& arg : args)
    {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, TOLVERN_PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    output.clear();
    char buffer[256];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    {
        output.append(buffer, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
    {
        return -1;
    }
    return WEXITSTATUS(status);
}

TEST_F(TolvernDriverTest, ProgramReportsThroughItsExitStatus)
{
    folder.write("Tank.SIX", TANK_TEXT);
    std::string output;
    EXPECT_EQ(runProgram({"Tolvern", "Tank.SIX"}, folder.path(), output), 0);
    EXPECT_EQ(output, converting("tank.six", "tank.sbx"));
    EXPECT_EQ(folder.read("tank.sbx"), binary(TANK_BYTES));
    EXPECT_EQ(runProgram({"Tolvern", "Lost.six"}, folder.path(), output), 1);
    EXPECT_EQ(output, "\nCannot find file lost.six\n");
    EXPECT_EQ(runProgram({"Tolvern"}, folder.path(), output), 0);
}

} // namespace
