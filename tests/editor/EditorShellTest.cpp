#include "core/CGameClock.h"
#include "core/CObjectBuilder.h"
#include "core/CObjectHeader.h"
#include "editor/CEditorView.h"
#include "editor/EditorGlobals.h"
#include "editor/EditorMain.h"
#include "platform/Files.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "terrain/ElevationRamp.h"
#include "tests/support/CTempFolder.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Builds plain headers from object files that open with "Crate_Object".
class CCrateBuilder : public CObjectBuilder
{
  public:
    CCrateBuilder() : CObjectBuilder("Crate_Object") {}
    CObjectHeader* build(const char* path, CRecordCursor*) override
    {
        return new CObjectHeader(path);
    }
};

CCrateBuilder gCrateBuilder;

const std::string TITLE = "Quorvantle Groundsmith *BETA* v0.9";

// A headless window with a menu open during some passes of the message loop (counted from 1).
class CMenuUserInterface : public CHeadlessUserInterface
{
  public:
    std::set<int> menuPasses;

    bool holdsFrames() const override { return menuPasses.count(m_pass) != 0; }

  protected:
    bool readEvent(WindowEvent& event) override
    {
        if (CHeadlessUserInterface::readEvent(event))
        {
            return true;
        }
        ++m_pass; // the pass's events are over
        return false;
    }

  private:
    int m_pass = 1;
};

class CMenuPlatform : public CHeadlessPlatform
{
  public:
    CMenuUserInterface& userInterface() override { return m_menuInterface; }

  private:
    CMenuUserInterface m_menuInterface;
};

// A save of the sample terrain with a script: its map walls go back into the terrain, no user
// entity tells their sides apart, and the compiler's log is offered.
const std::vector<RecordedMessageBox> SAVE_OF_THE_SAMPLE_TERRAIN = {
    {"Error: this map contains map walls, but no user entity has been placed.  There is no way "
     "to tell the insides from the outsides of these walls.",
     "Error", MessageButtons::OK, MessageIcon::NONE},
    {"Do you want to view the LOG file?", "Question", MessageButtons::YES_NO, MessageIcon::NONE}};

// The editor started from a program folder of its own, with the sample configuration beside it
// in "data", driven by a script of events and answers.
struct EditorShellTest : testing::Test
{
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};
    CHeadlessUserInterface& ui = platform.userInterface();
    CTempFolder folder;
    std::string startDirectory = std::filesystem::current_path().string();

    void SetUp() override
    {
        platform.processes().setRunsPrograms(false);
        std::filesystem::create_directories(folder / "data");
        for (const char* name :
             {"vx9.cfg", "dlevel.cfg", "vx9perf.ini", "where", "simtext.txt", "ldm_sq.def",
              "terr_sq.def", "bindings.def", "roadtype.txt", "Surfaces.tsq"})
        {
            std::filesystem::copy_file(std::string(GS_DATA_DIR) + "/" + name,
                                       folder / (std::string("data/") + name));
        }
    }
    void TearDown() override { std::filesystem::current_path(startDirectory); }

    // "ridge.msa" in that folder of the program folder, with the script "patrol.fsm" and the
    // sample terrain under that name beside it.
    void writeRidgeMission(const std::string& where, const std::string& terrainName)
    {
        std::filesystem::create_directories(folder / where);
        folder.write(where + "/ridge.msa",
                     "World_Data { } Sky { Sky_Texture: a Horizon_Texture: b Horizon_Height: 1 } "
                     "Surfaces { } Terrain_File { File: " +
                         terrainName + " } Finite_State_Machine { patrol.SLC }");
        folder.write(where + "/patrol.fsm", "main { }\n");
        std::filesystem::copy_file(std::string(GS_DATA_DIR) + "/SAMPLE.MRM",
                                   folder / (where + "/" + terrainName));
    }

    int run(const std::string& script, int frames = 0)
    {
        std::string error;
        EXPECT_TRUE(loadHeadlessScript(script, ui, error)) << error;
        return runEditor({folder / "groundsmith", frames});
    }
};

} // namespace

TEST_F(EditorShellTest, StartsInTerrainModeAndClosesAfterItsFrames)
{
    EXPECT_EQ(run("", 3), 1);
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(folder / "data"));
    EXPECT_EQ(ui.titles(), std::vector<std::string>{TITLE + " - 3D Terrain Mode"});
    EXPECT_EQ(ui.chrome().menuId, 109);
    EXPECT_FALSE(ui.chrome().hasStatusBar); // destroyed with the window
    EXPECT_FALSE(ui.chrome().progressText.has_value());
    EXPECT_TRUE(ui.messageBoxes().empty());
    EXPECT_EQ(ui.chrome().menuChecks.at(40163), true);
    EXPECT_EQ(ui.chrome().menuChecks.at(40195), false);
}

TEST_F(EditorShellTest, KeysSwitchModesAndViews)
{
    // Esc: 2D mode; F7 from 2D mode: back to 3D, then object mode; Esc from object mode: the
    // terrain view again, then 2D mode; Exit ends the loop before another frame.
    EXPECT_EQ(run("key Esc\nframe\nkey F7\nframe\nkey Esc\nframe\ncommand 40064\nframe\n"), 1);
    const std::vector<std::string> titles = {
        TITLE + " - 3D Terrain Mode", TITLE + " - 2D Terrain Mode", TITLE + " - 3D Terrain Mode",
        TITLE + " - 3D Terrain Mode", TITLE + " - Object Mode",     TITLE + " - 3D Terrain Mode",
        TITLE + " - 2D Terrain Mode"};
    EXPECT_EQ(ui.titles(), titles);
    EXPECT_EQ(ui.chrome().menuId, 140);
    EXPECT_TRUE(ui.chrome().hasToolBar);
    const std::map<int, int> icons = {{1235, 178}, {1236, 175}, {1237, 177},
                                      {1238, 169}, {1239, 183}, {1240, 182},
                                      {1241, 179}, {1242, 181}, {1243, 180}};
    EXPECT_EQ(ui.chrome().toolButtonIcons, icons); // the elevation layer is on
    EXPECT_EQ(gTerrainViewMode & TERRAIN_MODE_3D, 0u);
    gTerrainViewMode = TERRAIN_MODE_3D;
}

TEST_F(EditorShellTest, OptionCommandsToggleTheirFlagsAndChecks)
{
    EXPECT_EQ(run("command 40195\ncommand 40163\ncommand 40164\ncommand 40207\nframe\nquit\n"), 1);
    EXPECT_EQ(gShowLightSources, 1);
    EXPECT_EQ(gTerrainTexturesOption, 0);
    EXPECT_EQ(gSnapToGround, 0);
    const std::map<int, bool>& checks = ui.chrome().menuChecks;
    EXPECT_TRUE(checks.at(40195));
    EXPECT_FALSE(checks.at(40163));
    EXPECT_FALSE(checks.at(40164));
    EXPECT_TRUE(checks.at(40207));
    gShowLightSources = 0;
    gTerrainTexturesOption = 1;
    gSnapToGround = 1;
}

// Every command that has a menu item is reachable from the menu of its mode, under its own text.
TEST_F(EditorShellTest, EveryMenuCommandHasItsItem)
{
    const struct
    {
        int menu;
        std::vector<std::pair<int, const char*>> items;
    } menus[] = {
        {109,
         {{40002, "&Load"},
          {40047, "&Load"},
          {40051, "&Fog && Light"},
          {40054, "&Elevator"},
          {40057, "&Texture"},
          {40058, "&Brush Parameters"},
          {40063, "&Objects"},
          {40064, "E&xit"},
          {40072, "&Fixed Height"},
          {40073, "&Select"},
          {40076, "L&oad From List"},
          {40077, "&Apply Filter"},
          {40157, "&Change Clipping"},
          {40163, "Terrain Textures"},
          {40164, "S&nap to Ground"},
          {40166, "Pla&ce Pathpoint"},
          {40169, "Remo&ve Road Polys"},
          {40170, "Pl&ace Road Polys"},
          {40176, "&Export Terrain Bitmap"},
          {40178, "Place L&ightpoint"},
          {40180, "&Reflection Options"},
          {40181, "&2D Terrain Editor"},
          {40188, "Grid Flip"},
          {40191, "Paths"},
          {40192, "Obect Origins"},
          {40193, "Objects"},
          {40194, "Cursor Object"},
          {40195, "Light Sources"},
          {40196, "Spawn Points"},
          {40198, "Lights as Circles"},
          {40204, "Sky Settings..."},
          {40206, "Mission Name..."},
          {40207, "Underground"},
          {40208, "Instant Action Map"},
          {40209, "Weather..."},
          {57603, "&Save"},
          {57643, "&Undo"}}},
        {128, {{40037, "Load"}, {40050, "Create New"}, {40182, "&3D Terrain Editor"}}},
        {140,
         {{143, "&Elevation"},
          {144, "&Texture"},
          {146, "&Road"},
          {147, "&Pathing"},
          {148, "&Object"},
          {149, "Zoom In       F2"},
          {150, "Zoom Out      F1"},
          {40097, "Select &Area"},
          {40098, "&Constant Elevation"},
          {40101, "&Smooth"},
          {40102, "&Refresh Screen"},
          {40104, "&Place Path"},
          {40107, "Move &Point"},
          {40109, "&Place Road"},
          {40110, "Move S&lope"},
          {40111, "Move &Point"},
          {40112, "Delete P&oint"},
          {40113, "&Delete Path"},
          {40114, "Delete P&oint"},
          {40115, "&Delete Road"},
          {40116, "&Texture"},
          {40117, "&Load..."},
          {40118, "L&oad from List..."},
          {40123, "&Edit Label"},
          {40124, "&Edit Properties"},
          {40128, "Elevation &Grid"},
          {40154, "&Move"},
          {40155, "Apply &Texture"},
          {40156, "C&hange Bounds"},
          {40165, "Smooth &Road"},
          {40169, "Remo&ve Road Polys"},
          {40170, "Pl&ace Road Polys"},
          {40182, "&3D Terrain Editor"},
          {40184, "Apply Texture to Selected Angles"},
          {40210, "Overlap roads when snapping"}}},
    };
    EXPECT_EQ(run("frame\nquit\n"), 1);
    for (const auto& menu : menus)
    {
        const std::vector<MenuPopup>& popups = ui.chrome().menus.at(menu.menu);
        for (const auto& [command, text] : menu.items)
        {
            SCOPED_TRACE(std::to_string(menu.menu) + " " + text);
            bool found = false;
            for (const MenuPopup& popup : popups)
            {
                for (const MenuItem& item : popup.items)
                {
                    found = found || (item.commandId == command && item.text == text);
                }
            }
            EXPECT_TRUE(found);
        }
    }
}

TEST_F(EditorShellTest, MissingConfigurationEndsTheStartUp)
{
    std::filesystem::remove(folder / "data/vx9.cfg");
    EXPECT_EQ(run("", 1), 0);
    ASSERT_FALSE(ui.messageBoxes().empty());
    EXPECT_EQ(ui.messageBoxes().back().text, "Configuration File is Missing");
    EXPECT_TRUE(ui.titles().empty());
}

TEST_F(EditorShellTest, SavingCompilesTheScriptAndOffersItsLog)
{
    writeRidgeMission("data", "SAMPLE.MRM");
    EXPECT_EQ(run("command 40002\nfile " + folder / "data/ridge.msa" +
                  "\nframe\ncommand 57603\nfile " + folder / "data/saved" +
                  "\nanswer yes\nframe\ncommand 57603\nfile cancel\nframe\nquit\n"),
              1);
    const std::vector<RecordedProcessRun> runs = {
        {{folder / "brannoc", folder / "data/patrol.fsm", folder / "data/saved.IXP"}, true, 0}};
    EXPECT_EQ(platform.processes().runs(), runs);
    EXPECT_EQ(platform.processes().viewedFiles(),
              std::vector<std::string>{folder / "data/patrol.LOG"});
    // The sample terrain's map walls go back into it on the save.
    EXPECT_EQ(ui.messageBoxes(), SAVE_OF_THE_SAMPLE_TERRAIN);
    EXPECT_TRUE(std::filesystem::exists(folder / "data/saved.msa"));
    EXPECT_EQ(folder.read("data/saved.IXP"), std::string(8, '\0'));
    EXPECT_EQ(folder.read("data/saved.MRM").substr(0, 4), "ZONV");
    EXPECT_EQ(gMissionFileName, folder / "data/saved.msa");
}

// A mission outside the start folder finds its terrain and script beside it and saves its
// files there; the working folder stays the start folder.
TEST_F(EditorShellTest, AMissionFromAnotherFolderKeepsItsFilesBesideIt)
{
    writeRidgeMission("elsewhere", "RIDGE.MRM");
    EXPECT_EQ(run("command 40002\nfile " + folder / "elsewhere/ridge.msa" +
                  "\nframe\ncommand 57603\nfile " + folder / "elsewhere/saved" +
                  "\nanswer no\nframe\nquit\n"),
              1);
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(folder / "data"));
    // The sample terrain's map walls show that the terrain was read.
    EXPECT_EQ(ui.messageBoxes(), SAVE_OF_THE_SAMPLE_TERRAIN);
    const std::vector<RecordedProcessRun> runs = {
        {{folder / "brannoc", folder / "elsewhere/patrol.fsm", folder / "elsewhere/saved.IXP"},
         true,
         0}};
    EXPECT_EQ(platform.processes().runs(), runs);
    EXPECT_NE(folder.read("elsewhere/saved.msa").find("File:\tsaved.MRM"), std::string::npos);
    EXPECT_EQ(folder.read("elsewhere/saved.MRM").substr(0, 4), "ZONV");
    EXPECT_TRUE(std::filesystem::exists(folder / "elsewhere/saved.IXP"));
    for (const char* name : {"saved.msa", "saved.MRM", "saved.IXP"})
    {
        EXPECT_FALSE(std::filesystem::exists(folder / ("data/" + std::string(name)))) << name;
    }
}

TEST_F(EditorShellTest, AMissionWithoutScriptRunsNoCompiler)
{
    EXPECT_EQ(run("command 57603\nfile " + folder / "data/plain.msa" +
                  "\nframe\ncommand 40002\nfile " + folder / "data/absent.msa" + "\nframe\nquit\n"),
              1);
    EXPECT_TRUE(platform.processes().runs().empty());
    const std::vector<RecordedMessageBox> boxes = {
        {"Error loading file!", TITLE, MessageButtons::OK, MessageIcon::NONE}};
    EXPECT_EQ(ui.messageBoxes(), boxes);
}

TEST_F(EditorShellTest, ObjectModeShowsOneLoadedObjectAtATime)
{
    folder.write("data/crate.stf", "Crate_Object\n");
    folder.write("data/barrel.stf", "Crate_Object\n");
    EXPECT_EQ(run("key F7\nframe\ncommand 40037\nfile " + folder / "data/crate.stf" +
                      "\nframe\ncommand 40037\nfile " + folder / "data/barrel.stf" +
                      "\nframe\nframe\n",
                  4),
              1);
    // The first frame is the terrain view's: the brush stands on the flat ground at 10.
    const std::vector<std::string> expected = {
        "Elevation - Speed: 0.500000       X: 10.000000  Z: 10.000000, Height = 10.000000",
        "Load Object - ", "Load Object - crate.stf", "Load Object - barrel.stf"};
    std::vector<std::string> shown = ui.statusTexts();
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(ui.titles().back(), TITLE + " - Object Mode");
}

// An object loaded while the terrain is in 3D mode comes with the Select brush, ready to be
// carried onto the ground.
TEST_F(EditorShellTest, AnObjectLoadedIn3DModeChoosesTheSelectBrush)
{
    folder.write("data/crate.stf", "Crate_Object\n");
    EXPECT_EQ(
        run("frame\ncommand 40037\nfile " + folder / "data/crate.stf" + "\nframe\nframe\nquit\n"),
        1);
    const std::vector<std::string> shown = ui.statusTexts();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().rfind("Elevation - ", 0), 0u) << shown.front();
    EXPECT_EQ(shown.back().rfind("Select - ", 0), 0u) << shown.back();
}

TEST_F(EditorShellTest, ATerrainNameTooLongForTheTerrainIsNotSaved)
{
    EXPECT_EQ(
        run("command 57603\nfile " + folder / "data/a_very_long_name.msa" + "\nframe\nquit\n"), 1);
    const std::vector<RecordedMessageBox> boxes = {
        {"There was an error saving this file.  Please check that this file is writable.\n\n"
         "The terrain file's name holds at most 16 characters, so a mission's name can have at "
         "most 12 before its extension; \"a_very_long_name\" has 16.",
         "a_very_long_name.MRM", MessageButtons::OK, MessageIcon::NONE}};
    EXPECT_EQ(ui.messageBoxes(), boxes);
    EXPECT_FALSE(std::filesystem::exists(folder / "data/a_very_long_name.MRM"));
    EXPECT_EQ(gFailedCommands, 1);
}

// An AI mesh that does not load has said why, and counts as a failed command of the run.
TEST_F(EditorShellTest, AnAIMeshThatDoesNotLoadIsAFailedCommand)
{
    EXPECT_EQ(run("command 40203\nfile " + folder / "data/gone.aim" + "\nframe\nquit\n"), 1);
    const std::vector<RecordedMessageBox> boxes = {
        {"Can't find the Linked Mesh " + folder / "data/gone.aim", "", MessageButtons::OK,
         MessageIcon::NONE}};
    EXPECT_EQ(ui.messageBoxes(), boxes);
    EXPECT_EQ(gFailedCommands, 1);
}

TEST_F(EditorShellTest, ASaveThatFailsSaysWhichFileAndWritesNoMore)
{
    // Folders where the link file of one save and the mission file of another would go.
    std::filesystem::create_directory(folder / "data/blocked.IXP");
    std::filesystem::create_directory(folder / "data/taken.msa");
    EXPECT_EQ(run("command 57603\nfile " + folder / "data/blocked.msa" +
                  "\nframe\ncommand 57603\nfile " + folder / "data/taken.msa" + "\nframe\nquit\n"),
              1);
    const std::string writable =
        "There was an error saving this file.  Please check that this file is writable.\n\n";
    const std::vector<RecordedMessageBox> boxes = {
        {writable + "cannot replace \"" + folder / "data/blocked.IXP\": Is a directory",
         "blocked.IXP", MessageButtons::OK, MessageIcon::NONE},
        {writable + "cannot replace \"" + folder / "data/taken.msa\": Is a directory", "taken.msa",
         MessageButtons::OK, MessageIcon::NONE}};
    EXPECT_EQ(ui.messageBoxes(), boxes);
    EXPECT_EQ(gFailedCommands, 2);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "data/blocked.IXP"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "data/taken.msa"));
    // Nothing of either set took its place, and no temporary is left.
    for (const char* name : {"blocked.msa", "blocked.MRM", "taken.MRM", "taken.IXP"})
    {
        EXPECT_FALSE(std::filesystem::exists(folder / ("data/" + std::string(name)))) << name;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder / "data"))
    {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
}

TEST_F(EditorShellTest, ACompilerThatCannotStartIsReported)
{
    platform.processes().setRunsPrograms(true); // there is no brannoc beside this program
    folder.write("data/patrol.fsm", "main { }\n");
    folder.write("data/ridge.msa", "World_Data { } Sky { Sky_Texture: a Horizon_Texture: b "
                                   "Horizon_Height: 1 } Surfaces { } Terrain_File { File: R.MRM } "
                                   "Finite_State_Machine { patrol.SLC }");
    std::filesystem::copy_file(std::string(GS_DATA_DIR) + "/SAMPLE.MRM", folder / "data/R.MRM");
    EXPECT_EQ(run("command 40002\nfile " + folder / "data/ridge.msa" +
                  "\nframe\ncommand 57603\nfile " + folder / "data/saved.msa" + "\nframe\nquit\n"),
              1);
    const std::vector<RecordedMessageBox> boxes = {
        SAVE_OF_THE_SAMPLE_TERRAIN[0],
        {"The script compiler " + folder / "brannoc" + " could not be started, so " +
             folder / "data/patrol.fsm was not compiled.",
         TITLE, MessageButtons::OK, MessageIcon::NONE}};
    EXPECT_EQ(ui.messageBoxes(), boxes);
    EXPECT_TRUE(std::filesystem::exists(folder / "data/saved.msa"));
    EXPECT_EQ(gFailedCommands, 1);
}

// A mission saved into another folder compiles the script it came with, where it lies, and
// offers the log the compiler wrote beside it.
TEST_F(EditorShellTest, SaveAsIntoAnotherFolderCompilesTheScriptWhereItLies)
{
    writeRidgeMission("data", "SAMPLE.MRM");
    std::filesystem::create_directories(folder / "elsewhere");
    EXPECT_EQ(run("command 40002\nfile " + folder / "data/ridge.msa" +
                  "\nframe\ncommand 57603\nfile " + folder / "elsewhere/saved" +
                  "\nanswer yes\nframe\nquit\n"),
              1);
    const std::vector<RecordedProcessRun> runs = {
        {{folder / "brannoc", folder / "data/patrol.fsm", folder / "elsewhere/saved.IXP"},
         true,
         0}};
    EXPECT_EQ(platform.processes().runs(), runs);
    EXPECT_EQ(platform.processes().viewedFiles(),
              std::vector<std::string>{folder / "data/patrol.LOG"});
    EXPECT_EQ(gFailedCommands, 0);
}

// A script that is nowhere, a compiler that reports errors and a viewer that cannot start are
// each reported, and each fails the batch run.
TEST_F(EditorShellTest, CompileFailuresAreReportedLikeAnyOther)
{
    const std::string question = "Do you want to view the LOG file?";
    const std::string mission = "World_Data { } Sky { Sky_Texture: a Horizon_Texture: b "
                                "Horizon_Height: 1 } Surfaces { } Terrain_File { File: "
                                "SAMPLE.MRM } Finite_State_Machine { patrol.SLC }";
    folder.write("data/ridge.msa", mission);
    std::filesystem::copy_file(std::string(GS_DATA_DIR) + "/SAMPLE.MRM",
                               folder / "data/SAMPLE.MRM");
    EXPECT_EQ(run("command 40002\nfile " + folder / "data/ridge.msa" +
                  "\nframe\ncommand 57603\nfile " + folder / "data/saved.msa" + "\nframe\nquit\n"),
              1);
    EXPECT_EQ(ui.messageBoxes().back().text, "The script patrol.FSM is not beside the mission in " +
                                                 folder / "data/" + ", so it was not compiled.");
    EXPECT_TRUE(platform.processes().runs().empty());
    EXPECT_EQ(gFailedCommands, 1);

    // A compiler that ends with errors: its exit status and its log are named in the question.
    ui.clearMessageBoxes();
    folder.write("data/patrol.fsm", "main { }\n");
    folder.write("brannoc", "#!/bin/sh\nexit 1\n");
    std::filesystem::permissions(folder / "brannoc", std::filesystem::perms::owner_all);
    platform.processes().setRunsPrograms(true);
    platform.processes().setViewerStarts(false);
    EXPECT_EQ(run("command 40002\nfile " + folder / "data/ridge.msa" +
                  "\nframe\ncommand 57603\nfile " + folder / "data/saved.msa" +
                  "\nanswer yes\nframe\nquit\n"),
              1);
    ASSERT_GE(ui.messageBoxes().size(), 2u);
    const RecordedMessageBox& asked = ui.messageBoxes()[ui.messageBoxes().size() - 2];
    EXPECT_EQ(asked.text, "The script compiler did not compile " + folder / "data/patrol.fsm" +
                              " (exit status 1); its log is " + folder / "data/patrol.LOG" +
                              ".\n\n" + question);
    EXPECT_EQ(asked.caption, "Question");
    EXPECT_EQ(ui.messageBoxes().back().text, "No viewer could be started to show " +
                                                 folder / "data/patrol.LOG" +
                                                 " (\"xdg-open\" opens it where it is installed).");
    EXPECT_EQ(gFailedCommands, 2);
}

// A terrain that cannot be written keeps the mission's other files as they were: the set is
// written whole before any of it takes its place.
TEST_F(EditorShellTest, ATerrainThatCannotBeWrittenKeepsTheWholeOldSet)
{
    folder.write("data/set.IXP", "old link");
    folder.write("data/set.msa", "old mission");
    std::filesystem::create_directory(folder / "data/set.MRM");
    EXPECT_EQ(run("command 57603\nfile " + folder / "data/set.msa" + "\nframe\nquit\n"), 1);
    ASSERT_FALSE(ui.messageBoxes().empty());
    EXPECT_EQ(ui.messageBoxes().back().text,
              "There was an error saving this file.  Please check that this file is writable."
              "\n\ncannot replace \"" +
                  folder / "data/set.MRM\": Is a directory");
    EXPECT_EQ(ui.messageBoxes().back().caption, "set.MRM");
    EXPECT_EQ(folder.read("data/set.IXP"), "old link");
    EXPECT_EQ(folder.read("data/set.msa"), "old mission");
    for (const auto& entry : std::filesystem::directory_iterator(folder / "data"))
    {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
}

TEST(ObjectBuilders, EveryBuilderOfTheEngineIsRegistered)
{
    // Static builders nothing names would be dropped by the linker without the whole engine.
    for (const char* tag :
         {"Aspen_Tree_Object", "CTF_Base_Object", "CTF_Flag_Object", "Gate_Object",
          "Hot_Potato_Object", "Land_Mine_Object", "Pine_Tree_Object", "Regen_Object",
          "Structure_Object", "Switch_Object", "Traffic_Light", "Tree_Object"})
    {
        EXPECT_NE(CObjectBuilder::find(tag), nullptr) << tag;
    }
}

TEST_F(EditorShellTest, TheSampleMissionSavesAsItWasRead)
{
    std::filesystem::copy(GS_DATA_DIR, folder / "data",
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(run("command 40002\nfile " + folder / "data/sample.msa" + "\nframe\ncommand 57603\n" +
                  "file " + folder / "data/resaved.msa" + "\nanswer no\nframe\nquit\n"),
              1);
    std::string expected = folder.read("data/sample.msa");
    expected.replace(expected.find("File:\tsample.MRM"), 16, "File:\tresaved.MRM");
    EXPECT_EQ(folder.read("data/resaved.msa"), expected);
    EXPECT_EQ(folder.read("data/resaved.IXP"), folder.read("data/sample.IXP"));
}

namespace
{

// A mission text that reads whole, naming the terrain file T.MRM.
const std::string MISSION_NAMING_T =
    "World_Data { } Sky { Sky_Texture: a Horizon_Texture: b "
    "Horizon_Height: 1 } Surfaces { } Terrain_File { File: T.MRM }";

std::string sampleTerrain()
{
    std::ifstream in(std::string(GS_DATA_DIR) + "/SAMPLE.MRM", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// A mission whose terrain file does not load is not loaded, and the save under its name that
// follows asks before it writes the editor's own mission over the files that did not read; a run
// without anyone to answer keeps them.
TEST_F(EditorShellTest, AMissionWhoseTerrainDoesNotLoadIsNeitherLoadedNorSavedOver)
{
    const std::string terrain = sampleTerrain();
    const struct
    {
        const char* name;
        std::string bytes; // the terrain file's, none for a folder or no file
        bool folder;
    } cases[] = {
        {"half of the sample", terrain.substr(0, terrain.size() / 2), false},
        {"zeros", std::string(terrain.size(), '\0'), false},
        {"a mission text", MISSION_NAMING_T, false},
        {"a folder", "", true},
        {"no file", "", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ui.clearMessageBoxes();
        std::filesystem::remove_all(folder / "data/T.MRM");
        folder.write("data/T.msa", MISSION_NAMING_T);
        if (c.folder)
        {
            std::filesystem::create_directory(folder / "data/T.MRM");
        }
        else if (!c.bytes.empty())
        {
            folder.write("data/T.MRM", c.bytes);
        }
        const bool terrainThere = c.folder || !c.bytes.empty();
        EXPECT_EQ(run("command 40002\nfile " + folder / "data/T.msa" +
                      "\nframe\ncommand 57603\nfile " + folder / "data/T.msa" + "\nframe\nquit\n"),
                  1);
        EXPECT_EQ(gFailedCommands, 1);
        const std::vector<RecordedMessageBox>& boxes = ui.messageBoxes();
        ASSERT_GE(boxes.size(), 3u);
        EXPECT_EQ(boxes[boxes.size() - 2].text, "Error loading file!\n\n" + folder / "data/T.msa" +
                                                    ": its terrain file T.MRM did not load");
        const std::string unread =
            folder / "data/T.msa" +
            (c.folder || !c.bytes.empty() ? ", " + folder / "data/T.MRM" : std::string());
        EXPECT_EQ(
            boxes.back(),
            (RecordedMessageBox{"Loading " + unread +
                                    " failed, so the editor does not hold what is there: this "
                                    "save writes the mission shown now over it.\n\nSave anyway?",
                                TITLE, MessageButtons::YES_NO, MessageIcon::QUESTION}));
        EXPECT_EQ(folder.read("data/T.msa"), MISSION_NAMING_T);
        EXPECT_EQ(std::filesystem::is_directory(folder / "data/T.MRM"), c.folder);
        EXPECT_EQ(std::filesystem::exists(folder / "data/T.MRM"), terrainThere);
        if (!c.folder)
        {
            EXPECT_EQ(folder.read("data/T.MRM"), c.bytes);
        }
        EXPECT_FALSE(std::filesystem::exists(folder / "data/T.IXP"));
    }
}

// A mission that does not read is not saved over unasked: only a save under its name (or its
// terrain's) asks, a yes saves, and a mission that loads since asks no more.
TEST_F(EditorShellTest, ASaveOverAMissionWhoseLoadFailedAsksFirst)
{
    std::ifstream in(std::string(GS_DATA_DIR) + "/sample.msa", std::ios::binary);
    std::string damaged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    damaged.replace(damaged.find("Fog_Min:\t10.00"), 14, "Fog_Min:\tnan");
    const std::string question = "Loading " + folder / "data/X.msa" +
                                 " failed, so the editor does not hold what is there: this save "
                                 "writes the mission shown now over it.\n\nSave anyway?";
    const auto load = [&](const std::string& name)
    { return "command 40002\nfile " + folder / ("data/" + name) + "\nframe\n"; };
    const auto save = [&](const std::string& name, const std::string& answer = "")
    { return "command 57603\nfile " + folder / ("data/" + name) + "\n" + answer + "frame\n"; };
    const auto asked = [&]
    {
        const std::vector<RecordedMessageBox>& boxes = ui.messageBoxes();
        return std::count_if(boxes.begin(), boxes.end(),
                             [&](const RecordedMessageBox& box) { return box.text == question; });
    };

    // Unanswered: not saved; answered yes: saved.
    folder.write("data/X.msa", damaged);
    EXPECT_EQ(run(load("X.msa") + save("x.MSA") + "quit\n"), 1);
    EXPECT_EQ(ui.messageBoxes().front().text,
              "Error loading file!\n\n" +
                  folder / "data/X.msa:5: Fog_Min: nan is out of range: the field holds "
                           "numbers from 0 to 1000000");
    EXPECT_EQ(asked(), 1);
    EXPECT_EQ(folder.read("data/X.msa"), damaged);
    EXPECT_FALSE(std::filesystem::exists(folder / "data/x.MRM"));
    ui.clearMessageBoxes();
    EXPECT_EQ(run(load("X.msa") + save("Y.msa") + save("X.msa", "answer yes\n") + "quit\n"), 1);
    EXPECT_EQ(asked(), 1);
    EXPECT_NE(folder.read("data/X.msa"), damaged);
    EXPECT_TRUE(std::filesystem::exists(folder / "data/X.MRM"));

    // A mission loaded since is what the editor holds.
    ui.clearMessageBoxes();
    folder.write("data/X.msa", damaged);
    folder.write("data/T.msa", MISSION_NAMING_T);
    folder.write("data/T.MRM", sampleTerrain());
    EXPECT_EQ(run(load("X.msa") + load("T.msa") + save("X.msa") + "quit\n"), 1);
    EXPECT_EQ(asked(), 0);
    EXPECT_NE(folder.read("data/X.msa"), damaged);
}

// A save holds the lock on the mission's name while it writes and renames: a save of the same
// mission while another program holds it waits, then says so and writes nothing.
TEST_F(EditorShellTest, ASaveWhileAnotherProgramSavesTheMissionSaysSo)
{
    folder.write("data/M.msa", "old mission");
    CFileLock other;
    std::string error;
    ASSERT_EQ(other.lock(folder / "data/M.msa", 0, error), CFileLock::Result::HELD) << error;
    EXPECT_EQ(run("command 57603\nfile " + folder / "data/m.msa" + "\nframe\nquit\n"), 1);
    ASSERT_FALSE(ui.messageBoxes().empty());
    EXPECT_EQ(ui.messageBoxes().back().text,
              "There was an error saving this file.  Please check that this file is writable.\n\n" +
                  folder / "data/m.msa" +
                  " is being saved by another program; try again once that save is done "
                  "(another program holds the lock \"" +
                  folder / "data/M.msa.lock\")");
    EXPECT_EQ(gFailedCommands, 1);
    EXPECT_EQ(folder.read("data/M.msa"), "old mission");
    EXPECT_FALSE(std::filesystem::exists(folder / "data/m.MRM"));
    other.release();
    EXPECT_EQ(run("command 57603\nfile " + folder / "data/m.msa" + "\nframe\nquit\n"), 1);
    EXPECT_NE(folder.read("data/M.msa"), "old mission");
    EXPECT_FALSE(std::filesystem::exists(folder / "data/M.msa.lock"));
}

// A save killed between its renames left the new link file in place and the terrain and the
// mission text under their temporaries, named by the set's marker: the next load finishes the
// set and reads the new mission.
TEST_F(EditorShellTest, ALoadFinishesASetASaveLeftHalfRenamed)
{
    const pid_t ended = fork();
    if (ended == 0)
    {
        _exit(0);
    }
    waitpid(ended, nullptr, 0);
    const std::string tag = "." + std::to_string(ended) + ".tmp";
    folder.write("data/H.IXP", "new link");
    folder.write("data/H.MRM", "old terrain");
    folder.write("data/H.msa", "old mission");
    folder.write("data/H.MRM" + tag, sampleTerrain());
    const std::string mission = "World_Data { } Sky { Sky_Texture: a Horizon_Texture: b "
                                "Horizon_Height: 1 } Surfaces { } Terrain_File { File: H.MRM }";
    folder.write("data/H.msa" + tag, mission);
    folder.write("data/H.msa.set", "H.IXP" + tag + std::string(1, '\0') + "H.IXP" +
                                       std::string(1, '\0') + "H.MRM" + tag + std::string(1, '\0') +
                                       "H.MRM" + std::string(1, '\0') + "H.msa" + tag +
                                       std::string(1, '\0') + "H.msa" + std::string(1, '\0'));
    EXPECT_EQ(run("command 40002\nfile " + folder / "data/H.msa" + "\nframe\nquit\n"), 1);
    EXPECT_EQ(gFailedCommands, 0);
    EXPECT_EQ(folder.read("data/H.msa"), mission);
    EXPECT_EQ(folder.read("data/H.MRM"), sampleTerrain());
    EXPECT_EQ(folder.read("data/H.IXP"), "new link");
    for (const char* left : {"H.msa.set", "H.msa.lock"})
    {
        EXPECT_FALSE(std::filesystem::exists(folder / ("data/" + std::string(left)))) << left;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder / "data"))
    {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
}

// An open menu holds the frames: the brush, gliding toward the pointer resting at the window's
// corner, stands still until the menu closes and then goes on from where it stood.
TEST_F(EditorShellTest, AnOpenMenuHoldsTheFrames)
{
    std::string script = "move 639 0\n";
    for (int i = 0; i < 7; ++i)
    {
        script += "frame\n";
    }
    const auto statusLines = [&](const std::set<int>& menuPasses)
    {
        CMenuPlatform menuPlatform;
        const CPlatformScope menuScope(menuPlatform);
        CMenuUserInterface& menuInterface = menuPlatform.userInterface();
        menuInterface.menuPasses = menuPasses;
        std::string error;
        EXPECT_TRUE(loadHeadlessScript(script, menuInterface, error)) << error;
        gGameClock.fixedStep = HEADLESS_FRAME_SECONDS; // the camera's ramps alike in both runs
        EXPECT_EQ(runEditor({folder / "groundsmith", 8}), 1);
        gGameClock.fixedStep = 0.0;
        std::filesystem::current_path(startDirectory);
        return menuInterface.statusTexts();
    };
    const std::vector<std::string> free = statusLines({});
    ASSERT_EQ(free.size(), 8u);
    EXPECT_NE(free[1], free[2]); // the brush glides
    const std::vector<std::string> held = statusLines({3, 4, 5});
    EXPECT_EQ(held, std::vector<std::string>(free.begin(), free.begin() + 5));
}
