/*
 * Runs the editor's file choosers without a real window: the headless interface answers each
 * dialog from queued paths and records the request it was given. A test queues its answers first,
 * calls a chooser, then compares the returned path and the recorded request. Choices are
 * remembered between calls, so an earlier one shows up in a later dialog's starting name.
 */
#include "editor/FileDialogs.h"

#include "editor/EditorGlobals.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "tests/support/CTempFolder.h"

#include <gtest/gtest.h>

namespace
{

struct FileDialogsTest : testing::Test
{
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};
    CHeadlessUserInterface& ui = platform.userInterface();
    CTempFolder folder;

    // The mission name is a global that outlives a test, so it is set again here. The move into
    // the temporary folder lets the tests see whether a dialog changes the working folder.
    void SetUp() override
    {
        folder.cd();
        gMissionFileName = "test.msa";
    }
};

} // namespace

TEST_F(FileDialogsTest, MissionDialogsKeepTheChosenPath)
{
    std::filesystem::create_directories(folder / "missions");
    ui.queueFile(folder / "missions/ridge.msa");
    // No path stands for a cancelled dialog. Answers are taken in the order queued, so the load
    // gets the path and the save gets this.
    ui.queueFile(std::nullopt);
    const char* chosen = chooseMissionToLoad();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen, folder / "missions/ridge.msa");
    EXPECT_EQ(gMissionFileName, folder / "missions/ridge.msa");
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(folder.path()));

    EXPECT_EQ(chooseMissionToSave(), nullptr);
    EXPECT_EQ(gMissionFileName, folder / "missions/ridge.msa");
    ASSERT_EQ(ui.fileDialogs().size(), 2u);
    const FileDialogRequest& save = ui.fileDialogs()[1];
    EXPECT_TRUE(save.save);
    EXPECT_EQ(save.title, "Export Mission File");
    EXPECT_EQ(save.initialName, folder / "missions/ridge.msa");
    EXPECT_EQ(save.filters, (std::vector<std::pair<std::string, std::string>>{
                                {"Mission File (*.msa)", "*.msa"}}));
}

TEST_F(FileDialogsTest, EachDialogStartsFromItsOwnNameAndExtension)
{
    std::filesystem::create_directories(folder / "a");
    const std::string a = folder / "a";
    // Only the extension of start is compared below. The filter dialog alone returns something
    // other than the pick: it appends .BMP, so f becomes f.BMP.
    const struct
    {
        const char* (*choose)();
        const char* title;
        const char* start;
        std::string picked;
        std::string result;
    } cases[] = {
        // Each gives the whole path: a texture or an object is read from where it was chosen.
        {chooseTextureFiles, "Choose textures to load", "TEST.pmm", a + "/t.bmp", a + "/t.bmp"},
        {chooseSixFiles, "Choose Six files to load", "TEST.six", a + "/b.six", a + "/b.six"},
        {chooseObjectFile, "Choose Object to load", "TEST.stf", a + "/car.vdf", a + "/car.vdf"},
        {chooseFilterBitmapToSave, "Save a filter file", "filter.wld", a + "/f", a + "/f.BMP"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        ui.queueFile(c.picked);
        const char* chosen = c.choose();
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen, c.result);
        EXPECT_EQ(ui.fileDialogs().back().title, c.title);
        // The start keeps the last name chosen (other tests may have chosen one) under the
        // dialog's own extension.
        const std::string& start = ui.fileDialogs().back().initialName;
        // TEST.pmm gives .pmm. A recorded start without a dot would make the substr below throw
        // and fail the test.
        const std::string extension = std::string(c.start).substr(std::string(c.start).find('.'));
        EXPECT_EQ(start.substr(start.find_last_of('.')), extension);
        EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(folder.path()));
    }
    // The next six-file dialog starts from the name chosen last.
    chooseSixFiles();
    // Only the name carries over, not the folder it was picked from.
    EXPECT_EQ(ui.fileDialogs().back().initialName, "b.six");
}

TEST_F(FileDialogsTest, AChosenFileSplitsIntoItsFolderAndItsRecordName)
{
    // Both kinds of slash separate, a bare name has an empty folder, and a file in the root keeps
    // the slash as its folder.
    const struct
    {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {{"/home/d/cars/tank.stf", "/home/d/cars", "tank.stf"},
                 {"tank.stf", "", "tank.stf"},
                 {"/tank.stf", "/", "tank.stf"},
                 {"C:\\missions\\hills.bmp", "C:\\missions", "hills.bmp"}};
    for (const auto& c : cases)
    {
        const ChosenFile chosen = splitChosenFile(c.path);
        EXPECT_EQ(chosen.folder, c.folder) << c.path;
        EXPECT_EQ(chosen.name, c.name) << c.path;
    }
}
