#include "core/CLooseFileIndex.h"

#include "tests/support/CTempFolder.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

// Every behaviour holds with the report poll and with a read of the kernel's reports each time
// (the way where no ring is offered).
class LooseFileIndexTest : public ::testing::TestWithParam<bool>
{
};

// One question as a lookup asks it: the pending reports read, then the folder asked.
bool mayHold(CLooseFileIndex& index,
             const std::string& folder,
             const std::string& name,
             std::string& path)
{
    index.readChanges();
    return index.mayHoldAsListed(folder, name, path);
}

TEST_P(LooseFileIndexTest, AnswersByNameWithoutRegardToCase)
{
    CTempFolder folder;
    folder.write("meshes/Car.six", "x");
    folder.write("Top.txt", "x");
    CLooseFileIndex index(GetParam());
    const std::string meshes = folder / "meshes";
    const struct
    {
        std::string folder;
        const char* name;
        bool mayHold;
        std::string path; // to open; empty: left to the full lookup
    } cases[] = {
        {meshes, "CAR.SIX", true, meshes + "/Car.six"},
        {meshes, "car.six", true, meshes + "/Car.six"},
        {folder / "MESHES", "Car.Six", true, meshes + "/Car.six"},
        {meshes, "TRUCK.SIX", false, ""},
        {meshes, "TOP.TXT", false, ""},
        {folder.path(), "top.TXT", true, folder / "Top.txt"},
        {folder / "none", "CAR.SIX", false, ""},
        {folder / "Top.txt", "CAR.SIX", false, ""},
        {folder.path(), "meshes/Car.six", true, meshes + "/Car.six"},
        {folder.path(), "MESHES\\car.SIX", true, meshes + "/Car.six"},
        {folder.path(), "meshes/TRUCK.SIX", false, ""},
        {folder.path(), "none/CAR.SIX", false, ""},
        {folder.path(), "meshes/", true, ""},
    };
    for (int pass = 0; pass < 2; ++pass) // the second from the kept listings
    {
        for (const auto& c : cases)
        {
            std::string path = "stale";
            EXPECT_EQ(mayHold(index, c.folder, c.name, path), c.mayHold)
                << c.folder << " " << c.name;
            EXPECT_EQ(path, c.path) << c.folder << " " << c.name;
        }
    }
}

// Every change to a listed folder is seen at the next question, however soon it follows.
TEST_P(LooseFileIndexTest, SeesChangesToAListedFolder)
{
    CTempFolder folder;
    folder.write("A.TXT", "x");
    CLooseFileIndex index(GetParam());
    std::string path;
    const auto holds = [&](const char* name) { return mayHold(index, folder.path(), name, path); };
    EXPECT_FALSE(holds("B.TXT"));
    folder.write("B.TXT", "x");
    EXPECT_TRUE(holds("B.TXT"));
    std::filesystem::rename(folder / "B.TXT", folder / "c.txt");
    EXPECT_FALSE(holds("B.TXT"));
    EXPECT_TRUE(holds("C.TXT"));
    EXPECT_EQ(path, folder / "c.txt");
    std::filesystem::remove(folder / "A.TXT");
    EXPECT_FALSE(holds("A.TXT"));

    // The folder itself replaced by another of the same name.
    std::filesystem::remove_all(folder.path());
    EXPECT_FALSE(holds("C.TXT"));
    std::filesystem::create_directory(folder.path());
    folder.write("D.TXT", "x");
    EXPECT_TRUE(holds("D.TXT"));
}

// Makes the file from a process of its own, and waits for it to end.
void makeFromAnotherProcess(const std::string& path)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const int file = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
        _exit(file >= 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Changes made by this process and by others, one after another, each seen at the next question:
// the reports are waited for afresh after every read of them.
TEST_P(LooseFileIndexTest, SeesEveryChangeOfALongRunWhoeverMakesIt)
{
    CTempFolder folder;
    CLooseFileIndex index(GetParam());
    std::string path;
    const auto holds = [&](const std::string& name)
    { return mayHold(index, folder.path(), name, path); };
    EXPECT_FALSE(holds("F0.TXT"));
    const uint64_t stamp = index.stamp();
    EXPECT_FALSE(holds("F0.TXT"));
    EXPECT_EQ(index.stamp(), stamp); // watched: nothing read while nothing changes
    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE(i);
        char name[32];
        char upper[32];
        char moved[32];
        char movedUpper[32];
        std::snprintf(name, sizeof name, "f%d.txt", i);
        std::snprintf(upper, sizeof upper, "F%d.TXT", i);
        std::snprintf(moved, sizeof moved, "moved-f%d.txt", i);
        std::snprintf(movedUpper, sizeof movedUpper, "MOVED-F%d.TXT", i);
        if (i % 2 == 0)
        {
            makeFromAnotherProcess(folder / name);
        }
        else
        {
            folder.write(name, "x");
        }
        EXPECT_TRUE(holds(upper));
        EXPECT_EQ(path, folder / name);
        std::filesystem::rename(folder / name, folder / moved);
        EXPECT_FALSE(holds(upper));
        EXPECT_TRUE(holds(movedUpper));
        std::filesystem::remove(folder / moved);
        EXPECT_FALSE(holds(movedUpper));
    }
}

// The index made and first asked on one thread, then asked on another: the changes are still seen.
TEST_P(LooseFileIndexTest, SeesChangesWhenAskedFromAnotherThread)
{
    CTempFolder folder;
    CLooseFileIndex index(GetParam());
    std::string path;
    std::thread([&] { EXPECT_FALSE(mayHold(index, folder.path(), "A.TXT", path)); }).join();
    folder.write("A.TXT", "x");
    EXPECT_TRUE(mayHold(index, folder.path(), "A.TXT", path));
    makeFromAnotherProcess(folder / "B.TXT");
    EXPECT_TRUE(mayHold(index, folder.path(), "B.TXT", path));
    std::filesystem::remove(folder / "A.TXT");
    EXPECT_FALSE(mayHold(index, folder.path(), "A.TXT", path));
}

// A folder that is not there answers from an empty listing until it is made: the file written in
// it is found at the next question, however deep the folder and whatever stood in its place.
TEST_P(LooseFileIndexTest, FindsFilesInAFolderMadeAfterItWasAskedFor)
{
    const struct
    {
        const char* folder; // asked for, under the test's folder
        const char* name;
        const char* before; // written before the first question, "" for nothing
        const char* made;   // the file written after it
    } cases[] = {
        {"fonts", "F.MET", "", "fonts/F.MET"},
        {"FONTS", "f.met", "", "fonts/F.MET"},
        {"data/missions/deep", "M.MSA", "", "data/missions/deep/m.msa"},
        {"data/missions", "M.MSA", "data/OTHER.TXT", "data/missions/M.MSA"},
        {"", "scripts/S.AIM", "", "scripts/S.AIM"},
        {"", "data/scripts/S.AIM", "data/x/Y.TXT", "data/Scripts/S.AIM"},
    };
    for (const auto& c : cases)
    {
        CTempFolder folder;
        if (*c.before != 0)
        {
            folder.write(c.before, "x");
        }
        const std::string asked = *c.folder == 0 ? folder.path() : folder / c.folder;
        CLooseFileIndex index(GetParam());
        std::string path;
        EXPECT_FALSE(mayHold(index, asked, c.name, path)) << c.folder << " " << c.name;
        const uint64_t stamp = index.stamp();
        EXPECT_FALSE(mayHold(index, asked, c.name, path)) << c.folder << " " << c.name;
        EXPECT_EQ(index.stamp(), stamp) << c.folder << " " << c.name;
        folder.write(c.made, "x");
        EXPECT_TRUE(mayHold(index, asked, c.name, path)) << c.folder << " " << c.name;
        EXPECT_EQ(path, folder / c.made) << c.folder << " " << c.name;
    }
}

// A file standing where the folder is asked for: the folder made in its place is seen.
TEST_P(LooseFileIndexTest, SeesAFolderMadeWhereAFileStood)
{
    CTempFolder folder;
    folder.write("fonts", "x");
    CLooseFileIndex index(GetParam());
    std::string path;
    EXPECT_FALSE(mayHold(index, folder / "fonts", "F.MET", path));
    std::filesystem::remove(folder / "fonts");
    folder.write("fonts/F.MET", "x");
    EXPECT_TRUE(mayHold(index, folder / "fonts", "F.MET", path));
    EXPECT_EQ(path, folder / "fonts/F.MET");
}

// Two names that differ only in case leave the choice to the full lookup.
TEST_P(LooseFileIndexTest, LeavesNamesTwiceListedToTheFullLookup)
{
    CTempFolder folder;
    folder.write("Twin.txt", "x");
    folder.write("TWIN.TXT", "x");
    CLooseFileIndex index(GetParam());
    std::string path = "stale";
    EXPECT_TRUE(mayHold(index, folder.path(), "TWIN.TXT", path));
    EXPECT_EQ(path, "");
}

// The working folder, "", is known by its name: forgetting drops it once the folder has moved.
TEST_P(LooseFileIndexTest, ForgetsTheWorkingFolderOnRequest)
{
    CTempFolder first;
    CTempFolder second;
    first.write("ONE.TXT", "x");
    second.write("TWO.TXT", "x");
    first.cd();
    CLooseFileIndex index(GetParam());
    std::string path;
    EXPECT_TRUE(mayHold(index, "", "one.txt", path));
    EXPECT_EQ(path, "ONE.TXT");
    std::filesystem::current_path(second.path());
    index.forget();
    EXPECT_FALSE(mayHold(index, "", "ONE.TXT", path));
    EXPECT_TRUE(mayHold(index, "", "TWO.TXT", path));
    std::filesystem::current_path(first.path());
}

// A lookup over several folders reads the change reports once: every change made before that
// read shows in each folder asked after it.
TEST_P(LooseFileIndexTest, OneReadOfTheChangesServesEveryFolderAskedAfterIt)
{
    CTempFolder folder;
    folder.write("a/OLD.TXT", "x");
    folder.write("b/OLD.TXT", "x");
    CLooseFileIndex index(GetParam());
    std::string path;
    const std::string folders[] = {folder / "a", folder / "b"};
    for (const std::string& listed : folders)
    {
        EXPECT_FALSE(mayHold(index, listed, "NEW.TXT", path)); // listed and watched
    }
    folder.write("a/NEW.TXT", "x");
    std::filesystem::remove(folder / "b/OLD.TXT");
    index.readChanges();
    EXPECT_TRUE(index.mayHoldAsListed(folders[0], "NEW.TXT", path));
    EXPECT_EQ(path, folder / "a/NEW.TXT");
    EXPECT_FALSE(index.mayHoldAsListed(folders[1], "OLD.TXT", path));
    EXPECT_TRUE(index.mayHoldAsListed(folders[0], "OLD.TXT", path));
}

// The stamp stands still while every answer given holds, and moves on whenever one may not.
TEST_P(LooseFileIndexTest, StampMovesOnlyWhenAnEarlierAnswerMayNoLongerHold)
{
    CTempFolder folder;
    folder.write("a/OLD.TXT", "x");
    folder.write("b/OLD.TXT", "x");
    CLooseFileIndex index(GetParam());
    std::string path;
    const std::string a = folder / "a";
    const std::string b = folder / "b";
    mayHold(index, a, "NEW.TXT", path);
    const auto moves = [&](auto step)
    {
        const uint64_t before = index.stamp();
        step();
        index.readChanges();
        return index.stamp() != before;
    };
    EXPECT_FALSE(moves([&] { mayHold(index, a, "OLD.TXT", path); }));
    EXPECT_FALSE(moves([&] { mayHold(index, b, "NEW.TXT", path); })); // listed for the first time
    EXPECT_FALSE(moves([&] { folder.write("c/NEW.TXT", "x"); }));     // a folder never asked
    EXPECT_FALSE(moves([&] { folder.write("a/OLD.TXT", "y"); }));     // the same names
    EXPECT_TRUE(moves([&] { folder.write("a/NEW.TXT", "x"); }));
    EXPECT_TRUE(moves([&] { std::filesystem::remove(folder / "b/OLD.TXT"); }));
    EXPECT_FALSE(moves([&] { mayHold(index, folder / "none", "NEW.TXT", path); }));
    EXPECT_FALSE(moves([&] { mayHold(index, folder / "none/deeper", "NEW.TXT", path); }));
    EXPECT_FALSE(moves([&] { mayHold(index, folder.path(), "a/NEW.TXT", path); }));
    EXPECT_FALSE(moves([&] { mayHold(index, folder.path(), "none/NEW.TXT", path); }));
    EXPECT_TRUE(moves([&] { mayHold(index, folder.path(), "a/", path); })); // names a folder
    EXPECT_TRUE(moves([&] { folder.write("none/NEW.TXT", "x"); }));
    EXPECT_TRUE(moves([&] { index.forget(); }));
    // Listings dropped for a change are made again, and stand as long as their folders do.
    mayHold(index, a, "NEW.TXT", path);
    mayHold(index, b, "NEW.TXT", path);
    EXPECT_FALSE(moves([&] { mayHold(index, a, "OLD.TXT", path); }));
    EXPECT_TRUE(moves([&] { std::filesystem::rename(folder / "b", folder / "d"); }));
}

// Made without the poll, the index reads the kernel's reports every time; a poll woken by a
// change and never read is put away without waiting on it.
TEST(CLooseFileIndex, ReadsTheReportsItselfWhenTheRingIsNotAskedFor)
{
    CTempFolder folder;
    std::string path;
    CLooseFileIndex asking(false);
    EXPECT_FALSE(mayHold(asking, folder.path(), "A.TXT", path));
    EXPECT_FALSE(asking.pollsReports());
    CLooseFileIndex polled;
    EXPECT_FALSE(mayHold(polled, folder.path(), "A.TXT", path));
    folder.write("A.TXT", "x");
    polled.forget();
    EXPECT_TRUE(mayHold(polled, folder.path(), "A.TXT", path));
}

INSTANTIATE_TEST_SUITE_P(CLooseFileIndex,
                         LooseFileIndexTest,
                         ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param)
                         { return param.param ? "Polled" : "AskedEachTime"; });

} // namespace
