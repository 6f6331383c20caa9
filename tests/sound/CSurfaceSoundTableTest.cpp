/*
 * Checks the lookup from a type name to its events and from an event name to a sound descriptor.
 * Two global tables share one class, one for surfaces and one for entities, and an entity resolves
 * its type against the latter while it is read from text. Names compare without regard to case,
 * and a failed lookup gives null at either level.
 */
#include "sound/CSurfaceSoundTable.h"

#include "../core/EntityTestSupport.h"
#include "core/CRecordCursor.h"
#include "sound/CSoundManager.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(CSurfaceSoundTable, EmptyListsFindNothing)
{
    for (CSurfaceSoundTable* table : {&gSurfaceSoundTable, &gEntitySoundTable})
    {
        // The tables are global, so entries left by another test have to go first.
        table->clear();
        const CSurfaceSound* type = table->findType("Gravel");
        EXPECT_EQ(type, nullptr);
        EXPECT_EQ(table->findType(nullptr), nullptr);
        // A caller with no type plays nothing.
        if (type != nullptr)
        {
            CSoundManager::playOneShot({}, type->findEvent("Impact"), 80);
        }
    }
    EXPECT_EQ(CSurfaceSound("Gravel").findEvent("Impact"), nullptr);
}

TEST(CSurfaceSoundTable, FindsTheFirstMatchWithoutRegardToCase)
{
    CSurfaceSoundTable table;
    // This reference is used after two more types are added, so the table must not move its
    // entries as it grows.
    CSurfaceSound& gravel = table.addType("Gravel");
    // Never found, because the first Gravel wins.
    table.addType("GRAVEL").addEvent("Impact");
    table.addType("Water_Deep_Long_Name"); // names keep 15 characters
    std::strcpy(gravel.addEvent("Impact").sound.soundName, "gravhit1.wav");
    std::strcpy(gravel.addEvent("IMPACT").sound.soundName, "gravhit2.wav");
    std::strcpy(gravel.addEvent("Skid").sound.soundName, "gravskid.wav");

    EXPECT_EQ(table.findType("gRaVeL"), &gravel);
    EXPECT_NE(table.findType("Water_Deep_Long"), nullptr);
    // The search name isn't shortened, so the full name no longer matches the 15 characters
    // stored.
    EXPECT_EQ(table.findType("Water_Deep_Long_Name"), nullptr);
    const struct
    {
        const char* event;
        const char* sound;
    } cases[] = {
        {"impact", "gravhit1.wav"},
        {"SKID", "gravskid.wav"},
        {"RoadNoise", nullptr},
        {nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        const CSoundDescriptor* sound = gravel.findEvent(c.event);
        // EXPECT_STREQ takes null on both sides as equal, which covers the rows that find nothing.
        EXPECT_STREQ(sound != nullptr ? sound->soundName : nullptr, c.sound);
    }
}

using CEntitySoundType = CEntityFiles;

TEST_F(CEntitySoundType, EntitiesLookTheirTypeUpInTheEntityList)
{
    gEntitySoundTable.clear();
    gSurfaceSoundTable.clear();
    const CSurfaceSound& metal = gEntitySoundTable.addType("Metal");
    gSurfaceSoundTable.addType("Gravel"); // the surfaces' list is not searched
    files({});
    const struct
    {
        const char* text;
        const CSurfaceSound* type;
    } cases[] = {
        {"Tank_Object\nEntity_Data { Surface_Audio_Type metal; }", &metal},
        {"Tank_Object\nEntity_Data { Surface_Audio_Type Gravel; }", nullptr},
        {"Tank_Object\nEntity_Data { Rigid }", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        CRecordCursor cursor(reinterpret_cast<const uint8_t*>(c.text), std::strlen(c.text));
        // Skips the first word, the object's kind, so that the entity starts reading at
        // Entity_Data.
        recScanf(cursor, "%*s");
        CEntity* entity = new CEntity("thing.stf", &cursor, 0);
        EXPECT_EQ(entity->surfaceSound, c.type);
        entity->release();
    }
    // Clearing frees the type that the entities pointed to, so it follows their release.
    gEntitySoundTable.clear();
    gSurfaceSoundTable.clear();
}
