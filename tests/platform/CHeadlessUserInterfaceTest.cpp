/*
 * Runs the headless user interface from scripts and checks what a program would see: window
 * events, answers to message boxes and dialogs, and the record kept of them. loadHeadlessScript
 * checks the form of the lines and queues them; peekEvent then walks through them up to the next
 * "frame" line, and the answers after an event serve the dialogs opened while handling it. Other
 * tests cover menu texts, typed file names, remembered folders and a replaceable clock.
 */
#include "platform/headless/CHeadlessPlatform.h"
#include "tests/support/CTempFolder.h"

#include <gtest/gtest.h>

TEST(CHeadlessUserInterface, RecordsPrintsAndAnswersMessageBoxes)
{
    CHeadlessPlatform platform;
    // The scope makes this platform the current one, which the free function showMessageBox goes
    // through.
    CPlatformScope scope(platform);
    platform.userInterface().queueAnswer(MessageAnswer::CANCEL);

    testing::internal::CaptureStderr();
    // The one queued answer goes to the first box. Later boxes find the queue empty and get the
    // affirmative answer of their button set, YES or OK.
    EXPECT_EQ(showMessageBox("first", "Loader problem", MessageButtons::OK_CANCEL),
              MessageAnswer::CANCEL);
    EXPECT_EQ(showMessageBox("second", "", MessageButtons::YES_NO, MessageIcon::EXCLAMATION),
              MessageAnswer::YES);
    EXPECT_EQ(showMessageBox("third", "Ask"), MessageAnswer::OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Loader problem: first\nsecond\nAsk: third\n");

    const std::vector<RecordedMessageBox> expected = {
        {"first", "Loader problem", MessageButtons::OK_CANCEL, MessageIcon::NONE},
        {"second", "", MessageButtons::YES_NO, MessageIcon::EXCLAMATION},
        {"third", "Ask", MessageButtons::OK, MessageIcon::NONE},
    };
    EXPECT_EQ(platform.userInterface().messageBoxes(), expected);
}

TEST(CHeadlessPlatform, TakesTheClockATestInjects)
{
    CHeadlessPlatform platform;
    CPlatformScope scope(platform);
    CManualClock clock(4294967290u);
    platform.useClock(clock);
    EXPECT_EQ(currentMilliseconds(), 4294967290u);
    // The 32-bit count wraps: 4294967290 + 16 is 4294967306, and taking off 4294967296 leaves 10.
    clock.advance(16);
    EXPECT_EQ(currentMilliseconds(), 10u);
}

TEST(CHeadlessUserInterface, ScriptsEventsAndAnswers)
{
    CHeadlessUserInterface ui;
    std::string error;
    // Carriage returns and comment lines are accepted. A key line makes two events, down and up,
    // while the file, answer and dialog lines make none and wait as answers to the event before
    // them.
    ASSERT_TRUE(loadHeadlessScript("# comment\r\nkey Esc\ncommand 40002\nframe\nmove 10 20\n"
                                   "button 142 1019\n"
                                   "activate 0\nfile /a/b.msa\nfile cancel\nanswer no\n"
                                   "dialog ok 1001=42 1002=x\nquit\n",
                                   ui, error))
        << error;
    std::vector<WindowEventKind> kinds;
    std::vector<int> codes;
    WindowEvent event;
    // The answers after "activate 0" are for what handling that event opens.
    auto answerTheActivation = [&]
    {
        FileDialogRequest request;
        request.defaultExtension = "msa";
        EXPECT_EQ(ui.runFileDialog(request), std::optional<std::string>("/a/b.msa"));
        EXPECT_EQ(ui.runFileDialog(request), std::nullopt);
        // The script has two file answers, a path and a cancel; a third request finds none left
        // and counts as cancelled.
        EXPECT_EQ(ui.runFileDialog(request), std::nullopt);
        EXPECT_EQ(ui.messageBox("?", "Q", MessageButtons::YES_NO, MessageIcon::NONE),
                  MessageAnswer::NO);
        DialogDescription dialog;
        dialog.fields.resize(2);
        dialog.fields[0].controlId = 1001;
        dialog.fields[1].controlId = 1002;
        EXPECT_TRUE(ui.runDialog(dialog));
        EXPECT_EQ(dialog.fields[0].text, "42");
        EXPECT_EQ(dialog.fields[1].text, "x");
    };
    // peekEvent gives false at the "frame" line, so a second pass is needed to reach the events
    // after it.
    for (int pass = 0; pass < 2; ++pass)
    {
        while (ui.peekEvent(event))
        {
            kinds.push_back(event.kind);
            // For a move both coordinates are packed into one number to compare: 10 and 20 become
            // 1020.
            codes.push_back(event.kind == WindowEventKind::MOUSE_MOVE ? event.x * 100 + event.y
                                                                      : event.code);
            if (event.kind == WindowEventKind::ACTIVATE_APP)
            {
                // The answers have to be taken here, before the next peekEvent, which drops the
                // ones nobody used.
                answerTheActivation();
            }
        }
    }
    EXPECT_EQ(kinds,
              (std::vector<WindowEventKind>{WindowEventKind::KEY_DOWN, WindowEventKind::KEY_UP,
                                            WindowEventKind::COMMAND, WindowEventKind::MOUSE_MOVE,
                                            WindowEventKind::DIALOG_BUTTON,
                                            WindowEventKind::ACTIVATE_APP, WindowEventKind::QUIT}));
    EXPECT_EQ(codes, (std::vector<int>{VK_ESCAPE, VK_ESCAPE, 40002, 1020, 1019, 0, 0}));
    EXPECT_TRUE(ui.scriptProblems().empty());
}

// A command that opens nothing leaves its answers unused: they are reported at their lines and
// never reach the dialog of the next command.
TEST(CHeadlessUserInterface, AnAnswerNoDialogTookIsReportedNotPassedOn)
{
    CHeadlessUserInterface ui;
    std::string error;
    ASSERT_TRUE(loadHeadlessScript("command 1\nfile height0.bmp\nanswer yes\ncommand 2\n"
                                   "file mission.msa\nframe\ncommand 3\ndialog ok\n",
                                   ui, error));
    WindowEvent event;
    FileDialogRequest request;
    std::vector<std::optional<std::string>> chosen;
    while (ui.peekEvent(event))
    {
        if (event.code == 2) // only the second command opens a file dialog
        {
            chosen.push_back(ui.runFileDialog(request));
        }
    }
    EXPECT_EQ(chosen, (std::vector<std::optional<std::string>>{"mission.msa"}));
    while (ui.peekEvent(event)) // command 3 opens nothing either; the script then ends
    {
    }
    EXPECT_EQ(
        ui.scriptProblems(),
        (std::vector<std::string>{"line 3: no message box opened for this answer; it is dropped",
                                  "line 2: no file dialog opened for this answer; it is dropped",
                                  "line 8: no dialog opened for this answer; it is dropped"}));
    EXPECT_EQ(ui.runFileDialog(request), std::nullopt);
}

// The script types into a modeless dialog's fields and checks its boxes where it reaches them,
// between the events around them; the program reads what the user left there.
TEST(CHeadlessUserInterface, TypesIntoAnOpenModelessDialogsFields)
{
    CHeadlessUserInterface ui;
    ModelessDialog dialog;
    dialog.templateId = 131;
    dialog.fields.resize(2);
    dialog.fields[0].controlId = 1259;
    dialog.fields[0].text = "old";
    dialog.fields[1].controlId = 1261;
    dialog.fields[1].isCheckBox = true;
    ui.openModelessDialog(dialog);
    ModelessDialog height; // a window of plain edits, kept among its texts
    height.templateId = 150;
    height.edits = {1007};
    ui.openModelessDialog(height);
    std::string error;
    // Loading checks just the form of a line. Whether the dialog and control exist is found out
    // when the line is reached, so the last three lines load and are reported later as problems.
    ASSERT_TRUE(loadHeadlessScript(
        "type 150 1007 12.5\ntype 131 1259 Hut  one\ncheck 131 1261 on\nbutton 131 1295\n"
        "type 131 1259\nbutton 131 1295\ntype 131 1261 x\n"
        "check 140 1261 off\ntype 131 9999 x\n",
        ui, error))
        << error;
    std::vector<std::pair<std::string, bool>> seen;
    WindowEvent event;
    while (ui.peekEvent(event))
    {
        // Typing and checking make no event of their own, so the loop runs once for each button
        // line. The first sees both spaces of "Hut  one" kept, the second an emptied field, as a
        // type line without text clears it.
        seen.push_back({ui.dialogField(131, 1259)->text, ui.dialogField(131, 1261)->checked});
    }
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{"Hut  one", true}, {"", true}}));
    // Field 1261 exists but is a check box, so it cannot be typed into.
    EXPECT_EQ(ui.scriptProblems(),
              (std::vector<std::string>{"line 7: no open dialog 131 has the edit field 1261",
                                        "line 8: no open dialog 140 has the check box 1261",
                                        "line 9: no open dialog 131 has the edit field 9999"}));
    EXPECT_EQ(ui.chrome().dialogs.at(150).texts.at(1007), "12.5");
    ui.setDialogText(131, 1259, "set");
    EXPECT_EQ(ui.dialogField(131, 1259)->text, "set");
    ui.closeModelessDialog(131);
    EXPECT_EQ(ui.dialogField(131, 1259), nullptr);
}

TEST(CHeadlessUserInterface, RefusesScriptLinesItCannotRead)
{
    const struct
    {
        const char* line;
        const char* error;
    } cases[] = {
        {"key F13", "line 2: cannot read \"key F13\""},
        {"command", "line 2: cannot read \"command\""},
        {"command 40002 extra", "line 2: cannot read \"command 40002 extra\""},
        {"answer maybe", "line 2: cannot read \"answer maybe\""},
        {"dialog ok 1001", "line 2: cannot read \"dialog ok 1001\""},
        {"move 1", "line 2: cannot read \"move 1\""},
        {"button 142", "line 2: cannot read \"button 142\""},
        {"type 131", "line 2: cannot read \"type 131\""},
        {"check 131 1261 yes", "line 2: cannot read \"check 131 1261 yes\""},
        {"jump 3", "line 2: cannot read \"jump 3\""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        CHeadlessUserInterface ui;
        std::string error;
        // The leading "frame" line puts each bad line second, which shows that lines are counted
        // from 1 across the whole script.
        EXPECT_FALSE(loadHeadlessScript(std::string("frame\n") + c.line, ui, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(DialogDescription, MenuTextsLoseTheirAcceleratorMarks)
{
    // A single & goes and the letter after it stays; a doubled one stands for one literal &. At
    // the end of the text there is no letter to mark, so the & stays.
    const struct
    {
        const char* text;
        const char* shown;
    } cases[] = {{"&Load", "Load"},
                 {"E&xit", "Exit"},
                 {"Fog && Light", "Fog & Light"},
                 {"&3D Terrain Editor", "3D Terrain Editor"},
                 {"Trailing &", "Trailing &"},
                 {"", ""}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(withoutAcceleratorMarks(c.text), c.shown) << c.text;
    }
}

// A name typed with Caps Lock on, or in any other case, chooses the file as it is on disk.
TEST(DialogDescription, ATypedNameChoosesItsFileWhateverItsCase)
{
    CTempFolder folder;
    folder.write("textures/hg44sa1.bmp", "BM");
    const std::string listed = folder / "textures";
    // The extension is added just where the typed name has none: HG44SA1 with bmp finds
    // hg44sa1.bmp, while HG44SA1.BMP is not given MSN. Folder names are matched too, so
    // ../TEXTURES leads back to textures. In a folder that does not exist nothing can match, and
    // the typed spelling stands.
    const struct
    {
        const char* typed;
        const char* extension;
        std::string chosen;
    } cases[] = {
        {"HG44SA1.BMP", "MSN", folder / "textures/hg44sa1.bmp"},
        {"hg44sa1.bmp", "MSN", folder / "textures/hg44sa1.bmp"},
        {"HG44SA1", "bmp", folder / "textures/hg44sa1.bmp"},
        {"../TEXTURES/Hg44Sa1.Bmp", "MSN", folder / "textures/hg44sa1.bmp"},
        {"NEW.MSA", "msa", folder / "textures/NEW.MSA"}, // a new file keeps what was typed
        {"NEW", "msa", folder / "textures/NEW.msa"},
        {"missing/HG44SA1.BMP", "MSN", folder / "textures/missing/HG44SA1.BMP"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(chosenFilePath(listed, c.typed, c.extension), c.chosen) << c.typed;
    }
}

// A question nobody is there to answer gives its unattended answer; a scripted one wins.
TEST(CHeadlessUserInterface, AnUnansweredQuestionGivesItsUnattendedAnswer)
{
    CHeadlessPlatform platform;
    CPlatformScope scope(platform);
    CHeadlessUserInterface& ui = platform.userInterface();
    testing::internal::CaptureStderr();
    EXPECT_EQ(ui.messageBoxOr("Save?", "Ask", MessageButtons::YES_NO_CANCEL, MessageIcon::QUESTION,
                              MessageAnswer::NO),
              MessageAnswer::NO);
    ui.queueAnswer(MessageAnswer::CANCEL);
    EXPECT_EQ(ui.messageBoxOr("Save?", "Ask", MessageButtons::YES_NO_CANCEL, MessageIcon::QUESTION,
                              MessageAnswer::NO),
              MessageAnswer::CANCEL);
    // Answered or not, the question is printed and recorded both times.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Ask: Save?\nAsk: Save?\n");
    EXPECT_EQ(ui.messageBoxes().size(), 2u);
}

// A scripted dialog clicks its arrows and buttons in order, after the texts are typed and
// before OK; a button that ends the dialog cancels it.
TEST(CHeadlessUserInterface, ScriptedDialogsClickArrowsAndButtons)
{
    CHeadlessPlatform platform;
    CPlatformScope scope(platform);
    CHeadlessUserInterface& ui = platform.userInterface();
    std::string error;
    ASSERT_TRUE(loadHeadlessScript("dialog ok 5=10 7:up 7:up 9:press 7:down\n"
                                   "dialog ok 9:press 11:press 7:up\n",
                                   ui, error))
        << error;
    std::vector<std::string> clicks;
    DialogDescription dialog;
    // The arrow belongs to edit 5 but is clicked by its own id, 7, which is also the id the
    // handler receives.
    dialog.addEdit(5, "Value", "0").arrowId = 7;
    // The handler gets the shown dialog and logs the value before it steps it. From the typed 10
    // the clicks log 10 and 11, the button sees 12, and the last arrow brings it down to 11.
    dialog.arrow = [&](DialogDescription& shown, int arrowId, int step)
    {
        clicks.push_back(shown.text(5, 31) + (step > 0 ? " up" : " down"));
        shown.field(5)->text = std::to_string(std::stoi(shown.text(5, 31)) + step);
        EXPECT_EQ(arrowId, 7);
    };
    // The result of a button's handler says whether it ends the dialog: false keeps it open for
    // the next click, true closes it as cancelled, so runDialog gives false.
    dialog.addButton(9, "Add",
                     [&](DialogDescription& shown)
                     {
                         clicks.push_back("press " + shown.text(5, 31));
                         return false;
                     });
    dialog.addButton(11, "Delete", [&](DialogDescription&) { return true; });
    ASSERT_TRUE(ui.runDialog(dialog));
    EXPECT_EQ(dialog.text(5, 31), "11");
    EXPECT_EQ(clicks, (std::vector<std::string>{"10 up", "11 up", "press 12", "12 down"}));
    clicks.clear();
    // The second script line types nothing, so field 5 still holds the 11 that the accepted first
    // run left in the dialog.
    EXPECT_FALSE(ui.runDialog(dialog)); // Delete ended it: the arrow after it is not clicked
    EXPECT_EQ(clicks, (std::vector<std::string>{"press 11"}));
    EXPECT_EQ(dialog.text(5, 31), "11");
    EXPECT_FALSE(loadHeadlessScript("dialog ok 7:sideways\n", ui, error));
}

// A radio button acts as it is clicked, also in a dialog that is then cancelled, and is the one
// checked of its dialog's radio buttons.
TEST(CHeadlessUserInterface, ARadioButtonActsAsItIsClicked)
{
    CHeadlessPlatform platform;
    CPlatformScope scope(platform);
    CHeadlessUserInterface& ui = platform.userInterface();
    std::string error;
    ASSERT_TRUE(loadHeadlessScript("dialog cancel 3:press\ndialog ok 2:press\n", ui, error))
        << error;
    int chosen = 1;
    DialogDescription dialog;
    // The handlers capture id by value, since each needs the number its button was made with;
    // chosen is captured by reference and must outlive the dialog's runs.
    for (int id = 1; id <= 3; ++id)
    {
        dialog.addRadioButton(id, "Mode", id == chosen,
                              [&chosen, id](DialogDescription&) { chosen = id; });
    }
    dialog.addCheckBox(4, "Flag", true);
    const auto checked = [](const std::vector<DialogField>& fields)
    {
        std::vector<bool> states;
        for (const DialogField& field : fields)
        {
            states.push_back(field.checked);
        }
        return states;
    };
    EXPECT_FALSE(ui.runDialog(dialog));
    EXPECT_EQ(chosen, 3);
    // The recorded dialog shows the fields as the user left them, with button 3 checked. The check
    // box keeps its mark, as only radio buttons exclude one another.
    EXPECT_EQ(checked(ui.dialogs().back().fields), (std::vector<bool>{false, false, true, true}));
    // Cancelling leaves the caller's fields as they were, with button 1 checked, though the
    // handler's change to chosen stays.
    EXPECT_EQ(checked(dialog.fields), (std::vector<bool>{true, false, false, true})); // cancelled
    ASSERT_TRUE(ui.runDialog(dialog));
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(checked(dialog.fields), (std::vector<bool>{false, true, false, true}));
}

// A file dialog starts in its start name's folder, else where a file was last chosen in a
// dialog of the same title.
TEST(CUserInterface, FileDialogsKeepTheirFolderByTitle)
{
    CHeadlessUserInterface ui;
    FileDialogRequest textures{false, "Choose textures to load", {}, "TEST.pmm", "MSN", true};
    FileDialogRequest objects{false, "Choose Object to load", {}, "TEST.stf", "STF", true};
    EXPECT_EQ(ui.fileDialogFolder(textures), "");
    ui.rememberFileDialogFolder(textures, "/work/art/grass.bmp");
    EXPECT_EQ(ui.fileDialogFolder(textures), "/work/art/");
    // The title differs, so the folder remembered for textures does not show here.
    EXPECT_EQ(ui.fileDialogFolder(objects), "");
    FileDialogRequest named = textures;
    named.initialName = "/missions/m1/TEST.pmm";
    // The copy has the same title, so /work/art/ is remembered for it too; the folder in its start
    // name wins.
    EXPECT_EQ(ui.fileDialogFolder(named), "/missions/m1/");
    // A bare file name carries no folder, so remembering it replaces /work/art/ with an empty one.
    ui.rememberFileDialogFolder(textures, "plain.bmp");
    EXPECT_EQ(ui.fileDialogFolder(textures), "");
}

// A "file" line names the rest of its line, spaces and all.
TEST(CHeadlessUserInterface, AFileLineNamesTheRestOfTheLine)
{
    CHeadlessUserInterface ui;
    std::string error;
    ASSERT_TRUE(
        loadHeadlessScript("file  /my missions/desert patrol.msa  \nfile cancel\n", ui, error))
        << error;
    const FileDialogRequest request;
    EXPECT_EQ(ui.runFileDialog(request),
              std::optional<std::string>("/my missions/desert patrol.msa"));
    EXPECT_EQ(ui.runFileDialog(request), std::nullopt);
    // With the spaces trimmed no name is left, so the line is refused; the message quotes it
    // untrimmed.
    EXPECT_FALSE(loadHeadlessScript("file   \n", ui, error));
    EXPECT_EQ(error, "line 1: cannot read \"file   \"");
}

// Told to, the window closes once the script's last event is handled, so that a batch run whose
// script does not quit ends there; otherwise the script's end waits for more passes.
TEST(CHeadlessUserInterface, ClosesTheWindowAtTheScriptsEndWhenTold)
{
    for (const bool closes : {false, true})
    {
        SCOPED_TRACE(closes);
        CHeadlessUserInterface ui;
        std::string error;
        ASSERT_TRUE(loadHeadlessScript("command 40002\nframe\ncommand 57603\n", ui, error));
        ui.setClosesAtScriptEnd(closes);
        std::vector<WindowEventKind> kinds;
        WindowEvent event;
        // Two passes are enough for the script's commands, one on each side of "frame". The spare
        // ones show that nothing is repeated: DESTROY comes once, and without the setting no event
        // follows the last command.
        for (int pass = 0; pass < 4; ++pass)
        {
            while (ui.peekEvent(event))
            {
                kinds.push_back(event.kind);
            }
        }
        std::vector<WindowEventKind> expected = {WindowEventKind::COMMAND,
                                                 WindowEventKind::COMMAND};
        if (closes)
        {
            expected.push_back(WindowEventKind::DESTROY);
        }
        EXPECT_EQ(kinds, expected);
    }
}
