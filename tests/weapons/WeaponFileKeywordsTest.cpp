/*
 * Checks the weapon file's keyword lookup: it must match whole words without regard to case, give
 * 0 as its default code, and find each row of the table as itself.
 */
#include "weapons/WeaponFileKeywords.h"

#include <gtest/gtest.h>

TEST(WeaponFileKeywords, FindsWholeWordsWithoutRegardToCase)
{
    const struct
    {
        const char* word;
        int32_t code; // -1: not found
    } cases[] = {
        {"Max_Ammo", 0x53},
        {"mAX_aMMO", 0x53},
        {"MAX_AMMO", 0x53},
        {"Max_Ammo:", -1},
        {"}", 1},
        {"{", 2},
        {"Burst", 0x4e},
        {"NextBurst", 0x4f},
        {"Burs", -1},
        {"Bursts", -1},
        {"", -1},
        {"Damages", 0x75},
        {"Name", 0x98},
        {"Pitch_Rate", 0x64},
        {"Geometry_File", 0x46},
        {"Weapon_Cockpit_Name", 0x51},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.word);
        // Null again for each word, so the answer to the word before cannot hide a wrong one.
        const KeywordEntry* entry = nullptr;
        EXPECT_EQ(gWeaponFileTable.find(c.word, entry), c.code >= 0);
        if (c.code >= 0)
        {
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->code, c.code);
        }
        else
        {
            EXPECT_EQ(entry, nullptr); // a miss leaves the answer untouched
        }
    }
    EXPECT_EQ(gWeaponFileTable.defaultCode(), 0);
}

TEST(WeaponFileKeywords, HoldsThirtySixDistinctKeywordsEachFoundAsItself)
{
    int count = 0;
    for (const KeywordEntry* row = gWeaponFileKeywords; row->keyword != nullptr; ++row, ++count)
    {
        const KeywordEntry* entry = nullptr;
        ASSERT_TRUE(gWeaponFileTable.find(row->keyword, entry)) << row->keyword;
        // Comparing rows, not codes, brings out duplicates: of two rows with the same word the
        // lookup can answer only one, so the other fails here.
        EXPECT_EQ(entry, row) << row->keyword;
    }
    EXPECT_EQ(count, 36);
}
