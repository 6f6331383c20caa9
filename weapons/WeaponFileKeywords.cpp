/*
 * Maps the keywords of weapon files to codes, opens such files and reads the cockpit name from
 * them.
 */
#include "weapons/WeaponFileKeywords.h"

#include "core/CRecordCursor.h"
#include "core/PathPrefix.h"
#include "platform/CPlatform.h"

#include <cstdio>
#include <cstring>

// Rows follow the file grammar, not the numeric codes, and the null row must stay last as the end
// mark.
const KeywordEntry gWeaponFileKeywords[] = {
    {"}", WDF_CLOSE},
    {"{", WDF_OPEN},
    {"Header", WDF_HEADER},
    {"Geometry_File", WDF_GEOMETRY_FILE},
    {"Bullet_Geometry_File", WDF_BULLET_GEOMETRY_FILE},
    {"POF", WDF_POF},
    {"Firing_Sound", WDF_FIRING_SOUND},
    {"Next_Round_Time", WDF_NEXT_ROUND_TIME},
    {"Bullet_Velocity", WDF_BULLET_VELOCITY},
    {"Burst", WDF_BURST},
    {"NextBurst", WDF_NEXT_BURST},
    {"Damages", WDF_DAMAGES},
    {"Min_Range", WDF_MIN_RANGE},
    {"Max_Range", WDF_MAX_RANGE},
    {"Weapon_Name", WDF_WEAPON_NAME},
    {"Weapon_Cockpit_Name", WDF_WEAPON_COCKPIT_NAME},
    {"Fire_Rate", WDF_FIRE_RATE},
    {"Max_Ammo", WDF_MAX_AMMO},
    {"Mission_Available", WDF_MISSION_AVAILABLE},
    {"Description", WDF_DESCRIPTION},
    {"Weight", WDF_WEIGHT},
    {"Price", WDF_PRICE},
    {"Measure", WDF_MEASURE},
    {"Width", WDF_WIDTH},
    {"Height", WDF_HEIGHT},
    {"Mask", WDF_MASK},
    {"Index", WDF_INDEX},
    {"Type", WDF_TYPE},
    {"FileName", WDF_FILE_NAME},
    {"ImageWidth", WDF_IMAGE_WIDTH},
    {"ImageHeight", WDF_IMAGE_HEIGHT},
    {"Name", WDF_NAME},
    {"Mount_Point", WDF_MOUNT_POINT},
    {"Armor_Points", WDF_ARMOR_POINTS},
    {"Yaw_Rate", WDF_YAW_RATE},
    {"Pitch_Rate", WDF_PITCH_RATE},
    {nullptr, WDF_END},
};

const KeywordTable gWeaponFileTable(gWeaponFileKeywords);

CRecord openWeaponFile(const char* fileName)
{
    // Without a prefixed path the name is used as given. A record that fails to open is still
    // returned, so callers have to test it.
    const char* prefixed = applyPathPrefix(fileName);
    CRecord record(prefixed != nullptr ? prefixed : fileName);
    if (!record)
    {
        char message[128];
        std::snprintf(message, sizeof(message), "I can't find the weapon file %s", fileName);
        showMessageBox(message, "");
    }
    return record;
}

bool readCockpitName(CRecordCursor& cursor, char* output, size_t size)
{
    char text[256] = {};
    // The pattern needs at least one character before the line end, so an empty line returns false
    // and strlen(text) - 1 below does not fall under 0. A line of one character yields an empty
    // name.
    if (recScanf(cursor, "%255[^\n]", text) != 1)
    {
        return false;
    }
    text[std::strlen(text) - 1] = '\0';
    std::snprintf(output, size, "%s", text);
    return true;
}
