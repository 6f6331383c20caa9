#include "core/CLooseFileIndex.h"

#include "tests/support/CTempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace
{

// One question as a lookup asks it: the pending reports read, then the folder asked.
bool mayHold(CLooseFileIndex& index,
             const std::string& folder,
             const std::string& name,
             std::string& path)
{
    index.readChanges();
    return index.mayHoldAsListed(folder, name, path);
}

TEST(CLooseFileIndex, AnswersByNameWithoutRegardToCase)
{
    CTempFolder folder;
    folder.write("meshes/Car.six", "x");
    folder.write("Top.txt", "x");
    CLooseFileIndex index;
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
        {folder.path(), "meshes/Car.six", true, ""},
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
TEST(CLooseFileIndex, SeesChangesToAListedFolder)
{
    CTempFolder folder;
    folder.write("A.TXT", "x");
    CLooseFileIndex index;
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

// Two names that differ only in case leave the choice to the full lookup.
TEST(CLooseFileIndex, LeavesNamesTwiceListedToTheFullLookup)
{
    CTempFolder folder;
    folder.write("Twin.txt", "x");
    folder.write("TWIN.TXT", "x");
    CLooseFileIndex index;
    std::string path = "stale";
    EXPECT_TRUE(mayHold(index, folder.path(), "TWIN.TXT", path));
    EXPECT_EQ(path, "");
}

// The working folder, "", is known by its name: forgetting drops it once the folder has moved.
TEST(CLooseFileIndex, ForgetsTheWorkingFolderOnRequest)
{
    CTempFolder first;
    CTempFolder second;
    first.write("ONE.TXT", "x");
    second.write("TWO.TXT", "x");
    first.cd();
    CLooseFileIndex index;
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
TEST(CLooseFileIndex, OneReadOfTheChangesServesEveryFolderAskedAfterIt)
{
    CTempFolder folder;
    folder.write("a/OLD.TXT", "x");
    folder.write("b/OLD.TXT", "x");
    CLooseFileIndex index;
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
TEST(CLooseFileIndex, StampMovesOnlyWhenAnEarlierAnswerMayNoLongerHold)
{
    CTempFolder folder;
    folder.write("a/OLD.TXT", "x");
    folder.write("b/OLD.TXT", "x");
    CLooseFileIndex index;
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
    EXPECT_TRUE(moves([&] { mayHold(index, folder / "none", "NEW.TXT", path); }));
    EXPECT_TRUE(moves([&] { mayHold(index, folder.path(), "a/NEW.TXT", path); }));
    EXPECT_TRUE(moves([&] { index.forget(); }));
    // Listings dropped for a change are made again, and stand as long as their folders do.
    mayHold(index, a, "NEW.TXT", path);
    mayHold(index, b, "NEW.TXT", path);
    EXPECT_FALSE(moves([&] { mayHold(index, a, "OLD.TXT", path); }));
    EXPECT_TRUE(moves([&] { std::filesystem::rename(folder / "b", folder / "d"); }));
}

} // namespace
