// Exit, the window's close box and loading another mission ask first when the mission changed
// since it was loaded or saved, whichever way it was edited; brush changes and the like are none.
#include "editor/MissionChanges.h"

#include "tests/editor/ScriptedEditorRun.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>

namespace
{

// questions() compares whole texts, so this must match the message box character for character.
constexpr const char* QUESTION =
    "The mission has changed since it was loaded or saved.\n\nSave it first?";
// The "file" line answers the file dialog that command 40002 opens; the "frame" line lets the
// editor run on before the next step.
constexpr const char* LOAD_SAMPLE = "command 40002\nfile sample.msa\nframe\n";

struct MissionChangesTest : ScriptedEditorRun
{
    void SetUp() override
    {
        ScriptedEditorRun::SetUp();
        platform.processes().setRunsPrograms(false);
    }

    // Counts over the whole run, so a script that asks several times is checked by its total.
    size_t questions()
    {
        const auto& boxes = platform.userInterface().messageBoxes();
        return size_t(std::count_if(boxes.begin(), boxes.end(),
                                    [](const RecordedMessageBox& box)
                                    { return box.text == QUESTION; }));
    }

    bool opened(int templateId)
    {
        const auto& dialogs = platform.userInterface().dialogs();
        return std::any_of(dialogs.begin(), dialogs.end(),
                           [&](const RecordedDialog& dialog)
                           { return dialog.templateId == templateId; });
    }
};

} // namespace

struct Edit
{
    const char* what;
    const char* script;
    // How many times the question must appear when the script is followed by Exit.
    size_t asked;
};

// One editor run a case: a script's line numbers belong to the run that reads it.
struct EveryEdit : MissionChangesTest, testing::WithParamInterface<Edit>
{
};

TEST_P(EveryEdit, AsksBeforeExitWhenItChangedTheMission)
{
    // Unanswered, the question discards, as a run without a user always did: Exit quits.
    runScript(std::string(LOAD_SAMPLE) + GetParam().script + "command 40064\nframe\n", 400);
    EXPECT_EQ(questions(), GetParam().asked);
}

INSTANTIATE_TEST_SUITE_P(
    MissionChangesTest,
    EveryEdit,
    testing::Values(Edit{"nothing", "", 0},
                    Edit{"a terrain stroke", "ldown 320 240\nframe\nlup 320 240\nframe\n", 1},
                    Edit{"Mission > Underground", "command 40207\nframe\n", 1},
                    Edit{"the mission's name", "command 40206\ndialog ok 1007=Renamed\nframe\n", 1},
                    Edit{"a fog arrow",
                         "command 40051\nframe\narrow 119 1006 down\ndone 119\nframe\n", 1},
                    Edit{"a brush chosen", "key F4\nframe\ncommand 40073\nframe\n", 0}),
    [](const testing::TestParamInfo<Edit>& edit)
    {
        // A test name may hold only letters, digits and underscores, so every other character
        // becomes an underscore: "Mission > Underground" gives "Mission___Underground". Two cases
        // must not become the same name.
        std::string name;
        for (const char c : std::string(edit.param.what))
        {
            name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
        }
        return name;
    });

TEST_F(MissionChangesTest, CancelKeepsTheEditorAndYesSavesFirst)
{
    // After the one edit, Exit, the close box and another load are each cancelled. The editor must
    // still accept a new mission name, and the last close saves under a name of its own.
    runScript(std::string(LOAD_SAMPLE) + "command 40207\nframe\n"
                                         "command 40064\nanswer cancel\nframe\n"
                                         "close\nanswer cancel\nframe\n"
                                         "command 40002\nanswer cancel\nframe\n"
                                         "command 40206\ndialog ok 1007=Still_here\nframe\n"
                                         "close\nanswer yes\nfile saved.msa\nframe\n",
              400);
    // Three questions were cancelled and one was answered with yes.
    EXPECT_EQ(questions(), 3u + 1u);
    EXPECT_TRUE(opened(210)); // the editor went on after each Cancel
    // The cancelled load never reaches its file dialog; otherwise there would be three.
    EXPECT_EQ(platform.userInterface().fileDialogs().size(), 2u); // the load and the save
    ASSERT_TRUE(std::filesystem::exists(folder / "data/saved.msa"));
    // The name was typed after the last Cancel, so finding it proves that the save holds the edits
    // made up to the close.
    EXPECT_NE(folder.read("data/saved.msa").find("Still_here"), std::string::npos);
}

TEST_F(MissionChangesTest, ASavedMissionIsUnchanged)
{
    runScript(std::string(LOAD_SAMPLE) + "command 40207\nframe\n"
                                         "command 57603\nfile again.msa\nframe\n"
                                         "command 40064\nframe\n",
              400);
    // The save between the edit and Exit takes the change back, so Exit has nothing to ask.
    EXPECT_EQ(questions(), 0u);
}

TEST_F(MissionChangesTest, ASaveCancelledKeepsTheEditor)
{
    // Yes followed by a cancelled file dialog must count as a cancelled exit, or the unsaved
    // mission would be lost. The rename shows that the editor went on, and the second Exit is
    // answered with no to end the run.
    runScript(std::string(LOAD_SAMPLE) + "command 40207\nframe\n"
                                         "command 40064\nanswer yes\nfile cancel\nframe\n"
                                         "command 40206\ndialog ok 1007=Not_saved\nframe\n"
                                         "command 40064\nanswer no\nframe\n",
              400);
    // The cancelled save leaves the mission changed, so the second Exit asks again.
    EXPECT_EQ(questions(), 2u);
    EXPECT_TRUE(opened(210));
}
