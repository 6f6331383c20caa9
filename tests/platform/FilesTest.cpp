/*
 * Tests the file functions on real files in temporary folders: names matched without regard to
 * case, whole reads on one or many threads, replacement through a temporary, sets of files
 * committed together, locks and mapping. The failure tests install a hook that is asked before a
 * file step is carried out; it either makes the step fail or kills the process there. Kills happen
 * in a forked child, and the parent then looks at what is left on disk. A hook receives nothing
 * but the step, so where it acts is kept in globals that must be set before a save begins, and an
 * installed hook stays until it is set to nullptr.
 */
#include "platform/Files.h"

#include "platform/CMappedFile.h"
#include "platform/CWorkerThreads.h"
#include "tests/support/CTempFolder.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

// A replacement passes through all of these: the kill test requires its child to die at each one,
// so a step that a save never reaches would fail there.
const FileStep EVERY_STEP[] = {FileStep::CREATE, FileStep::WRITE, FileStep::SYNC,
                               FileStep::LINK,   FileStep::CLOSE, FileStep::RENAME};

// Shared by the two hooks below. The kill test sets it in the child alone, so the parent's copy
// does not change.
FileStep gStopAt = FileStep::CREATE;

// Returning true makes the step fail as an input/output error would, without the step being done.
bool failAtStop(FileStep step) { return step == gStopAt; }

// SIGKILL cannot be caught, so no destructor or cleanup runs and the disk keeps what the steps
// before this one left.
bool killAtStop(FileStep step)
{
    if (step == gStopAt)
    {
        std::raise(SIGKILL);
    }
    return false;
}

// The names in the folder, sorted.
std::vector<std::string> folderNames(const CTempFolder& folder)
{
    // The order is that of listDirectory, which ignores case, so expected lists have to be written
    // in that order: m.IXP, m.MRM, m.msa. Names are given without the folder's path.
    std::vector<DirectoryEntry> entries;
    listDirectory(folder.path(), "*", entries);
    std::vector<std::string> names;
    for (const DirectoryEntry& entry : entries)
    {
        names.push_back(entry.name);
    }
    return names;
}

// Closes the file as well, so the caller must not use it afterwards.
std::string readAll(FILE* file)
{
    std::string text;
    // The character stays an int until it is compared: as a char, a byte 0xFF could not be told
    // from EOF.
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
    {
        text += static_cast<char>(c);
    }
    std::fclose(file);
    return text;
}

} // namespace

TEST(Files, OpensUpperCasedNamesWhateverTheirCaseOnDisk)
{
    CTempFolder folder;
    folder.write("Objects/Cars/tank.stf", "tank");
    folder.write("where", "w");
    // A null text marks a path that must not open. The others reach their file through wrong case,
    // backslashes, a doubled slash or a step up and down again, while a path that leaves out a
    // folder is not searched for.
    const struct
    {
        std::string path;
        const char* text;
    } cases[] = {
        {folder / "OBJECTS/CARS/TANK.STF", "tank"},
        {folder / "objects\\cars\\Tank.Stf", "tank"},
        {folder / "WHERE", "w"},
        {folder / "where", "w"},
        {folder / "Objects//Cars/../Cars/tank.stf", "tank"},
        {folder / "Objects/CARS/../cars/Tank.stf", "tank"},
        {folder / "OBJECTS/TANK.STF", nullptr},
        {folder / "MISSING/TANK.STF", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        FILE* const file = openFile(c.path, "rb");
        if (c.text == nullptr)
        {
            EXPECT_EQ(file, nullptr);
            continue;
        }
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(readAll(file), c.text);
    }
}

TEST(Files, CreatesANewFileUnderItsGivenNameInAMatchedFolder)
{
    CTempFolder folder;
    folder.write("Saves/old.txt", "");
    // The folder part is matched to the existing "Saves", but a file that does not exist yet keeps
    // the case it was asked for.
    FILE* const file = openFile(folder / "SAVES/New.TXT", "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_TRUE(std::filesystem::exists(folder / "Saves/New.TXT"));
}

TEST(Files, ListsMatchesSortedWithoutRegardToCase)
{
    CTempFolder folder;
    // The pattern has to match the whole name, so "d.vmzz" is left out although it begins like a
    // match.
    for (const char* name : {"b.vmz", "A.VMZ", "c.Vmz", "notes.txt", "d.vmzz"})
    {
        folder.write(name, "");
    }
    std::filesystem::create_directory(folder / "e.vmz");
    // Links count as what they lead to.
    std::filesystem::create_directory_symlink(folder / "e.vmz", folder / "f.vmz");
    std::filesystem::create_symlink(folder / "b.vmz", folder / "g.vmz");

    std::vector<DirectoryEntry> entries;
    ASSERT_TRUE(listDirectory(folder.path(), "*.vmz", entries));
    // The flag says whether the entry is a folder: f.vmz links to a folder and counts as one,
    // g.vmz links to a file. Sorting by bytes would give the same order here only if upper case
    // were folded first, since "A" to "c" mix both cases.
    const std::vector<std::pair<std::string, bool>> expected = {{"A.VMZ", false}, {"b.vmz", false},
                                                                {"c.Vmz", false}, {"e.vmz", true},
                                                                {"f.vmz", true},  {"g.vmz", false}};
    std::vector<std::pair<std::string, bool>> got;
    for (const DirectoryEntry& entry : entries)
    {
        got.emplace_back(entry.name, entry.isDirectory);
    }
    EXPECT_EQ(got, expected);
    // A folder that is not there is an error, not an empty list.
    EXPECT_FALSE(listDirectory(folder / "missing", "*.*", entries));
}

TEST(Files, ReplaceKeepsThePreviousFileUntilTheNewOneIsComplete)
{
    CTempFolder folder;
    folder.write("Config.def", "old");
    std::string error;
    // The name is matched before the replacement, so the existing "Config.def" gets the new text
    // and no second file "CONFIG.DEF" appears beside it.
    ASSERT_TRUE(replaceFile(folder / "CONFIG.DEF", "new text", 8, error)) << error;
    EXPECT_EQ(folder.read("Config.def"), "new text");
    EXPECT_EQ(folderNames(folder), std::vector<std::string>{"Config.def"});

    EXPECT_FALSE(replaceFile(folder / "missing/config.def", "x", 1, error));
    EXPECT_FALSE(error.empty());

    // A temporary that cannot be created leaves the old file alone.
    const std::string temporary = temporaryName(folder / "Config.def");
    std::filesystem::create_directory(temporary);
    // The file inside keeps the folder from being removed as an empty one, so the temporary's name
    // stays taken. CTempFolder takes names relative to itself, hence the cut of its path and the
    // separator.
    folder.write(temporary.substr(folder.path().size() + 1) + "/block", "");
    EXPECT_FALSE(replaceFile(folder / "config.def", "lost", 4, error));
    EXPECT_EQ(folder.read("Config.def"), "new text");

    folder.write("temp.tam", "renamed");
    // Both names are matched without regard to case, the one renamed and the one it replaces.
    ASSERT_TRUE(renameOver(folder / "TEMP.TAM", folder / "config.def", error)) << error;
    EXPECT_EQ(folder.read("Config.def"), "renamed");
}

TEST(Files, ReadsFileContentsAndRefusesFolders)
{
    CTempFolder folder;
    // The length is given because the text holds a zero byte, at which a plain literal would end:
    // 6 + 2 + 1 + 6 = 15 bytes. The line end must come back as two bytes too.
    const std::string bytes("line 1\r\n\0line 2", 15);
    folder.write("Script.txt", bytes);
    std::filesystem::create_directory(folder / "scripts");
    std::string read;
    std::string error;
    ASSERT_TRUE(readFileContents(folder / "SCRIPT.TXT", read, error)) << error;
    EXPECT_EQ(read, bytes);
    // Messages quote the path as the caller wrote it, here "SCRIPTS/" with its case and slash, not
    // the name found on disk.
    const struct
    {
        std::string path;
        FileRead answer;
        std::string error;
    } cases[] = {
        {folder / "scripts", FileRead::FOLDER, "\"" + (folder / "scripts") + "\" is a folder"},
        {folder / "SCRIPTS/", FileRead::FOLDER, "\"" + (folder / "SCRIPTS/") + "\" is a folder"},
        {folder / "absent.txt", FileRead::MISSING,
         "cannot open \"" + (folder / "absent.txt") + "\": No such file or directory"},
        {folder / "absent/script.txt", FileRead::MISSING,
         "cannot open \"" + (folder / "absent/script.txt") + "\": No such file or directory"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        // A failed read must leave the caller's bytes alone, so they start with a value that would
        // show a change.
        read = "kept";
        EXPECT_FALSE(readFileContents(c.path, read, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(read, "kept");
        // Cleared so that the next check sees the message of readWholeFile and not the one left by
        // readFileContents.
        error.clear();
        EXPECT_EQ(readWholeFile(c.path, read, error), c.answer);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(read, "kept");
    }
}

// A read into kept storage takes each file whole whatever the file before left there, and a
// failed one says why and leaves the size of the last read. Storage large enough to be aligned
// starts on a 64-byte boundary however it grew (the kernel's copy runs at full speed there).
TEST(Files, ReadsIntoKeptStorage)
{
    CTempFolder folder;
    // Ends in a zero byte and three letters, 70004 bytes in all, so a read that stopped at the
    // zero would come out short.
    folder.write("Long.bin", std::string(70000, 'L') + std::string("\0end", 4));
    folder.write("short.bin", "short");
    folder.write("empty.bin", "");
    std::filesystem::create_directory(folder / "scripts");
    // The order matters, since all cases share one storage: a short file follows the long one, to
    // show that the long one's remains are not counted, and two failures follow the empty file.
    const struct
    {
        std::string name;
        FileRead answer;
        std::string bytes; // what the storage holds after it, or the error when it does not read
    } cases[] = {
        {"short.bin", FileRead::READ, "short"},
        {"LONG.BIN", FileRead::READ, std::string(70000, 'L') + std::string("\0end", 4)},
        {"Short.bin", FileRead::READ, "short"},
        {"empty.bin", FileRead::READ, ""},
        {"scripts", FileRead::FOLDER, "\"" + (folder / "scripts") + "\" is a folder"},
        {"absent.bin", FileRead::MISSING,
         "cannot open \"" + (folder / "absent.bin") + "\": No such file or directory"},
        {"long.bin", FileRead::READ, std::string(70000, 'L') + std::string("\0end", 4)},
    };
    // The storage may be larger than the file last read. Only its first "size" bytes belong to
    // that file, so size and storage have to be kept together.
    FileBytes storage;
    size_t size = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string error;
        const size_t before = size;
        EXPECT_EQ(readWholeFile(folder / c.name, storage, size, error), c.answer);
        if (c.answer == FileRead::READ)
        {
            EXPECT_EQ(error, "");
            // Storage below FILE_BYTES_ALIGNED bytes is exempt, so the address is checked from
            // that size on.
            EXPECT_TRUE(storage.size() < FILE_BYTES_ALIGNED ||
                        reinterpret_cast<uintptr_t>(storage.data()) % FILE_BYTES_ALIGNMENT == 0);
            ASSERT_LE(size, storage.size());
            EXPECT_EQ(std::string(storage.begin(), storage.begin() + std::ptrdiff_t(size)),
                      c.bytes);
        }
        else
        {
            EXPECT_EQ(error, c.bytes);
            EXPECT_EQ(size, before);
        }
    }
}

// A read shared among threads gives what the read on one thread gives, file by file into the same
// kept storage, for files of many slices and of few, and the same answers where it does not read.
// When it says it read in slices, the slices it told of, with the bytes they held then, make up
// the file.
TEST(Files, ReadsOnManyThreadsWhatItReadsOnOne)
{
    CTempFolder folder;
    // A fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(3);
    const auto noise = [&](size_t size)
    {
        std::string bytes(size, '\0');
        for (char& c : bytes)
        {
            c = static_cast<char>(random());
        }
        return bytes;
    };
    // What the reader must say about slices for a file. MAYBE leaves it free to choose, but if it
    // does say it sliced, the slices are checked all the same.
    enum Slicing
    {
        NEVER,
        MAYBE,
        ALWAYS, // on more than one thread
    };
    const struct
    {
        std::string name;
        Slicing slicing;
    } cases[] = {{"big.bin", ALWAYS},   {"two.bin", MAYBE},   {"odd.bin", MAYBE},
                 {"small.bin", NEVER},  {"empty.bin", NEVER}, {"scripts", NEVER},
                 {"absent.bin", NEVER}, {"BIG.BIN", ALWAYS}};
    // The sizes include an odd one, 1000003, and a pair one byte apart, 262144 and 262145, so that
    // a last slice which is not a full one is covered.
    folder.write("big.bin", noise(1000003));
    folder.write("two.bin", noise(262144));
    folder.write("odd.bin", noise(262145));
    folder.write("small.bin", noise(5000));
    folder.write("empty.bin", "");
    std::filesystem::create_directory(folder / "scripts");
    struct Told
    {
        int slice;
        size_t begin;
        size_t end;
        size_t total;
        std::string bytes;
        // Slices finish in no fixed order, so they are sorted by number before they are checked.
        bool operator<(const Told& other) const { return slice < other.slice; }
    };
    for (const int threads : {1, 2, 3, 8})
    {
        SCOPED_TRACE("threads " + std::to_string(threads));
        CWorkerThreads workers(threads);
        FileBytes alone;
        FileBytes shared;
        // Both sizes start alike and not at 0. A read that fails leaves its size alone, so the two
        // must stay equal through the failing cases as well.
        size_t aloneSize = 7;
        size_t sharedSize = 7;
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            std::mutex mutex;
            std::vector<Told> told;
            const SliceLanded landed =
                [&](int slice, const uint8_t* bytes, size_t begin, size_t end, size_t total)
            {
                // Called from several threads at once when the read is shared, and a vector cannot
                // take pushes from two threads together.
                const std::lock_guard lock(mutex);
                // The bytes are copied during the call, which shows that the slice was complete
                // when it was reported, not just when the read returned. The pointer is to the
                // start of the file, so begin and end are offsets into the whole.
                told.push_back({slice, begin, end, total, std::string(bytes + begin, bytes + end)});
            };
            std::string aloneError;
            std::string sharedError;
            bool sliced = false;
            const FileRead answer = readWholeFile(folder / c.name, alone, aloneSize, aloneError);
            EXPECT_EQ(readWholeFile(folder / c.name, shared, sharedSize, sharedError, workers,
                                    landed, sliced),
                      answer);
            EXPECT_EQ(sharedError, aloneError);
            // Stops the test on a difference, because the comparisons below use both sizes as
            // bounds.
            ASSERT_EQ(sharedSize, aloneSize);
            ASSERT_LE(sharedSize, shared.size());
            const std::string bytes(shared.begin(), shared.begin() + std::ptrdiff_t(sharedSize));
            EXPECT_TRUE(std::equal(alone.begin(), alone.begin() + std::ptrdiff_t(aloneSize),
                                   shared.begin()));
            if (answer == FileRead::READ)
            {
                // The files were written under lower-case names, so "BIG.BIN" is turned into
                // "big.bin" to read it back for comparison.
                std::string onDisk = c.name;
                std::transform(onDisk.begin(), onDisk.end(), onDisk.begin(),
                               [](char ch) { return static_cast<char>(std::tolower(ch)); });
                EXPECT_EQ(bytes, folder.read(onDisk));
            }
            if (threads == 1 || c.slicing == NEVER)
            {
                EXPECT_FALSE(sliced);
                EXPECT_TRUE(told.empty());
            }
            else if (c.slicing == ALWAYS)
            {
                EXPECT_TRUE(sliced);
            }
            if (sliced)
            {
                std::sort(told.begin(), told.end());
                // Where the next slice has to begin. Starting at 0, moving to each slice's end and
                // finishing at the file's size proves that there is no gap and no overlap.
                size_t at = 0;
                for (size_t k = 0; k < told.size(); ++k)
                {
                    EXPECT_EQ(told[k].slice, int(k));
                    EXPECT_EQ(told[k].begin, at);
                    EXPECT_EQ(told[k].total, sharedSize);
                    EXPECT_TRUE(told[k].bytes ==
                                bytes.substr(told[k].begin, told[k].end - told[k].begin));
                    at = told[k].end;
                }
                EXPECT_EQ(at, sharedSize);
            }
        }
    }
}

TEST(Files, ReplaceNeverGoesThroughWhatHoldsTheTemporarysName)
{
    CTempFolder outside;
    outside.write("victim", "untouched");
    // Each case puts something else under the name the temporary will want. Writing through the
    // first link would change the victim, and through the dangling one would create "victim.new"
    // outside the folder.
    const struct
    {
        const char* what;
        void (*plant)(const std::string& at, const std::string& victim);
    } cases[] = {
        {"symbolic link", [](const std::string& at, const std::string& victim)
         { std::filesystem::create_symlink(victim, at); }},
        {"dangling link", [](const std::string& at, const std::string& victim)
         { std::filesystem::create_symlink(victim + ".new", at); }},
        {"folder",
         [](const std::string& at, const std::string&) { std::filesystem::create_directory(at); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTempFolder folder;
        folder.write("out.dat", "old");
        const std::string temporary = temporaryName(folder / "out.dat");
        c.plant(temporary, outside / "victim");
        std::string error;
        EXPECT_FALSE(replaceFile(folder / "out.dat", "new", 3, error));
        // The name is taken by a creation that refuses anything already there, links included, so
        // the save ends here with the old file in place.
        EXPECT_EQ(error, "cannot create \"" + temporary + "\": File exists");
        EXPECT_EQ(folder.read("out.dat"), "old");
        EXPECT_EQ(outside.read("victim"), "untouched");
        EXPECT_FALSE(std::filesystem::exists(outside / "victim.new"));
        // What held the name is not removed either: it is still listed beside the old file.
        EXPECT_EQ(folderNames(folder), (std::vector<std::string>{
                                           "out.dat", temporary.substr(folder.path().size() + 1)}));
    }
}

TEST(Files, ReplaceFailingAtAnyStepKeepsTheOldFileAndNoTemporary)
{
    // The message depends on the step: syncing and closing count as writing, and linking counts as
    // creating, since that is when the temporary gets its name.
    const struct
    {
        FileStep step;
        const char* message;
    } cases[] = {
        {FileStep::CREATE, "cannot create \"%s\": Input/output error"},
        {FileStep::WRITE, "cannot write \"%s\": Input/output error"},
        {FileStep::SYNC, "cannot write \"%s\": Input/output error"},
        {FileStep::LINK, "cannot create \"%s\": Input/output error"},
        {FileStep::CLOSE, "cannot write \"%s\": Input/output error"},
        {FileStep::RENAME, "cannot rename \"%s\" to \"%s\": Input/output error"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        CTempFolder folder;
        folder.write("out.dat", "old");
        const std::string target = folder / "out.dat";
        gStopAt = c.step;
        setFileFaultHook(failAtStop);
        std::string error;
        const bool replaced = replaceFile(target, "new", 3, error);
        // Taken out before the checks, so that a failing check cannot leave it installed for later
        // tests.
        setFileFaultHook(nullptr);
        EXPECT_FALSE(replaced);
        char expected[512];
        // Messages with one %s use the temporary's name alone; printf functions ignore arguments
        // left over.
        std::snprintf(expected, sizeof expected, c.message, temporaryName(target).c_str(),
                      target.c_str());
        EXPECT_EQ(error, expected);
        EXPECT_EQ(folder.read("out.dat"), "old");
        EXPECT_EQ(folderNames(folder), std::vector<std::string>{"out.dat"});
    }
}

TEST(Files, ReplaceKilledAtAnyStepLeavesTheOldFileOrTheCompleteNewOne)
{
    // Long enough that a partly written file would differ plainly from the complete one.
    const std::string fresh(100000, 'n');
    for (const FileStep step : EVERY_STEP)
    {
        SCOPED_TRACE(static_cast<int>(step));
        CTempFolder folder;
        folder.write("out.dat", "old");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            gStopAt = step;
            setFileFaultHook(killAtStop);
            std::string error;
            replaceFile(folder / "out.dat", fresh.data(), fresh.size(), error);
            // Reached only if the step never came. Unlike exit or a return, _exit runs no
            // destructors, so the child does not act on the folder it shares with the parent.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child that ended by itself would make the checks below meaningless, so death by the
        // hook's signal is required.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        // The hook acts before its step, so even a kill at RENAME comes before the old file is
        // replaced.
        EXPECT_EQ(folder.read("out.dat"), "old");
        // Only a kill after the new file took its temporary name leaves it behind, complete.
        if (step == FileStep::CLOSE || step == FileStep::RENAME)
        {
            // The name carries the id of the process that wrote it, so it is built from the
            // child's id; temporaryName here would use the parent's.
            EXPECT_EQ(folder.read("out.dat." + std::to_string(child) + ".tmp"), fresh);
        }
        else
        {
            // Up to and including the kill at LINK the new bytes have no name in the folder, so
            // nothing is left to clean up.
            EXPECT_EQ(folderNames(folder), std::vector<std::string>{"out.dat"});
        }
    }
}

// A process that has ended, and one that runs until the test ends it.
pid_t endedProcess()
{
    const pid_t child = fork();
    if (child == 0)
    {
        _exit(0);
    }
    // Until it is waited for, an ended child still occupies its process id and would look like a
    // running one.
    waitpid(child, nullptr, 0);
    return child;
}

TEST(Files, ReplaceIsNotBlockedByTemporariesEarlierRunsLeft)
{
    CTempFolder folder;
    folder.write("out.dat", "old");
    const pid_t ended = endedProcess();
    const pid_t running = fork();
    ASSERT_GE(running, 0);
    if (running == 0)
    {
        // Sleeps until a signal comes, so its id belongs to a live process during the save.
        pause();
        _exit(0);
    }
    const std::string endedName = "out.dat." + std::to_string(ended) + ".tmp";
    const std::string runningName = "out.dat." + std::to_string(running) + ".tmp";
    // The very name this save will use. Process ids are used again, so an earlier run may have
    // left it, and it must not stop the save.
    const std::string ownName = "out.dat." + std::to_string(getpid()) + ".tmp";
    const std::string otherName = "other.dat." + std::to_string(ended) + ".tmp";
    for (const std::string& name :
         {std::string("out.dat.tmp"), endedName, runningName, ownName, otherName})
    {
        folder.write(name, "left by a killed run");
    }
    std::string error;
    EXPECT_TRUE(replaceFile(folder / "out.dat", "new", 3, error)) << error;
    kill(running, SIGKILL);
    waitpid(running, nullptr, 0);
    EXPECT_EQ(folder.read("out.dat"), "new");
    // What a run still going may be writing stays, and so do other files' temporaries and the
    // names the older saves used.
    std::vector<std::string> expected = {"other.dat." + std::to_string(ended) + ".tmp", "out.dat",
                                         "out.dat.tmp", runningName};
    // Sorted as listDirectory sorts, without regard to case, because the place of the names with
    // process ids in them is not known beforehand.
    std::sort(expected.begin(), expected.end(),
              [](const std::string& a, const std::string& b)
              { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    EXPECT_EQ(folderNames(folder), expected);
}

TEST(Files, ReplaceWritesNamesAsLongAsAFileNameMayBe)
{
    // 255 bytes is the longest file name on common file systems. At 240 the process id and ".tmp"
    // still fit behind the name; from 251 on they do not, so the name has to be cut.
    for (const size_t length : {size_t(240), size_t(251), size_t(252), size_t(254), size_t(255)})
    {
        SCOPED_TRACE(length);
        CTempFolder folder;
        const std::string name = std::string(length - 4, 'n') + ".MRM";
        folder.write(name, "old");
        const std::string temporary = temporaryName(folder / name);
        // From here to the end of the loop body this variable hides the function of the same name,
        // so the function is called before it.
        const std::string temporaryName = temporary.substr(folder.path().size() + 1);
        EXPECT_LE(temporaryName.size(), 255u);
        EXPECT_EQ(temporaryName.substr(temporaryName.size() - 4), ".tmp");
        // A cut name left by an ended run is known as this file's and removed.
        const std::string tag = "." + std::to_string(endedProcess()) + ".tmp";
        // Built as a save cuts it: with the tag ".4242.tmp", 9 bytes, at most 246 bytes of the
        // name are kept.
        const std::string left = name.substr(0, std::min(name.size(), 255 - tag.size())) + tag;
        folder.write(left, "left");
        std::string error;
        ASSERT_TRUE(replaceFile(folder / name, "new", 3, error)) << error;
        EXPECT_EQ(folder.read(name), "new");
        EXPECT_EQ(folderNames(folder), std::vector<std::string>{name});
    }
}

int gFailAtWrite = 0; // the WRITE step that fails, counting from 1; 0 for none

// The count goes down at WRITE steps alone, as && stops at any other step. From 2, the first write
// brings it to 1 and passes, the second brings it to 0 and fails; after that it is negative and
// nothing more fails.
bool failNthWrite(FileStep step) { return step == FileStep::WRITE && --gFailAtWrite == 0; }

TEST(Files, PendingFilesTakeTheirPlacesOnlyOnceAllAreWritten)
{
    const char* names[] = {"m.IXP", "m.MRM", "m.msa"};
    for (int failing = 1; failing <= 3; ++failing)
    {
        SCOPED_TRACE(failing);
        CTempFolder folder;
        for (const char* name : names)
        {
            folder.write(name, "old");
        }
        {
            // The inner block ends the life of the pending files before the folder is checked:
            // those written but never committed take their temporaries with them.
            CPendingFile pending[3];
            gFailAtWrite = failing;
            setFileFaultHook(failNthWrite);
            bool written = true;
            std::string error;
            for (int k = 0; k < 3 && written; ++k)
            {
                written = pending[k].write(folder / names[k], "new", 3, error);
            }
            setFileFaultHook(nullptr);
            EXPECT_FALSE(written);
            // The n-th write to fail belongs to the n-th file, since a file this short takes one
            // WRITE step.
            EXPECT_EQ(error, "cannot write \"" + temporaryName(folder / names[failing - 1]) +
                                 "\": Input/output error");
        }
        for (const char* name : names)
        {
            EXPECT_EQ(folder.read(name), "old");
        }
        EXPECT_EQ(folderNames(folder), (std::vector<std::string>{"m.IXP", "m.MRM", "m.msa"}));
    }
    CTempFolder folder;
    CPendingFile pending[3];
    std::string error;
    for (int k = 0; k < 3; ++k)
    {
        folder.write(names[k], "old");
        // Each file's new content is its own name, 5 bytes long, so a file put in another's place
        // would show.
        ASSERT_TRUE(pending[k].write(folder / names[k], names[k], 5, error)) << error;
    }
    EXPECT_EQ(folderNames(folder).size(), 6u); // each file and its complete temporary
    for (int k = 0; k < 3; ++k)
    {
        // Committing one file must not touch those after it: each still holds the old text until
        // its own turn.
        EXPECT_EQ(folder.read(names[k]), "old");
        ASSERT_TRUE(pending[k].commit(error)) << error;
        EXPECT_EQ(folder.read(names[k]), names[k]);
    }
    EXPECT_EQ(folderNames(folder), (std::vector<std::string>{"m.IXP", "m.MRM", "m.msa"}));
    // A commit uses up the pending file, so a second one has nothing to place and fails.
    EXPECT_FALSE(pending[0].commit(error));
}

TEST(Files, RefusesToReadWhatIsNotARegularFile)
{
    CTempFolder folder;
    // Opening a pipe to read normally waits for a writer, and /dev/zero never ends, so a reader
    // that did not check the kind of file first would hang here.
    ASSERT_EQ(mkfifo((folder / "T.MRM").c_str(), 0600), 0);
    folder.write("plain.txt", "plain");
    for (const std::string& path : {folder / "T.MRM", std::string("/dev/zero")})
    {
        SCOPED_TRACE(path);
        std::string bytes = "kept";
        std::string error;
        EXPECT_EQ(readWholeFile(path, bytes, error), FileRead::SPECIAL);
        EXPECT_EQ(error, "\"" + path +
                             "\" is not a regular file (a pipe, a device or a socket), so it is "
                             "not read");
        EXPECT_EQ(bytes, "kept");
        // Cleared first, so that EINVAL is known to come from this call.
        errno = 0;
        EXPECT_EQ(openFile(path, "rb"), nullptr);
        EXPECT_EQ(errno, EINVAL);
    }
    FILE* plain = openFile(folder / "PLAIN.TXT", "rb");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(readAll(plain), "plain");
}

TEST(CMappedFile, MapsAWholeFileReadOnly)
{
    CTempFolder folder;
    folder.write("Pack.vmz", "VMZ3 and more");
    CMappedFile file;
    std::string error;
    ASSERT_TRUE(file.open(folder / "PACK.VMZ", error)) << error;
    ASSERT_EQ(file.size(), 13u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), file.size()),
              "VMZ3 and more");
    EXPECT_TRUE(file.contains(file.data() + 12));
    // The range excludes its end: of 13 bytes, offset 12 is the last one inside.
    EXPECT_FALSE(file.contains(file.data() + 13));

    CMappedFile missing;
    EXPECT_FALSE(missing.open(folder / "none.vmz", error));
    EXPECT_EQ(error, "cannot open \"" + (folder / "none.vmz") + "\"");
}

namespace
{

// Counts down as gFailAtWrite does, and is set in the child just before its commit.
int gKillAtRename = 0; // the RENAME step that kills, counting from 1

bool killAtNthRename(FileStep step)
{
    if (step == FileStep::RENAME && --gKillAtRename == 0)
    {
        std::raise(SIGKILL);
    }
    return false;
}

const char* const SET_NAMES[] = {"m.IXP", "m.MRM", "m.msa"};

// The full paths of the set, as finishPendingSet takes them to know which files a marker may name.
std::vector<std::string> setFiles(const CTempFolder& folder)
{
    return {folder / "m.IXP", folder / "m.MRM", folder / "m.msa"};
}

} // namespace

// A set killed at each of its renames (the marker's first, then its files') is left as one save's
// set once finishPendingSet has run: all old when the marker was not yet in place, else all new.
TEST(Files, APendingSetKilledAtAnyRenameIsFinishedAsOneSet)
{
    // Four renames: the marker's and those of three files. Killed at the 1st, no marker exists and
    // the old set stays; at the 2nd, the marker is there and all three files are still to be
    // renamed; at the 4th, only m.msa is.
    for (int killed = 1; killed <= 4; ++killed)
    {
        SCOPED_TRACE(killed);
        CTempFolder folder;
        for (const char* name : SET_NAMES)
        {
            folder.write(name, "old");
        }
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            CPendingFile pending[3];
            std::string error;
            for (int k = 0; k < 3; ++k)
            {
                pending[k].write(folder / SET_NAMES[k], SET_NAMES[k], 5, error);
            }
            // Set after the files are written, so the count covers the commit alone.
            gKillAtRename = killed;
            setFileFaultHook(killAtNthRename);
            size_t placed = 0;
            commitPendingSet(folder / "m.msa", {&pending[0], &pending[1], &pending[2]}, placed,
                             error);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        EXPECT_EQ(std::filesystem::exists(folder / "m.msa.set"), killed > 1);
        std::string error;
        // Succeeds without a marker as well: there is then no set to finish, and the old files
        // stand.
        ASSERT_TRUE(finishPendingSet(folder / "m.msa", setFiles(folder), error)) << error;
        for (const char* name : SET_NAMES)
        {
            EXPECT_EQ(folder.read(name), killed > 1 ? name : "old") << name;
        }
        // Neither the marker nor a temporary may remain, also when the set was given up and its
        // new files were never placed.
        EXPECT_EQ(folderNames(folder), (std::vector<std::string>{"m.IXP", "m.MRM", "m.msa"}));
    }
}

TEST(Files, APendingSetCommittedWholeLeavesNoMarker)
{
    CTempFolder folder;
    CPendingFile pending[3];
    std::string error;
    for (int k = 0; k < 3; ++k)
    {
        ASSERT_TRUE(pending[k].write(folder / SET_NAMES[k], SET_NAMES[k], 5, error)) << error;
    }
    size_t placed = 0;
    ASSERT_TRUE(
        commitPendingSet(folder / "m.msa", {&pending[0], &pending[1], &pending[2]}, placed, error))
        << error;
    // Counts the set's files; the marker's own rename is not among them.
    EXPECT_EQ(placed, 3u);
    EXPECT_EQ(folderNames(folder), (std::vector<std::string>{"m.IXP", "m.MRM", "m.msa"}));
}

// A marker renames only the set's own files, from temporaries named as a save names them.
TEST(Files, AMarkerNamingOtherFilesIsRefused)
{
    using namespace std::string_literals;
    // A marker lists pairs of temporary and target, each name ended by a zero byte; the s suffix
    // keeps those zeros in the string. The first names a file outside the set, the second a path
    // out of the folder, the third a source not named like a temporary, and the fourth lacks its
    // last zero.
    const std::string markers[] = {
        "other.dat.4242.tmp\0other.dat\0"s,
        "m.msa.4242.tmp\0../m.msa\0"s,
        "passwd\0m.msa\0"s,
        "m.msa.4242.tmp\0m.msa"s,
        ""s,
    };
    for (size_t k = 0; k < std::size(markers); ++k)
    {
        SCOPED_TRACE(k);
        CTempFolder folder;
        folder.write("m.msa", "old");
        folder.write("other.dat", "other");
        folder.write("other.dat.4242.tmp", "new other");
        folder.write("passwd", "secret");
        folder.write("m.msa.set", markers[k]);
        std::string error;
        EXPECT_FALSE(finishPendingSet(folder / "m.msa", setFiles(folder), error));
        EXPECT_EQ(error,
                  std::string(1, '"') + (folder / "m.msa.set") + "\" does not list a set of files");
        EXPECT_EQ(folder.read("m.msa"), "old");
        EXPECT_EQ(folder.read("other.dat"), "other");
        // A refused marker is left where it is, and no rename from it has been carried out.
        EXPECT_TRUE(std::filesystem::exists(folder / "m.msa.set"));
    }
}

// One holder at a time: another waits, then is told the lock is busy; a lock file a killed holder
// left is taken over; the file goes with the lock.
TEST(Files, AFileLockHasOneHolderAtATime)
{
    CTempFolder folder;
    folder.write("m.msa", "mission");
    // Two objects in one process shut each other out, so the lock belongs to the object and not to
    // the process.
    CFileLock first;
    CFileLock second;
    std::string error;
    ASSERT_EQ(first.lock(folder / "m.msa", 0, error), CFileLock::Result::HELD) << error;
    EXPECT_TRUE(std::filesystem::exists(folder / "m.msa.lock"));
    // The name is matched first, so another spelling of the same file leads to the same lock and
    // does not give a second one.
    EXPECT_EQ(second.lock(folder / "M.msa", 20, error), CFileLock::Result::BUSY);
    EXPECT_EQ(error, "another program holds the lock \"" + folder / "m.msa.lock\"");
    first.release();
    EXPECT_FALSE(std::filesystem::exists(folder / "m.msa.lock"));
    // The mere presence of the file does not mean that the lock is held, so a leftover one does
    // not block.
    folder.write("m.msa.lock", ""); // left by a holder that was killed
    EXPECT_EQ(second.lock(folder / "m.msa", 0, error), CFileLock::Result::HELD) << error;
    EXPECT_EQ(first.lock(folder / "m.msa", 0, error), CFileLock::Result::BUSY);
    second.release();
    EXPECT_EQ(folderNames(folder), std::vector<std::string>{"m.msa"});
    // A lock file that cannot be created is told apart from a lock held by another: waiting would
    // not help here.
    EXPECT_EQ(first.lock(folder / "missing/m.msa", 0, error), CFileLock::Result::FAILED);
}
