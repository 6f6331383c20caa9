/*
 * Checks whole runs of the compiler on files: the status, the console text, and the log and
 * compiled file left beside the script. Most tests call runCompiler inside the test process, so
 * temporaries carry this process's own id; only the last test starts the real program. A run
 * answers -1 when it cannot read the script or write an output, 1 when something was logged and 0
 * when the log is empty. Each test that touches the disk works in its own CTempFolder, which makes
 * the short relative names possible.
 */
#include "tools/brannoc/CompilerDriver.h"

#include "tests/tools/brannoc/BrannocTestUtil.h"
#include "tools/brannoc/CompilerLog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace
{

namespace fs = std::filesystem;

// The name a run of the given process writes the file under before it renames it.
std::string temporaryOf(const std::string& name, long process)
{
    char tag[32];
    std::snprintf(tag, sizeof tag, ".%ld.tmp", process);
    return name + tag;
}

// It compiles without errors but uses the id Tank, so a run is clean only with a link file that
// has this label. Without a link file the log holds one message and the status is 1.
const std::string CLEAN_SCRIPT = "prototype behavior Go(id who)\n"
                                 "fsm F() { state start <Go(\"Tank\")> { } }\n"
                                 "main { F() }\n";

// Runs the program with an argument vector, its output going to a file; answers its exit status.
int runProgram(std::vector<std::string> arguments)
{
    // The program's path comes first by convention. The insert must precede the loop below, which
    // collects pointers into these strings that a later change to the vector could leave dangling.
    // As the tests change the working directory and posix_spawn does not search PATH, the path has
    // to be absolute.
    arguments.insert(arguments.begin(), BRANNOC_PROGRAM);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
    {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is redirected. The file is emptied at each start, so it holds the
    // output of the latest run alone.
    posix_spawn_file_actions_addopen(&actions, 1, "console.txt", O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
    {
        // A program that did not start or did not exit normally gives a value outside 0 to 255,
        // which no expected status can match.
        return -1000;
    }
    return WEXITSTATUS(status);
}

std::string readText(const fs::path& path)
{
    const std::vector<uint8_t> bytes = readFile(path);
    return {bytes.begin(), bytes.end()};
}

// Only an extension in the last path component is replaced, and only its last part: the dot in
// "a.b/tank" belongs to the folder and stays, and "tank.v2.fsm" keeps its ".v2".
TEST(CompilerDriver, NamesOutputsAfterTheLastComponentsExtension)
{
    const struct
    {
        const char* script;
        const char* log;
    } cases[] = {
        {"tank.fsm", "tank.LOG"},           {"tank", "tank.LOG"},
        {"../m/tank.fsm", "../m/tank.LOG"}, {"a.b/tank", "a.b/tank.LOG"},
        {"a.b/tank.fsm", "a.b/tank.LOG"},   {"tank.v2.fsm", "tank.v2.LOG"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(outputName(c.script, ".LOG"), c.log);
    }
}

// Directories stand in the way where a file is needed: as the script, as the log and as the
// compiled script. Each case must answer -1 and put its message on the console.
TEST(CompilerDriver, RefusesBadCommandLinesAndFiles)
{
    CTempFolder folder;
    writeFile("tank.fsm", CLEAN_SCRIPT);
    fs::create_directory("folder.fsm");
    fs::create_directory("busy.LOG");
    writeFile("busy.fsm", CLEAN_SCRIPT);
    fs::create_directory("locked.SLC");
    writeFile("locked.fsm", CLEAN_SCRIPT);
    const struct
    {
        std::vector<std::string> arguments;
        const char* console;
    } cases[] = {
        {{}, "Usage: brannoc filename [linkfile]\n"},
        {{"tank.fsm", "tank.IXP", "more"}, "Error: too many parameters specified!\n"},
        {{"absent.fsm"}, "Error: file could not be opened!\n"},
        {{"folder.fsm"},
         "Error: file could not be opened!\nError: folder.fsm is not a regular file\n"},
        {{"busy.fsm"}, "Error: log file busy.LOG could not be created! (Is a directory)\n"},
        {{"locked.fsm"},
         "Error: compiled script locked.SLC could not be written: Is a directory\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.console);
        std::string console;
        EXPECT_EQ(runCompiler(c.arguments, console), -1);
        EXPECT_EQ(console, c.console);
    }
    // The script is checked before the log is made, so a script that cannot be read leaves no log
    // behind.
    EXPECT_FALSE(fs::exists("absent.LOG"));
    EXPECT_FALSE(fs::exists("folder.LOG"));
    EXPECT_TRUE(fs::is_directory("locked.SLC"));
    // The temporary had been written before the rename onto the directory failed, and it must not
    // stay.
    EXPECT_FALSE(fs::exists(temporaryOf("locked.SLC", getpid())));
}

// The run starts from the sibling folder "work" with relative paths, which shows that outputs
// follow the script and not the working directory. A script with errors, or one without a link
// file, still gets its compiled file.
TEST(CompilerDriver, WritesLogAndCompiledFileBesideTheScript)
{
    CTempFolder folder;
    fs::create_directories("m");
    fs::create_directories("work");
    writeFile("m/tank.fsm", CLEAN_SCRIPT);
    writeFile("m/tank.IXP", buildLinkFile({{"Tank", 0, 0}}, {}));
    writeFile("m/bad.fsm", "main { Nope() }\n");
    fs::current_path("work");
    const struct
    {
        std::vector<std::string> arguments;
        int status;
        const char* log;
        const char* compiled;
    } cases[] = {
        {{"../m/tank.fsm", "../m/tank.IXP"}, 0, "", "../m/tank.SLC"},
        {{"../m/tank.fsm"}, 1, "The second argument must be an IXP link file\n", "../m/tank.SLC"},
        {{"../m/bad.fsm", "../m/tank.IXP"},
         1,
         "Error: FSM Nope at line 1 has not been prototyped\n",
         "../m/bad.SLC"},
        {{"../m/bad.fsm", "../m/none.IXP"},
         1,
         "Error: FSM Nope at line 1 has not been prototyped\n"
         "Could not open link file ../m/none.IXP\n",
         "../m/bad.SLC"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments[0]);
        std::string console;
        // Several cases share an output name, so the old file goes first; otherwise the check for
        // its existence could be met by an earlier case.
        fs::remove(c.compiled);
        EXPECT_EQ(runCompiler(c.arguments, console), c.status);
        // The console shows the log followed by one newline, so a clean run prints just an empty
        // line.
        EXPECT_EQ(console, std::string(c.log) + "\n");
        EXPECT_EQ(readText(outputName(c.arguments[0], ".LOG")), c.log);
        EXPECT_TRUE(fs::exists(c.compiled));
        EXPECT_FALSE(fs::exists(temporaryOf(c.compiled, getpid())));
    }
    // An iterator over an empty folder equals the end iterator, so this says that nothing was
    // written into "work".
    EXPECT_EQ(fs::directory_iterator("."), fs::directory_iterator());
}

// Only regular files are read: a device never ends and a FIFO blocks its reader, whether named
// as the script or included, directly or through a link.
TEST(CompilerDriver, RefusesScriptsAndIncludesThatAreNotRegularFiles)
{
    CTempFolder folder;
    ASSERT_EQ(mkfifo("fifo.fsm", 0600), 0);
    // The link itself is an ordinary directory entry; what counts is the device it leads to.
    fs::create_symlink("/dev/zero", "zero.fsm");
    for (const char* script : {"/dev/zero", "zero.fsm", "fifo.fsm"})
    {
        SCOPED_TRACE(script);
        std::string console;
        EXPECT_EQ(runCompiler({script}, console), -1);
        EXPECT_EQ(console, std::string("Error: file could not be opened!\nError: ") + script +
                               " is not a regular file\n");
    }
    // As includes, the same files are errors in the log and the compilation goes on, so the status
    // is 1 and not -1. The FIFO also serves as the link file here. Opening it for reading would
    // normally wait for a writer, and the test would hang.
    writeFile("main.fsm", "include \"zero.fsm\"\ninclude \"fifo.fsm\"\nmain { }\n");
    std::string console;
    EXPECT_EQ(runCompiler({"main.fsm", "fifo.fsm"}, console), 1);
    EXPECT_EQ(readText("main.LOG"), "Error: file zero.fsm is not a regular file!\n"
                                    "Error: file fifo.fsm is not a regular file!\n"
                                    "Link file fifo.fsm is not a regular file\n");
}

// Errors are logged up to a fixed number; then the compilation stops, says so, and still writes
// its compiled file. The link file's messages after that are not logged.
TEST(CompilerDriver, StopsAfterOneHundredErrors)
{
    CTempFolder folder;
    writeFile("nul.fsm", std::string(100000, '\0'));
    // 98 errors while compiling; the link file then lacks the three ids.
    writeFile("ids.fsm", std::string(98, '\0') + "prototype behavior Go(id who)\n"
                                                 "fsm F() { id a = \"A\" id b = \"B\" id c = \"C\" "
                                                 "state start <Go(a)> { } }\nmain { F() }\n");
    writeFile("ids.IXP", buildLinkFile({}, {}));
    std::string expected;
    for (int i = 0; i < MAX_LOG_ERRORS; ++i)
    {
        // The NUL is added as a single character because it would end a string literal. The log
        // repeats the offending byte, so the texts are compared by length and not as C strings.
        expected += std::string("Error: Unrecognized character in token stream: ") + '\0' + "\n";
    }
    // All lines have the same length, so a hundredth of the text is one line and this keeps 98 of
    // them. The missing ids A and B then bring the count to 100, and C gets only the closing
    // message.
    const std::string ninetyEight = expected.substr(0, expected.size() / 100 * 98);
    const struct
    {
        std::vector<std::string> arguments;
        std::string log;
    } cases[] = {
        {{"nul.fsm"}, expected + "Error: more than 100 errors, compilation stopped\n"},
        {{"ids.fsm", "ids.IXP"},
         ninetyEight + "\"A\" in not found found in link file ids.IXP\n"
                       "\"B\" in not found found in link file ids.IXP\n"
                       "Error: more than 100 errors, the rest are not logged\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments[0]);
        std::string console;
        EXPECT_EQ(runCompiler(c.arguments, console), 1);
        EXPECT_EQ(readText(outputName(c.arguments[0], ".LOG")), c.log);
        EXPECT_TRUE(fs::exists(outputName(c.arguments[0], ".SLC")));
    }
}

// An include of a file that is still open is reported and skipped, and the including file is read
// on. In the first case main includes a, a includes b, and b's include of a is refused, after
// which main's own body still compiles.
TEST(CompilerDriver, EndsOnRecursiveIncludes)
{
    CTempFolder folder;
    writeFile("a.fsm", "prototype action PlayA(sound effect)\ninclude \"b.fsm\"\n");
    writeFile("b.fsm", "prototype action PlayB(sound effect)\ninclude \"a.fsm\"\n");
    writeFile("main.fsm", "include \"a.fsm\"\nmain\n{\n}\n");
    writeFile("self.fsm", "include \"self.fsm\"\ninclude \"self.fsm\"\n");
    // The two names differ only in case and are different files, so THREE.fsm must be included and
    // supplies the main block. This needs a file system that tells upper from lower case.
    writeFile("three.fsm", "include \"three.fsm\" include \"three.fsm\" include \"THREE.fsm\"");
    writeFile("THREE.fsm", "main { }");
    const struct
    {
        const char* script;
        const char* log;
    } cases[] = {
        {"main.fsm", "Error: file a.fsm includes itself!\n"},
        {"self.fsm", "Error: file self.fsm includes itself!\n"
                     "Error: file self.fsm includes itself!\n"
                     "Error: no main loop in program!\n"},
        {"three.fsm", "Error: file three.fsm includes itself!\n"
                      "Error: file three.fsm includes itself!\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script);
        std::string console;
        EXPECT_EQ(runCompiler({c.script}, console), 1);
        EXPECT_EQ(readText(outputName(c.script, ".LOG")),
                  std::string(c.log) + "The second argument must be an IXP link file\n");
    }
}

// A symbolic link already stands under the name the run will use for its temporary. The run must
// fail rather than follow it, leaving the link's target and the old compiled file as they were.
TEST(CompilerDriver, NeverWritesThroughWhatHoldsATemporarysName)
{
    CTempFolder folder;
    writeFile("outside.txt", "untouched");
    const struct
    {
        const char* temporary;
        const char* console;
    } cases[] = {
        {"tank.LOG", "Error: log file tank.LOG could not be created! (File exists)\n"},
        {"tank.SLC", "Error: compiled script tank.SLC could not be written: File exists\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.temporary);
        writeFile("tank.fsm", CLEAN_SCRIPT);
        writeFile("tank.LOG", "old log");
        writeFile("tank.SLC", "old compiled");
        // runCompiler runs in this process, so its temporary's name can be worked out in advance
        // from getpid.
        const std::string temporary = temporaryOf(c.temporary, getpid());
        fs::create_symlink("outside.txt", temporary);
        std::string console;
        EXPECT_EQ(runCompiler({"tank.fsm"}, console), -1);
        EXPECT_EQ(console, c.console);
        EXPECT_EQ(readText("outside.txt"), "untouched");
        EXPECT_EQ(readText("tank.SLC"), "old compiled");
        // The next round needs the log's temporary name free again, since only the compiled file
        // is meant to fail there.
        fs::remove(temporary);
    }
    // The log was replaced whole before the compiled file failed.
    EXPECT_EQ(readText("tank.LOG"), "The second argument must be an IXP link file\n");
}

// What a killed run left under a temporary's name, its own or another's ended one, blocks no
// later run and is cleared away; a running process's temporary is left alone. Names as long as
// a file's name may be are written too.
TEST(CompilerDriver, TemporariesLeftByKilledRunsBlockNothing)
{
    CTempFolder folder;
    writeFile("tank.fsm", CLEAN_SCRIPT);
    // Gives the id of a process that has certainly ended. The child leaves through _exit so that
    // it runs none of the test program's exit handlers or destructors, and waitpid collects it so
    // that its id no longer names a process.
    const pid_t ended = fork();
    if (ended == 0)
    {
        _exit(0);
    }
    waitpid(ended, nullptr, 0);
    // The first two names have no process id and so are not taken for temporaries. The third
    // belongs to the ended child and the fourth to this process, and both must go. The last
    // belongs to process 1, which is always running, and must stay.
    const std::string left[] = {"tank.LOG.tmp", "tank.SLC.tmp", temporaryOf("tank.LOG", ended),
                                temporaryOf("tank.SLC", getpid()), "tank.SLC.1.tmp"};
    for (const std::string& name : left)
    {
        writeFile(name, "x");
    }
    std::string console;
    EXPECT_EQ(runCompiler({"tank.fsm"}, console), 1);
    EXPECT_EQ(readText("tank.LOG"), "The second argument must be an IXP link file\n");
    for (const std::string& name : left)
    {
        EXPECT_EQ(fs::exists(name), name == left[0] || name == left[1] || name == left[4]) << name;
    }

    // The name is 251 + 4 = 255 bytes, the usual limit for one path component. Adding a process id
    // and ".tmp" to the output name would exceed it, so the temporary cannot simply be named that
    // way here.
    const std::string longest = std::string(251, 'l') + ".fsm";
    writeFile(longest, CLEAN_SCRIPT);
    console.clear();
    EXPECT_EQ(runCompiler({longest}, console), 1) << console;
    EXPECT_TRUE(fs::exists(std::string(251, 'l') + ".SLC"));
}

// The sample is copied first because outputs are written beside the script, and the data folder
// must stay unchanged.
TEST(CompilerDriver, CompilesTheSampleMissionCleanly)
{
    CTempFolder folder;
    for (const char* file : {"sample.fsm", "sample.IXP"})
    {
        fs::copy_file(fs::path(GS_DATA_DIR) / file, file);
    }
    std::string console;
    EXPECT_EQ(runCompiler({"sample.fsm", "sample.IXP"}, console), 0);
    EXPECT_EQ(console, "\n");
    EXPECT_EQ(readText("sample.LOG"), "");
    EXPECT_GT(readFile("sample.SLC").size(), 0u);
}

// An exit status keeps only the low eight bits, so the -1 of a refused run arrives as 255.
TEST(CompilerDriver, ExitsWithTheStatusOfTheRun)
{
    CTempFolder folder;
    writeFile("tank.fsm", CLEAN_SCRIPT);
    writeFile("tank.IXP", buildLinkFile({{"Tank", 0, 0}}, {}));
    writeFile("bad.fsm", "main { Nope() }\n");
    const struct
    {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {{}, 255},         {{"absent.fsm"}, 255},        {{"tank.fsm", "tank.IXP"}, 0},
        {{"tank.fsm"}, 1}, {{"bad.fsm", "tank.IXP"}, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.empty() ? "" : c.arguments[0]);
        EXPECT_EQ(runProgram(c.arguments), c.status);
    }
    // Each run overwrites console.txt, so this is the output of the last case: its log and the
    // closing newline.
    EXPECT_EQ(readText("console.txt"), "Error: FSM Nope at line 1 has not been prototyped\n\n");
}

} // namespace
