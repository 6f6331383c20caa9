#include "core/CLooseFileIndex.h"

#include "tests/support/CTempFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{

// Moves a folder's modification time a minute back, as for data installed earlier.
void settle(const std::string& folder)
{
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 60;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

TEST(CLooseFileIndex, AnswersByNameWithoutRegardToCase)
{
    CTempFolder folder;
    folder.write("meshes/Car.six", "x");
    folder.write("Top.txt", "x");
    settle(folder / "meshes");
    settle(folder.path());
    CLooseFileIndex index;
    const struct
    {
        std::string folder;
        const char* name;
        bool mayHold;
    } cases[] = {
        {folder / "meshes", "CAR.SIX", true},  {folder / "meshes", "car.six", true},
        {folder / "MESHES", "Car.Six", true},  {folder / "meshes", "TRUCK.SIX", false},
        {folder / "meshes", "TOP.TXT", false}, {folder.path(), "top.TXT", true},
        {folder / "none", "CAR.SIX", false},   {folder.path(), "meshes/Car.six", true},
    };
    for (int pass = 0; pass < 2; ++pass) // the second from the kept listings
    {
        for (const auto& c : cases)
        {
            EXPECT_EQ(index.mayHold(c.folder, c.name), c.mayHold) << c.folder << " " << c.name;
        }
    }
}

// A file added after a listing was kept changes the folder's time, and the listing is made anew;
// a listing of a folder changed moments ago is never kept, so even a file added in the same clock
// tick is seen.
TEST(CLooseFileIndex, SeesFilesAddedAfterAListing)
{
    CTempFolder folder;
    folder.write("A.TXT", "x");
    settle(folder.path());
    CLooseFileIndex index;
    EXPECT_FALSE(index.mayHold(folder.path(), "B.TXT"));
    folder.write("B.TXT", "x");
    EXPECT_TRUE(index.mayHold(folder.path(), "B.TXT"));
    EXPECT_FALSE(index.mayHold(folder.path(), "C.TXT"));
    folder.write("C.TXT", "x");
    EXPECT_TRUE(index.mayHold(folder.path(), "C.TXT"));
}

} // namespace
