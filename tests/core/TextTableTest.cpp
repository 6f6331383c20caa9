/*
 * Tests the table of numbered text lines and the display of its lines as timed messages. The
 * fixture writes a text into a temporary folder, starts the file system there, loads the table and
 * collects the lines it can get back. The table outlives the file system it was loaded through, so
 * load() shuts that down before reading the lines.
 */
#include "core/TextTable.h"

#include "core/ResourceFiles.h"
#include "tests/support/CTempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>

class TextTableTest : public ::testing::Test
{
  protected:
    TextTableTest() { m_folder.cd(); }
    // After a load() the file system is already down, so shutting it down twice must do no harm.
    // The folder is a member and still exists while this body runs.
    ~TextTableTest() override
    {
        freeSimText();
        shutdownFileSystem();
    }

    // Every line of the table, by number.
    std::map<int, std::string> load(const std::string& text)
    {
        m_folder.write("simtext.txt", text);
        initFileSystem("cache.ini");
        loadSimText("simtext.txt");
        shutdownFileSystem();
        std::map<int, std::string> lines;
        // The range goes one past each end of the valid numbers, 0 to 255, to catch lines stored
        // or answered outside it.
        for (int i = -1; i <= 256; ++i)
        {
            if (const char* line = getSimText(i))
            {
                lines[i] = line;
            }
        }
        return lines;
    }

    CTempFolder m_folder;
};

TEST_F(TextTableTest, LoadsNumberedLines)
{
    // The text after the colon keeps its leading blank and loses a comment and, before a line end,
    // its trailing blanks. A repeated number replaces the earlier line, lines without a valid
    // number and colon are skipped, and an empty line ends the reading.
    const struct
    {
        std::string text;
        std::map<int, std::string> lines;
    } cases[] = {
        {"", {}},
        {"7: Hello   # comment\n", {{7, " Hello"}}},
        {"1: One  \r\n2:Two\t\r\n", {{1, " One"}, {2, "Two"}}},
        {"3: first\n3: second\n", {{3, " second"}}},
        {"300: big\n-1: negative\nno number\n12 no colon\n4: kept\n", {{4, " kept"}}},
        {"5:\n", {{5, ""}}},
        {"10: ten\n\n11: after the blank line\n", {{10, " ten"}}},
        {"10: ten\r\n\r\n11: after the blank line\r\n", {{10, " ten"}}},
        {"  8 : spaced\n255: last # x\n", {{8, " spaced"}, {255, " last"}}},
        {"9: end of file  ", {{9, " end of file  "}}},
        {"6: 100% %s %n done\n", {{6, " 100% %s %n done"}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(load(c.text), c.lines);
    }
}

TEST_F(TextTableTest, MissingFileLeavesTheTableEmpty)
{
    // Fill the table first, so that the failed loads below have to empty it.
    EXPECT_EQ(load("1: one\n").size(), 1u);
    initFileSystem("cache.ini");
    loadSimText("absent.txt");
    EXPECT_EQ(getSimText(1), nullptr);
    load("1: one\n");
    loadSimText(nullptr);
    EXPECT_EQ(getSimText(1), nullptr);
}

TEST_F(TextTableTest, SampleTableLoads)
{
    std::filesystem::copy_file(GS_SOURCE_DIR "/data/simtext.txt",
                               m_folder / "simtext.txt");
    initFileSystem("cache.ini");
    loadSimText("simtext.txt");
    int count = 0;
    for (int i = 0; i < 256; ++i)
    {
        count += getSimText(i) != nullptr ? 1 : 0;
    }
    EXPECT_GE(count, 20);
    EXPECT_NE(getSimText(0), nullptr);
}

TEST(TimedCaption, FormatsAndShowsForFiveSeconds)
{
    MessageDisplay display;
    // The result is the length of the text: 10 for the label, three numbers of 8 and two
    // separators of 2.
    EXPECT_EQ(printTimedMessage(display, "Position: %f, %f, %f", 1.0, 2.0, 3.0), 38);
    EXPECT_EQ(display.text, "Position: 1.000000, 2.000000, 3.000000");
    EXPECT_TRUE(display.show);
    EXPECT_FLOAT_EQ(display.displayTime, 5.0f);
}

TEST_F(TextTableTest, LinesAreShownAsTheyAre)
{
    load("6: 100% %s %n done\n");
    MessageDisplay display;
    EXPECT_FALSE(showSimText(display, 7));
    EXPECT_FALSE(display.show);
    EXPECT_TRUE(showSimText(display, 6));
    EXPECT_EQ(display.text, " 100% %s %n done");
    EXPECT_TRUE(display.show);
    printTimedMessage(display, "%s %s", "Player", getSimText(6));
    EXPECT_EQ(display.text, "Player  100% %s %n done");
}
