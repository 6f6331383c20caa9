/*
 * Tests the converter's command line: how it derives names, what it prints, its exit status and
 * which files it leaves behind. Most tests call runTolvern inside the test process, with a stream
 * in place of the console; one starts the real program to check its standard output and exit
 * status. A run finds its input, converts it and puts the result in the output's place by way of a
 * temporary file. The tests therefore compare the whole folder listing as well as the output, so
 * that a stray temporary or a damaged older file is noticed.
 */
#include "tools/tolvern/TolvernDriver.h"

#include "platform/TemporaryNames.h"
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
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace
{

// The smallest mesh file: a version 3 header and one object without geometry. Its sibling link
// is written 0xfffffffe, which is held at 0x7fffffff: its low word is -1, as the editor reads it.
const char* const TANK_TEXT = "\tlong\t0x00000003\t\t;version\n"
                              "\tlong\t0x00000000,\t0x00000001\t;materials, objects\n"
                              "\tstring\t\"Tank  \"\t;name\n"
                              "\tword\t0xffffffff,\t0xfffffffe,\t0xffffffff\t;links\n"
                              "\tfloat\t1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1\t;transform\n"
                              "\tword\t0,0,0,0,0\t;counts\n";
// 97 bytes: 12 of header, 5 for the name with its zero, 6 of links, 64 of transform and 10 for the
// five counts.
const char* const TANK_BYTES = "03 00 00 00  00 00 00 00  01 00 00 00  54 61 6e 6b 00"
                               "  ff ff  ff ff  ff ff"
                               "  00 00 80 3f  00 00 00 00  00 00 00 00  00 00 00 00"
                               "  00 00 00 00  00 00 80 3f  00 00 00 00  00 00 00 00"
                               "  00 00 00 00  00 00 00 00  00 00 80 3f  00 00 00 00"
                               "  00 00 00 00  00 00 00 00  00 00 00 00  00 00 80 3f"
                               "  00 00  00 00  00 00  00 00  00 00";

// Built from a range and not from a C string, since the data is full of zero bytes.
std::string binary(const char* hex)
{
    const std::vector<uint8_t> bytes = bytesFromHex(hex);
    return std::string(bytes.begin(), bytes.end());
}

// The console text of a conversion of TANK_TEXT; both sizes come from the constants, so it fits no
// other input. The input is expected under its lower-cased name, whatever the file on disk is
// called.
std::string converting(const std::string& input, const std::string& output)
{
    return "Converting " + input + " (" + std::to_string(std::strlen(TANK_TEXT)) +
           " characters)\nWriting " + std::to_string(bytesFromHex(TANK_BYTES).size()) +
           " bytes to " + output + "\n";
}

// A set, because a directory is listed in no fixed order. Comparing it whole also catches files
// that should not be there.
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
        // Emptied before the run, so that the console holds the output of the latest run alone.
        console.str("");
        return runTolvern(args, console);
    }

    CTempFolder folder;
    std::ostringstream console;
};

TEST(TolvernNames, LowerCaseTheFileNameAndReplaceItsExtension)
{
    // Only the last part of the path is changed, so the dot in My.Models does not count as the
    // start of an extension and TANK gets one appended. Of several dots the last one counts:
    // Tank.V2.six keeps its .v2. A name that is nothing but .SIX becomes .sbx, where
    // std::filesystem's replace_extension would give .six.sbx. Bytes outside ASCII stay as they
    // are, so a UTF-8 name is not damaged.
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
    // With a convertible file present, the unchanged listing shows that a wrong argument count
    // starts no conversion.
    folder.write("a.six", TANK_TEXT);
    for (const auto& args : {std::vector<std::string>{"Tolvern"},
                             std::vector<std::string>{"Tolvern", "a.six", "a.six"}})
    {
        EXPECT_EQ(run(args), 1);
        EXPECT_EQ(console.str(), usage);
    }
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"a.six"});
}

TEST_F(TolvernDriverTest, OpensTheInputInAnyCaseAndWritesTheLowerCaseName)
{
    // In the second case the name on disk matches neither the argument nor its lower-case form, so
    // the file can be found only by a comparison that ignores case.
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
        // A bare file name has an empty parent path, which cannot be listed; made absolute, it
        // yields the working directory.
        EXPECT_EQ(namesIn(fs::absolute(onDisk).parent_path()),
                  (std::set<std::string>{onDisk.filename().string(),
                                         fs::path(c.output).filename().string()}));
        // Removes the first part of the path: the file itself, or Sub with all its contents. Left
        // in place, Tank.SIX would be a second match for the next case and would spoil its
        // listing.
        fs::remove_all(*onDisk.begin());
        fs::remove(c.output);
    }
}

TEST_F(TolvernDriverTest, ReplacesAnEarlierOutput)
{
    folder.write("tank.six", TANK_TEXT);
    // Longer than the 97 new bytes, so an output written over the old one without cutting it would
    // keep a tail of o.
    folder.write("tank.sbx", std::string(200, 'o'));
    EXPECT_EQ(run({"Tolvern", "tank.six"}), 0);
    EXPECT_EQ(folder.read("tank.sbx"), binary(TANK_BYTES));
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"tank.six", "tank.sbx"}));
}

TEST_F(TolvernDriverTest, FailsWhenTheInputCannotBeFound)
{
    folder.write("tank.six", "byte 1");
    fs::create_directory("folder.six");
    // A directory counts as not found even when its name fits. The message shows the lower-cased
    // file name but leaves the folder part, Nowhere, as given. It stands alone, with no line about
    // converting before it.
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
    folder.write("tank.six", TANK_TEXT);
    fs::create_directory("tank.sbx");
    EXPECT_EQ(run({"Tolvern", "tank.six"}), 1);
    // The lines about converting and writing come first: this failure shows only when the finished
    // bytes are to take the output's name.
    EXPECT_EQ(console.str(), converting("tank.six", "tank.sbx") +
                                 "\nCannot create file tank.sbx (Is a directory)\n");
    EXPECT_TRUE(fs::is_directory("tank.sbx"));
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"tank.six", "tank.sbx"}));

    // A folder where nothing can be created: the converter stops before reading.
    if (fs::is_regular_file("/proc/version"))
    {
        EXPECT_EQ(run({"Tolvern", "/proc/version"}), 1);
        // Searching backwards from position 0 can match only at the start, so this tests a prefix.
        // The reason in the brackets is left open because it depends on the system, and the prefix
        // shows that nothing was printed before the failure.
        EXPECT_EQ(console.str().rfind("\nCannot create file /proc/version.sbx (", 0), 0u)
            << console.str();
    }
}

TEST_F(TolvernDriverTest, NeverWritesThroughALinkAtTheTemporarysName)
{
    folder.write("tank.six", TANK_TEXT);
    folder.write("tank.sbx", "old");
    folder.write("victim", "untouched");
    // The run happens in this same process, so its temporary name can be worked out beforehand and
    // occupied.
    const std::string temporary = temporaryName("tank.sbx");
    fs::create_symlink("victim", temporary);
    // Opening the name in the ordinary way would follow the link and overwrite victim. Creation
    // has to insist on a new file, which fails on a link too and leaves the old output and the
    // link where they were.
    EXPECT_EQ(run({"Tolvern", "tank.six"}), 1);
    EXPECT_EQ(console.str(),
              converting("tank.six", "tank.sbx") + "\nCannot create file tank.sbx (File exists)\n");
    EXPECT_EQ(folder.read("victim"), "untouched");
    EXPECT_EQ(folder.read("tank.sbx"), "old");
    EXPECT_EQ(namesIn(folder.path()),
              (std::set<std::string>{"tank.six", "tank.sbx", temporary, "victim"}));
}

// What killed runs left (the older name "<output>.tmp", an ended run's temporary) blocks no
// conversion, and the ended run's is cleared away; an output name as long as a file's name may
// be is written too.
TEST_F(TolvernDriverTest, TemporariesLeftByKilledRunsBlockNothing)
{
    folder.write("tank.six", TANK_TEXT);
    // Provides the number of a process that has surely ended. The child leaves through _exit,
    // which runs no destructors, so it does not touch the folder it shares with the test.
    const pid_t ended = fork();
    if (ended == 0)
    {
        _exit(0);
    }
    // Until it is waited for, an ended child still holds its process number and could pass for a
    // running one.
    waitpid(ended, nullptr, 0);
    folder.write("tank.sbx.tmp", "x");
    folder.write(temporaryName("tank.sbx", ended), "x");
    EXPECT_EQ(run({"Tolvern", "tank.six"}), 0) << console.str();
    EXPECT_EQ(namesIn(folder.path()),
              (std::set<std::string>{"tank.six", "tank.sbx", "tank.sbx.tmp"}));

    // 251 characters and the extension make 255, the usual limit for a file name on Linux. A
    // temporary name made by adding to the output's name would be too long here.
    const std::string longest = std::string(251, 'l');
    folder.write(longest + ".six", TANK_TEXT);
    EXPECT_EQ(run({"Tolvern", longest + ".six"}), 0) << console.str();
    EXPECT_TRUE(fs::exists(longest + ".sbx"));
}

// Runs the program itself in the test's folder and returns its exit status and standard output.
int runProgram(const std::vector<std::string>& args, const fs::path& where, std::string& output)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
    {
        // -1 marks a failure of the call itself, which no exit status from 0 to 255 can be
        // mistaken for.
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    // Changes the folder for the child alone; the test process keeps its own.
    posix_spawn_file_actions_addchdir_np(&actions, where.c_str());
    std::vector<char*> argv;
    for (const std::string& arg : args)
    {
        // The pointers refer to the strings in args, which outlive the spawn. The cast only meets
        // the parameter type, and the list must end with a null pointer.
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, TOLVERN_PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process holds a write end, the read below would never see the end of the output.
    // If the spawn failed, no writer is left and the loop ends at once.
    close(pipeEnds[1]);
    output.clear();
    char buffer[256];
    // The pipe is drained before waiting for the child: a child that filled it would block in its
    // write and never exit.
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    {
        output.append(buffer, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    // The spawn result is tested first, since child holds no process to wait for after a failure.
    // A child ended by a signal has no exit status and also gives -1.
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
    EXPECT_EQ(runProgram({"Tolvern"}, folder.path(), output), 1);
    folder.write("word.six", "\tword\t0xffffffff");
    EXPECT_EQ(runProgram({"Tolvern", "word.six"}, folder.path(), output), 0);
    EXPECT_EQ(folder.read("word.sbx"), binary("ff ff"));
    // No type word, so no value is written; the run still succeeds and leaves an empty output.
    folder.write("junk.six", "junk\n");
    EXPECT_EQ(runProgram({"Tolvern", "junk.six"}, folder.path(), output), 0);
    EXPECT_EQ(folder.read("junk.sbx"), "");
}

// The converter does not know the mesh layout: any text converts by its token rules, whether or
// not it makes a mesh file, and replaces an earlier output.
TEST_F(TolvernDriverTest, ConvertsAnyTextByItsTokenRules)
{
    const std::string tank = TANK_TEXT;
    // The first word line holds the links, so cutting there keeps the header and the name: 17
    // bytes.
    const size_t nameLineEnd = tank.find("\tword");
    const struct
    {
        const char* name;
        // A std::string, since one text has a NUL inside, which a C string would end at. That
        // literal is split after \0 because a 7 directly behind it would be read as part of the
        // octal escape.
        std::string text;
        std::string bytes;
    } cases[] = {
        {"a long alone, without a line feed", "\tlong\t0x00000009", "09 00 00 00"},
        {"a word of -1", "word 0xffffffff\n", "ff ff"},
        {"empty", "", ""},
        {"no values", "hello, world\n", ""},
        {"an unread version", "\tlong\t0x0000000a\t;version\n", "0a 00 00 00"},
        {"cut after the name", tank.substr(0, nameLineEnd),
         "03 00 00 00  00 00 00 00  01 00 00 00  54 61 6e 6b 00"},
        {"more after the last object", tank + "\tbyte\t0x01\n", std::string(TANK_BYTES) + " 01"},
        // A byte order mark before a tab is a token of its own, ignored while no type is set;
        // "nan" and "inf" are no numbers; a NUL ends a number as any other character does.
        {"byte order mark, nan, inf and NUL",
         "\xef\xbb\xbf\tlong\t0x00000009\n\tfloat\tnan,\tinf,\t0.5\n\tfloat\t1.5\0"
         "7\n"s,
         "09 00 00 00  00 00 00 00  00 00 00 00  00 00 00 3f  00 00 c0 3f"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        folder.write("any.six", c.text);
        // Gives each case an older output to replace, so a case that yields no bytes must still
        // leave an empty file and not the old text.
        folder.write("any.sbx", "earlier");
        EXPECT_EQ(run({"Tolvern", "any.six"}), 0);
        EXPECT_EQ(console.str(), "Converting any.six (" + std::to_string(c.text.size()) +
                                     " characters)\nWriting " +
                                     std::to_string(bytesFromHex(c.bytes).size()) +
                                     " bytes to any.sbx\n");
        EXPECT_EQ(folder.read("any.sbx"), binary(c.bytes.c_str()));
    }
}

TEST_F(TolvernDriverTest, RefusesInputsThatAreNotRegularFiles)
{
    // Reading the FIFO would wait for a writer that never comes, and /dev/zero has no end, so a
    // run that did not check the kind of file first would hang here. The link shows that the check
    // applies to what a name leads to.
    ASSERT_EQ(mkfifo("fifo.six", 0600), 0);
    fs::create_symlink("/dev/zero", "zero.six");
    for (const char* input : {"/dev/zero", "zero.six", "fifo.six"})
    {
        SCOPED_TRACE(input);
        EXPECT_EQ(run({"Tolvern", input}), 1);
        EXPECT_EQ(console.str(), std::string("\n") + input + " is not a regular file\n");
    }
}

} // namespace
