/*
 * Tests the table that maps a file extension to the directories to search, read from lines of the
 * form ext=dir;dir, and the limits on its size.
 */
#include "core/WhereTable.h"

#include <gtest/gtest.h>

TEST(CWhereTable, ReadsExtensionsAndTheirDirectories)
{
    using Table = std::vector<std::pair<std::string, std::vector<std::string>>>;
    // A line starting with a blank or a # is skipped, and an extension ends at its first blank.
    // Directories lose leading blanks but keep trailing ones, except at the line's end; empty ones
    // are dropped. A repeated extension, in any case, adds to its first entry.
    const struct
    {
        const char* text;
        Table table;
    } cases[] = {
        {"sav=one ; two\n", {{"sav", {"one ", "two"}}}},
        {"stf=objects\\cars;objects\r\n", {{"stf", {"objects\\cars", "objects"}}}},
        {"# stf=comment\n", {}},
        {" stf=leading blank\n", {}},
        {"===\n", {}},
        {"==stf=a\n", {{"stf", {"a"}}}},
        {"stf x=a\n", {{"stf", {"a"}}}},
        {"stf=;;\ta;\n", {{"stf", {"a"}}}},
        {"stf=a \t \r\n", {{"stf", {"a"}}}},
        {"stf=a\nSTF=b\nwdf=c", {{"stf", {"a", "b"}}, {"wdf", {"c"}}}},
        {"\n\r\n", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        CWhereTable table;
        table.read(c.text);
        Table got;
        for (const WhereEntry& entry : table.entries())
        {
            got.emplace_back(entry.extension, entry.directories);
        }
        EXPECT_EQ(got, c.table);
    }
}

TEST(CWhereTable, DropsWhatIsBeyondItsLimits)
{
    std::string text;
    for (int i = 0; i < 70; ++i)
    {
        text.append("e").append(std::to_string(i)).append("=d\n");
    }
    text += "e0=";
    for (int i = 0; i < 20; ++i)
    {
        text.append("x").append(std::to_string(i)).append(";");
    }
    CWhereTable table;
    table.read(text + "\n");
    // e0 to e63 fill the table. The known e0 can still grow: d and x0 to x14 make sixteen
    // directories, and the rest are dropped.
    EXPECT_EQ(table.entries().size(), MAX_WHERE_EXTENSIONS);
    EXPECT_EQ(table.find("E63")->directories.size(), 1u);
    EXPECT_EQ(table.find("e64"), nullptr);
    EXPECT_EQ(table.find("E0")->directories.size(), MAX_WHERE_DIRECTORIES);
    EXPECT_EQ(table.find("E0")->directories.back(), "x14");
}
