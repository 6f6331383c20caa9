#include "editor/CSurfaceQualityEditor.h"

#include "editor/CMissionCursor.h"

#include <gtest/gtest.h>

namespace
{

std::string blockOf(const CSurfaceQualityEditor& editor)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&buffer, &size);
    editor.writeText(file);
    std::fclose(file);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

SurfaceEntry entryOf(int32_t index, const char* name, float friction)
{
    SurfaceEntry entry;
    entry.index = index;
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
    EXPECT_EQ(text.substr(0, 109), "Surfaces\n{\n\tNumEntries:\t2\n\n\tName:\tAsphalt\n\t{\n"
                                   "\t\tIndex:\t0\n\t\tColor:\t200,0,7\n\t\tFriction:\t1.000000\n"
                                   "\t\tRolling_Resis");
    CSurfaceQualityEditor copy(nullptr);
    CMissionCursor in(text);
    ASSERT_TRUE(in.match("Surfaces") && in.match("{"));
    ASSERT_TRUE(copy.readTextStream(in));
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(blockOf(copy), text);
    EXPECT_STREQ(copy.table.entries[1].name, "Dry grass");
    EXPECT_EQ(copy.table.entries[1].index, 4);
}

TEST(CSurfaceQualityEditor, ReadsTheBlocksValues)
{
    CSurfaceQualityEditor editor(nullptr);
    CMissionCursor in("NumEntries: 3 // two named here\n Name: Mud { Color: 300,20 Damage: 5} "
                      "Name: \"Deep\x01 water\" { Friction: x } }");
    ASSERT_TRUE(editor.readTextStream(in));
    EXPECT_EQ(editor.table.count, 3); // the count line, not the named entries
    const SurfaceEntry& mud = editor.table.entries[0];
    EXPECT_STREQ(mud.name, "Mud");
    EXPECT_EQ(mud.colour[0], 44);
    EXPECT_EQ(mud.colour[1], 20);
    EXPECT_EQ(mud.colour[2], 0);
    EXPECT_EQ(mud.damage, 5);
    EXPECT_STREQ(editor.table.entries[1].name, "Deep water");
    EXPECT_EQ(editor.table.entries[1].friction, 0.0f);

    CMissionCursor open("NumEntries: 1 Name: Mud {");
    EXPECT_FALSE(CSurfaceQualityEditor(nullptr).readTextStream(open));
}

TEST(CSurfaceQualityEditor, ReadsTheSurfacesFile)
{
    CSurfaceQualityEditor editor(nullptr);
    ASSERT_TRUE(editor.readSurfacesText(
        "#SurfaceQuality\r\nNumEntries=2\r\n\r\n7\r\nGravel road\r\n{\r\nRGB=300,20,10\r\n"
        "Friction=0.5500\r\nRolling Resistance=0.0300\r\nRoughness=0.2000\r\n"
        "Visual Quality=2\r\nDamage=1\r\n}\r\n\r\n8\r\nIce\r\n{\r\nRGB=1,2\r\n"));
    ASSERT_EQ(editor.table.count, 1); // the second entry breaks off
    const SurfaceEntry& gravel = editor.table.entries[0];
    EXPECT_EQ(gravel.index, 7);
    EXPECT_STREQ(gravel.name, "Gravel road");
    EXPECT_EQ(gravel.colour[0], 44);
    EXPECT_EQ(gravel.friction, 0.55f);
    EXPECT_EQ(gravel.rollingResistance, 0.03f);
    EXPECT_EQ(gravel.visualQuality, 2);
    EXPECT_EQ(gravel.damage, 1);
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
    EXPECT_EQ(editor.addEntry(entryOf(255, "S", 1.0f)), 0);
    EXPECT_EQ(editor.table.count, 255);
}
