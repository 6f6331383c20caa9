/*
 * Checks the surface table in its two text forms: the braced block of a mission, written by
 * writeText and read through a CMissionCursor, and the "key=value" file that loadFile and saveFile
 * handle. Both forms fill the same table. The block reader refuses a value that its field cannot
 * hold and leaves the reason and line in the cursor, while passTextStream walks the same block
 * without an editor and must agree on the outcome. Expected values come from hand-written cases
 * and, for generated blocks, from the C library's own number functions. Only the last test uses
 * the disk, inside a temporary folder.
 */
#include "editor/CSurfaceQualityEditor.h"

#include "core/ResourceFiles.h"
#include "editor/CMissionCursor.h"
#include "platform/headless/CHeadlessPlatform.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/WrittenText.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <strings.h>

namespace
{

// Catches what writeText sends to a FILE as a string, so that two editors can be compared by their
// whole output.
std::string blockOf(const CSurfaceQualityEditor& editor)
{
    return writtenText([&](FILE* file) { editor.writeText(file); });
}

// The values are picked to show losses: colour[1] keeps its default, damage is negative, and
// roughness has six decimals, so the file form with its four gives back 0.3333.
SurfaceEntry entryOf(int32_t index, const char* name, float friction)
{
    SurfaceEntry entry;
    entry.index = index;
    // A name longer than the field is cut and still ends in a zero.
    std::snprintf(entry.name, sizeof entry.name, "%s", name);
    entry.colour[0] = 200;
    entry.colour[2] = 7;
    entry.friction = friction;
    entry.rollingResistance = 0.125f;
    entry.roughness = 0.333333f;
    entry.visualQuality = 2;
    entry.damage = -1;
    return entry;
}

} // namespace

TEST(CSurfaceQualityEditor, TheSurfacesBlockReadsBack)
{
    CSurfaceQualityEditor editor(nullptr);
    editor.addEntry(entryOf(0, "Asphalt", 1.0f));
    editor.addEntry(entryOf(4, "Dry grass", 0.7f));
    const std::string text = blockOf(editor);
    // The first 109 characters fix the layout and end inside a keyword on purpose; the rest is
    // covered by reading the text back.
    EXPECT_EQ(text.substr(0, 109), "Surfaces\n{\n\tNumEntries:\t2\n\n\tName:\tAsphalt\n\t{\n"
                                   "\t\tIndex:\t0\n\t\tColor:\t200,0,7\n\t\tFriction:\t1.000000\n"
                                   "\t\tRolling_Resis");
    CSurfaceQualityEditor copy(nullptr);
    CMissionCursor in(text);
    // The caller takes the block's name and opening brace; readTextStream starts after them and
    // takes the closing brace itself, which is why the cursor is then at the end.
    ASSERT_TRUE(in.match("Surfaces") && in.match("{"));
    ASSERT_TRUE(copy.readTextStream(in));
    EXPECT_TRUE(in.atEnd());
    // Writing the copy out again compares all the written fields of both entries at once.
    EXPECT_EQ(blockOf(copy), text);
    EXPECT_STREQ(copy.table.entries[1].name, "Dry grass");
    EXPECT_EQ(copy.table.entries[1].index, 4);
}

// A keyword is compared as far as a zero byte in it, case ignored, its one trailing ':' dropped;
// "//" starts a comment only at a token's start.
TEST(CSurfaceQualityEditor, KeywordsCompareAsFarAsAZeroByte)
{
    CSurfaceQualityEditor editor(nullptr);
    // The length is given because the text holds zero bytes; without it the string would end after
    // the first "Damage". That keyword loses one ':' and is then compared up to its zero, so 6 is
    // stored. The later "//Damage: 7" is a comment up to the line end, so damage stays 6, and
    // reading resumes at the lone ':' on the next line.
    CMissionCursor in(std::string("Name: Mud { INDEX: 4 Damage\0x:: 6 Visual_Quality\0:: 2 "
                                  "a// 9 / 8 //Damage: 7\n : 1 } }",
                                  84));
    ASSERT_TRUE(editor.readTextStream(in));
    const SurfaceEntry& mud = editor.table.entries[0];
    EXPECT_EQ(mud.index, 4);
    EXPECT_EQ(mud.damage, 6);
    EXPECT_EQ(mud.visualQuality, 2);
    EXPECT_TRUE(in.atEnd());
}

TEST(CSurfaceQualityEditor, ReadsTheBlocksValues)
{
    CSurfaceQualityEditor editor(nullptr);
    // Covers the lenient side of the reader: a comment after a value, a colour with two parts
    // whose third becomes 0, a quoted name that keeps its space but loses the control character,
    // and a number that is no number and reads as 0.
    CMissionCursor in("NumEntries: 2 // two named here\n Name: Mud { Color: 255,20 Damage: 5} "
                      "Name: \"Deep\x01 water\" { Friction: x } }");
    ASSERT_TRUE(editor.readTextStream(in));
    EXPECT_EQ(editor.table.count, 2);
    const SurfaceEntry& mud = editor.table.entries[0];
    EXPECT_STREQ(mud.name, "Mud");
    EXPECT_EQ(mud.colour[0], 255);
    EXPECT_EQ(mud.colour[1], 20);
    EXPECT_EQ(mud.colour[2], 0);
    EXPECT_EQ(mud.damage, 5);
    EXPECT_STREQ(editor.table.entries[1].name, "Deep water");
    EXPECT_EQ(editor.table.entries[1].friction, 0.0f);

    // The text ends before the closing braces, so the read fails even though the count matches the
    // one name seen.
    CMissionCursor open("NumEntries: 1 Name: Mud {");
    EXPECT_FALSE(CSurfaceQualityEditor(nullptr).readTextStream(open));
}

// A count that is not the entries' number, and a value its field cannot hold, are refused with
// their line; a table without a count line counts its entries.
TEST(CSurfaceQualityEditor, RefusesValuesItsFieldsCannotHold)
{
    const struct
    {
        const char* text;
        const char* refusal; // empty: the block reads
        // Compared only for blocks that read; the 0 in refused rows is a filler.
        int32_t count;
    } cases[] = {
        {"Name: A { } Name: B { } }", "", 2},
        {"NumEntries: 2 Name: A { } Name: B { } }", "", 2},
        {"NumEntries: 0 }", "", 0},
        {"\nNumEntries: -1 Name: A { } }",
         "NumEntries -1 is out of range: the field holds numbers from 0 to 2147483647", 0},
        {"\nNumEntries: 9 Name: A { } }", "NumEntries 9 is not the 1 surfaces the block holds", 0},
        {"\nNumEntries: 1 Name: A { } Name: B { } }",
         "NumEntries 1 is not the 2 surfaces the block holds", 0},
        {"Name: A {\n Index: 100000 } }", "", 1},
        {"Name: A {\n Index: -1 } }", "", 1},
        {"Name: A {\n Index: 4294967296 } }",
         "Index 4294967296 is out of range: the field holds numbers from -2147483648 to "
         "2147483647",
         0},
        {"Name: A {\n Color: 1,99999999999,0 } }",
         "Color 1,99999999999,0 is out of range: the field holds numbers from -2147483648 to "
         "2147483647",
         0},
        {"Name: A {\n Friction: nan } }",
         "Friction nan is out of range: the field holds numbers from -1000000 to 1000000", 0},
        {"Name: A {\n Roughness: 1e50 } }",
         "Roughness 1e50 is out of range: the field holds numbers from -1000000 to 1000000", 0},
        {"Name: A {\n Damage: 99999999999 } }",
         "Damage 99999999999 is out of range: the field holds numbers from -2147483648 to "
         "2147483647",
         0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        CSurfaceQualityEditor editor(nullptr);
        CMissionCursor in(c.text);
        EXPECT_EQ(editor.readTextStream(in), c.refusal[0] == '\0');
        EXPECT_EQ(in.refusal(), c.refusal);
        if (c.refusal[0] == '\0')
        {
            EXPECT_EQ(editor.table.count, c.count);
        }
        else
        {
            EXPECT_EQ(in.refusalLine(), 2);
        }
        // A fresh cursor is needed because the first has already moved. Skipping a block must
        // accept and refuse exactly what reading it does.
        CMissionCursor passed(c.text);
        EXPECT_EQ(CSurfaceQualityEditor::passTextStream(passed), c.refusal[0] == '\0');
    }
}

TEST(CSurfaceQualityEditor, ReadsTheSurfacesFile)
{
    CSurfaceQualityEditor editor(nullptr);
    // An entry is an index line, a name line and a braced list. The second one ends after its RGB
    // line, yet the call succeeds and keeps the complete entry, so here NumEntries=2 with one
    // entry held is no error, unlike in the mission block.
    ASSERT_TRUE(editor.readSurfacesText(
        "#SurfaceQuality\r\nNumEntries=2\r\n\r\n7\r\nGravel road\r\n{\r\nRGB=300,20,10\r\n"
        "Friction=0.5500\r\nRolling Resistance=0.0300\r\nRoughness=0.2000\r\n"
        "Visual Quality=2\r\nDamage=1\r\n}\r\n\r\n8\r\nIce\r\n{\r\nRGB=1,2\r\n"));
    ASSERT_EQ(editor.table.count, 1); // the second entry breaks off
    const SurfaceEntry& gravel = editor.table.entries[0];
    EXPECT_EQ(gravel.index, 7);
    EXPECT_STREQ(gravel.name, "Gravel road");
    // 300 does not fit a byte, and its low 8 bits are 300 - 256 = 44.
    EXPECT_EQ(gravel.colour[0], 44);
    EXPECT_EQ(gravel.friction, 0.55f);
    EXPECT_EQ(gravel.rollingResistance, 0.03f);
    EXPECT_EQ(gravel.visualQuality, 2);
    EXPECT_EQ(gravel.damage, 1);
    // The first line must be the full header. It is checked before the table is touched: the text
    // announces 0 entries, but the earlier one is still there.
    EXPECT_FALSE(editor.readSurfacesText("#Surface\nNumEntries=0\n"));
    EXPECT_EQ(editor.table.count, 1);
}

TEST(CSurfaceQualityEditor, HoldsAtMost255Entries)
{
    CSurfaceQualityEditor editor(nullptr);
    for (int i = 0; i < 255; ++i)
    {
        EXPECT_EQ(editor.addEntry(entryOf(i, "S", 1.0f)), 1);
    }
    // The 256th entry is turned away with 0 and the table stays as it was, so callers have to look
    // at the result.
    EXPECT_EQ(editor.addEntry(entryOf(255, "S", 1.0f)), 0);
    EXPECT_EQ(editor.table.count, 255);
}

// Over generated blocks of keywords in any case and values of every kind, each field holds what
// the C library reads from its value, and a read that keeps nothing stops where the read does.
TEST(CSurfaceQualityEditor, GeneratedBlocksReadAsTheLibraryReadsTheirValues)
{
    // Chosen so that one text means different things to different fields: "1.5e3" is 1500 as a
    // float but 1 as an integer, "1,2" is 1 as a number but two parts of a colour, and "x" is 0.
    const char* const numbers[] = {"0.015000", "-0.000000", "1.5e3", "+2", "x",  "7",
                                   "0.1",      "1e50",      "3.",    "-1", "1,2"};
    const struct
    {
        const char* text;
        const char* name; // control characters dropped, cut to 31 characters
    } names[] = {{"Mud", "Mud"},
                 {"\"Dry grass\"", "Dry grass"},
                 {"\"Name_of_thirty_two_characters___\"", "Name_of_thirty_two_characters__"},
                 {"\"a\tb\"", "ab"},
                 {"NAME_LONGER_THAN_THIRTY_ONE_CHARACTERS", "NAME_LONGER_THAN_THIRTY_ONE_CHA"}};
    const char* const keywords[] = {"Friction:", "FRICTION:", "rolling_resistance:", "Roughness:",
                                    "Index:",    "damage:",   "Visual_Quality:",     "Color:"};
    // The fixed seed gives the same blocks on each run, so a failing round can be repeated.
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round)
    {
        std::string text;
        // Starts as a default entry, so a field whose keyword is not drawn must still hold its
        // default after the read.
        SurfaceEntry expected;
        const auto& name = names[random() % std::size(names)];
        std::snprintf(expected.name, sizeof expected.name, "%s", name.name);
        text += std::string("Name: ") + name.text + " {\n";
        bool refused = false; // a value outside its field's range refuses the block
        // Keywords may repeat within a block. The last value for a field wins, but one value out
        // of range refuses the block even when a good one follows it.
        for (int i = 0; i < 5; ++i)
        {
            const std::string keyword = keywords[random() % std::size(keywords)];
            const char* const value = numbers[random() % std::size(numbers)];
            text += "\t" + keyword + " " + value + "\n";
            const std::string key = keyword.substr(0, keyword.size() - 1);
            const double number = std::strtod(value, nullptr);
            // Of the numbers above only 1e50 exceeds the limit, so a block is refused just when
            // 1e50 falls to one of these three fields. As an index it is harmless, because strtol
            // stops at the 'e' and gives 1.
            const bool isFloat = strcasecmp(key.c_str(), "Friction") == 0 ||
                                 strcasecmp(key.c_str(), "Rolling_Resistance") == 0 ||
                                 strcasecmp(key.c_str(), "Roughness") == 0;
            // A colour keeps the low 8 bits of any number; an index is any 32-bit integer.
            refused = refused || (isFloat && std::fabs(number) > 1.0e6);
            if (strcasecmp(key.c_str(), "Friction") == 0)
            {
                expected.friction = std::strtof(value, nullptr);
            }
            else if (strcasecmp(key.c_str(), "Rolling_Resistance") == 0)
            {
                expected.rollingResistance = std::strtof(value, nullptr);
            }
            else if (strcasecmp(key.c_str(), "Roughness") == 0)
            {
                expected.roughness = std::strtof(value, nullptr);
            }
            else if (strcasecmp(key.c_str(), "Index") == 0)
            {
                expected.index = static_cast<int32_t>(std::strtol(value, nullptr, 10));
            }
            else if (strcasecmp(key.c_str(), "Damage") == 0)
            {
                expected.damage = static_cast<int32_t>(std::strtol(value, nullptr, 10));
            }
            else if (strcasecmp(key.c_str(), "Visual_Quality") == 0)
            {
                expected.visualQuality = static_cast<int32_t>(std::strtol(value, nullptr, 10));
            }
            else
            {
                // The cast keeps the low byte, so -1 becomes 255. Parts that are absent are set to
                // 0 rather than left alone: "1,2" followed by "7" ends as 7,0,0.
                expected.colour[0] = static_cast<uint8_t>(std::strtol(value, nullptr, 10));
                const char* const comma = std::strchr(value, ',');
                expected.colour[1] = comma != nullptr
                                         ? static_cast<uint8_t>(std::strtol(comma + 1, nullptr, 10))
                                         : 0;
                expected.colour[2] = 0;
            }
        }
        // The first brace closes the entry and the second the block. The word after them shows
        // that reading and skipping stop at the block's end instead of running on to the end of
        // the text.
        text += "}\n} Rest";
        SCOPED_TRACE(text);
        CSurfaceQualityEditor editor(nullptr);
        CMissionCursor in(text);
        if (refused)
        {
            EXPECT_FALSE(editor.readTextStream(in));
            EXPECT_FALSE(in.refusal().empty());
            // What the table holds after a refusal is left unchecked.
            continue;
        }
        ASSERT_TRUE(editor.readTextStream(in));
        const SurfaceEntry& read = editor.table.entries[0];
        EXPECT_STREQ(read.name, expected.name);
        // Compared as bytes because == takes -0.0 and 0.0 as equal, and "-0.000000" has to keep
        // its sign.
        EXPECT_EQ(std::memcmp(&read.friction, &expected.friction, sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(&read.rollingResistance, &expected.rollingResistance, sizeof(float)),
                  0);
        EXPECT_EQ(std::memcmp(&read.roughness, &expected.roughness, sizeof(float)), 0);
        EXPECT_EQ(read.index, expected.index);
        EXPECT_EQ(read.damage, expected.damage);
        EXPECT_EQ(read.visualQuality, expected.visualQuality);
        EXPECT_EQ(std::memcmp(read.colour, expected.colour, 3), 0);
        CMissionCursor passed(text);
        ASSERT_TRUE(CSurfaceQualityEditor::passTextStream(passed));
        EXPECT_EQ(passed.position(), in.position());
    }
}

// The table written as "Surfaces.tsq" reads back whole (floats to 4 decimals); a missing file is
// reported and leaves the default entry; a damaged header keeps the table.
TEST(CSurfaceQualityEditor, TheSurfacesFileIsWrittenAndReadBack)
{
    CHeadlessPlatform platform;
    CPlatformScope scope{platform};
    CTempFolder folder;
    // Entered before the file system starts, so that the relative names below, cache.ini included,
    // lie in the temporary folder.
    folder.cd();
    initFileSystem("cache.ini");
    CSurfaceQualityEditor written("Surfaces.tsq");
    written.addEntry(entryOf(3, "Gravel road", 0.55f));
    written.addEntry(entryOf(4, "Ice", 0.05f));
    ASSERT_TRUE(written.saveFile());
    EXPECT_EQ(folder.read("Surfaces.tsq").substr(0, 58),
              "#SurfaceQuality\nNumEntries=2\n\n3\nGravel road\n{\nRGB=200,0,7\n");

    // A second editor, so the entries can only have come from the file.
    CSurfaceQualityEditor read("Surfaces.tsq");
    ASSERT_TRUE(read.loadFile());
    ASSERT_EQ(read.table.count, 2);
    EXPECT_STREQ(read.table.entries[1].name, "Ice");
    EXPECT_EQ(read.table.entries[1].index, 4);
    EXPECT_FLOAT_EQ(read.table.entries[0].friction, 0.55f);
    EXPECT_FLOAT_EQ(read.table.entries[0].roughness, 0.3333f);
    EXPECT_EQ(read.table.entries[0].damage, -1);
    // Compared as text, since roughness was 0.333333 in one table and is 0.3333 in the other; both
    // print alike at four decimals.
    EXPECT_EQ(read.surfacesText(), written.surfacesText()); // to 4 decimals, as written

    CSurfaceQualityEditor missing("None.tsq");
    EXPECT_FALSE(missing.loadFile());
    // Exactly one box also shows that the save and load before it raised none. The assertion stops
    // the test before the first box is indexed.
    ASSERT_EQ(platform.userInterface().messageBoxes().size(), 1u);
    EXPECT_EQ(platform.userInterface().messageBoxes()[0].text,
              "I can't find the surface quality file None.tsq");
    ASSERT_EQ(missing.table.count, 1);
    EXPECT_STREQ(missing.table.entries[0].name, "SURFACE0");

    folder.write("Bad.tsq", "#Surface\nNumEntries=1\n");
    CSurfaceQualityEditor bad("Bad.tsq");
    // Added before the load so that a kept table can be told from the default one, whose entry is
    // named SURFACE0.
    bad.addEntry(entryOf(9, "Kept", 1.0f));
    EXPECT_FALSE(bad.loadFile());
    EXPECT_EQ(bad.table.count, 1);
    EXPECT_STREQ(bad.table.entries[0].name, "Kept");

    // With no file name there is nowhere to write, and saveFile reports that by returning false.
    CSurfaceQualityEditor unnamed(nullptr);
    EXPECT_FALSE(unnamed.saveFile());
    shutdownFileSystem();
}
