/*
 * Checks the rules for text typed into a mission at two levels. A table of texts first goes
 * straight through missionTextProblem, where an empty answer means the text is taken and anything
 * else is the reason for refusal. The validator that missionTextValidator makes for a dialog field
 * is then run on a refused and an accepted text, with the headless platform recording the message
 * box it shows.
 */
#include "editor/MissionText.h"

#include "platform/headless/CHeadlessPlatform.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

// Each text a user types into a mission, with quotes, spaces, the longest text it keeps and one
// character more: what the mission file cannot read back as typed is refused, with why.
TEST(MissionText, RefusesWhatTheMissionCannotReadBack)
{
    // Length limits are pinned from both sides where the kind refuses long text: a LABEL of 39
    // characters passes and one of 40 fails, a DRIVER_LABEL passes at 31 and fails at 32. An empty
    // text is fine for a description, label or script path, but not for a FILE_NAME.
    const struct
    {
        MissionText kind;
        std::string text;
        const char* problem; // the start of it; empty: taken
    } cases[] = {
        {MissionText::DESCRIPTION, "", ""},
        {MissionText::DESCRIPTION, "Ridge patrol: 'hold' {the} pass; go", ""},
        {MissionText::DESCRIPTION, std::string(255, 'd'), ""},
        {MissionText::DESCRIPTION, std::string(256, 'd'), ""}, // its dialog keeps 255 of them
        {MissionText::DESCRIPTION, "Say \"hi\"", "It cannot hold a double quote"},
        {MissionText::DESCRIPTION, "two\nlines", "It cannot hold a line break"},
        {MissionText::DESCRIPTION, "tab\there", "It cannot hold a line break"},
        {MissionText::LABEL, "", ""},
        {MissionText::LABEL, "\"Tower\"{1};", ""},
        {MissionText::LABEL, std::string(39, 'L'), ""},
        {MissionText::LABEL, std::string(40, 'L'),
         "It holds 40 characters; the mission keeps at most 39 (the script link file's label "
         "field)."},
        {MissionText::LABEL, "North Tower",
         "It cannot hold spaces, tabs or line breaks: the mission file keeps it as one word."},
        {MissionText::LABEL, "North\tTower", "It cannot hold spaces"},
        {MissionText::DRIVER_LABEL, std::string(31, 'D'), ""},
        {MissionText::DRIVER_LABEL, std::string(32, 'D'), "It holds 32 characters"},
        {MissionText::DRIVER_LABEL, "Jo Driver", "It cannot hold spaces"},
        {MissionText::DRIVER_FILE, "driver\"1\".dat", ""},
        {MissionText::DRIVER_FILE, "my driver", "It cannot hold spaces"},
        {MissionText::FILE_NAME, std::string(31, 't'), ""},
        {MissionText::FILE_NAME, "", "It cannot be empty"},
        {MissionText::FILE_NAME, "sky one.bmp", "It cannot hold spaces"},
        {MissionText::SCRIPT_PATH, "", ""},
        {MissionText::SCRIPT_PATH, "my scripts/patrol.fsm", ""},
        {MissionText::SCRIPT_PATH, "scripts/ridge patrol.fsm", "Its file name cannot hold spaces"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::string problem = missionTextProblem(c.kind, c.text);
        // Only the start is compared, so a row may give just the opening words of a long reason.
        EXPECT_EQ(problem.substr(0, std::strlen(c.problem)), c.problem);
        // An empty expected start matches every answer in the comparison above, so this check is
        // what catches a valid text being refused.
        EXPECT_EQ(problem.empty(), c.problem[0] == '\0');
    }
}

TEST(MissionText, TheValidatorSaysWhyAndKeepsTheDialogOpen)
{
    CHeadlessPlatform platform;
    // The scope is declared after the platform, so it ends first and never outlives what it refers
    // to.
    CPlatformScope scope{platform};
    DialogField field;
    field.text = "North Tower";
    const auto validate = missionTextValidator(MissionText::LABEL, "Label");
    EXPECT_FALSE(validate(field));
    // Stops the test here if no box was recorded, since the next check indexes the first one.
    ASSERT_EQ(platform.userInterface().messageBoxes().size(), 1u);
    EXPECT_EQ(platform.userInterface().messageBoxes()[0].text,
              "Please enter another Label. It cannot hold spaces, tabs or line breaks: the mission "
              "file keeps it as one word.");
    field.text = "NorthTower";
    EXPECT_TRUE(validate(field));
    EXPECT_EQ(field.text, "NorthTower");
    // The count is still the one from the refusal: an accepted text shows no box.
    EXPECT_EQ(platform.userInterface().messageBoxes().size(), 1u);
}
