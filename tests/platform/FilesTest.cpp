#include "platform/Files.h"

#include "platform/CMappedFile.h"
#include "tests/support/CTempFolder.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

std::string readAll(FILE* file)
{
    std::string text;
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
    const struct
    {
        std::string path;
        const char* text;
    } cases[] = {
        {folder / "OBJECTS/CARS/TANK.STF", "tank"},
        {folder / "objects\\cars\\Tank.Stf", "tank"},
        {folder / "WHERE", "w"},
        {folder / "where", "w"},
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
    FILE* const file = openFile(folder / "SAVES/New.TXT", "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_TRUE(std::filesystem::exists(folder / "Saves/New.TXT"));
}

TEST(Files, ListsMatchesSortedWithoutRegardToCase)
{
    CTempFolder folder;
    for (const char* name : {"b.vmz", "A.VMZ", "c.Vmz", "notes.txt", "d.vmzz"})
    {
        folder.write(name, "");
    }
    std::filesystem::create_directory(folder / "e.vmz");

    std::vector<DirectoryEntry> entries;
    ASSERT_TRUE(listDirectory(folder.path(), "*.vmz", entries));
    const std::vector<std::pair<std::string, bool>> expected = {
        {"A.VMZ", false}, {"b.vmz", false}, {"c.Vmz", false}, {"e.vmz", true}};
    std::vector<std::pair<std::string, bool>> got;
    for (const DirectoryEntry& entry : entries)
    {
        got.emplace_back(entry.name, entry.isDirectory);
    }
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(listDirectory(folder / "missing", "*.*", entries));
}

TEST(Files, ReplaceKeepsThePreviousFileUntilTheNewOneIsComplete)
{
    CTempFolder folder;
    folder.write("Config.def", "old");
    std::string error;
    ASSERT_TRUE(replaceFile(folder / "CONFIG.DEF", "new text", 8, error)) << error;
    EXPECT_EQ(folder.read("Config.def"), "new text");
    EXPECT_FALSE(std::filesystem::exists(folder / "Config.def.tmp"));

    EXPECT_FALSE(replaceFile(folder / "missing/config.def", "x", 1, error));
    EXPECT_FALSE(error.empty());

    // A temporary that cannot be created leaves the old file alone.
    std::filesystem::create_directory(folder / "Config.def.tmp");
    folder.write("Config.def.tmp/block", "");
    EXPECT_FALSE(replaceFile(folder / "config.def", "lost", 4, error));
    EXPECT_EQ(folder.read("Config.def"), "new text");

    folder.write("temp.tam", "renamed");
    ASSERT_TRUE(renameOver(folder / "TEMP.TAM", folder / "config.def", error)) << error;
    EXPECT_EQ(folder.read("Config.def"), "renamed");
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
    EXPECT_FALSE(file.contains(file.data() + 13));

    CMappedFile missing;
    EXPECT_FALSE(missing.open(folder / "none.vmz", error));
    EXPECT_EQ(error, "cannot open \"" + (folder / "none.vmz") + "\"");
}
