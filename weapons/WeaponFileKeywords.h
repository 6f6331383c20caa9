#pragma once

#include "core/CRecord.h"
#include "core/KeywordTable.h"

#include <cstddef>

// Codes of the weapon-file keywords (".wdf" files and the special weapon files share them).
enum WeaponFileCode : int32_t
{
    WDF_END = 0,
    WDF_CLOSE = 1,
    WDF_OPEN = 2,
    WDF_HEADER = 0x45,
    WDF_GEOMETRY_FILE = 0x46,
    WDF_BULLET_GEOMETRY_FILE = 0x47,
    WDF_POF = 0x48,
    WDF_FIRING_SOUND = 0x49,
    WDF_NEXT_ROUND_TIME = 0x4a,
    WDF_BULLET_VELOCITY = 0x4b,
    WDF_MIN_RANGE = 0x4c,
    WDF_MAX_RANGE = 0x4d,
    WDF_BURST = 0x4e,
    WDF_NEXT_BURST = 0x4f,
    WDF_WEAPON_NAME = 0x50,
    WDF_WEAPON_COCKPIT_NAME = 0x51,
    WDF_FIRE_RATE = 0x52,
    WDF_MAX_AMMO = 0x53,
    WDF_MISSION_AVAILABLE = 0x54,
    WDF_DESCRIPTION = 0x55,
    WDF_WEIGHT = 0x56,
    WDF_PRICE = 0x57,
    WDF_MEASURE = 0x58,
    WDF_WIDTH = 0x59,
    WDF_HEIGHT = 0x5a,
    WDF_MASK = 0x5b,
    WDF_INDEX = 0x5c,
    WDF_TYPE = 0x5d,
    WDF_FILE_NAME = 0x5e,
    WDF_IMAGE_WIDTH = 0x5f,
    WDF_IMAGE_HEIGHT = 0x60,
    WDF_MOUNT_POINT = 0x61,
    WDF_ARMOR_POINTS = 0x62,
    WDF_YAW_RATE = 0x63,
    WDF_PITCH_RATE = 0x64,
    WDF_DAMAGES = 0x75,
    WDF_NAME = 0x98,
};

// The 36 weapon-file keywords in the order of the file grammar; the end row's code is 0.
extern const KeywordEntry gWeaponFileKeywords[];
extern const KeywordTable gWeaponFileTable;

// The weapon file's record under the current path prefix; when it is missing, an empty record
// after the message box "I can't find the weapon file %s".
CRecord openWeaponFile(const char* fileName);

// The Weapon_Cockpit_Name value: the rest of the line without its last character (the carriage
// return of a CR LF line end), at most size - 1 characters; false, keeping output, when there is
// none.
bool readCockpitName(CRecordCursor& cursor, char* output, size_t size);
