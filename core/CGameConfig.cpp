/*
 * Loads the game's settings from text records and writes them back through a template. Each reader
 * loops over nextKeyword, which turns the next known word into a code; the code's case then reads
 * the value from the same cursor. loadFile takes the settings file first and the performance file
 * second, and a difficulty keyword in the settings pulls in the difficulty file on the way.
 * saveFile walks the template with the same keyword table and rebuilds its lines from live fields
 * or from the template's own values.
 */
#include "core/CGameConfig.h"

#include "core/CRecord.h"
#include "core/KeywordTable.h"
#include "platform/CPlatform.h"
#include "platform/Files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The default equals a "Gravity_Scale" of 2.0 and holds until that keyword is read. gGravityVector
// repeats it as a negative y component, so the two must change together.
float gGravity = 19.6f;
float gGravityVector[3] = {0.0f, -19.6f, 0.0f};
// Null unless createGameConfig succeeded; destroyGameConfig sets it back to null.
CGameConfig* gGameConfig = nullptr;

namespace
{

constexpr float GRAVITY_UNIT = 9.8f; // "Gravity_Scale" 1.0, in world units per second squared
constexpr const char* PERFORMANCE_FILE = "vx9perf.ini";
// Both the source of saveFile's text and the file it replaces.
constexpr const char* TEMPLATE_FILE = "config.def";

// Both keyword tables share these codes, so a keyword means the same in the settings, performance
// and difficulty files and on saving. EASY_LEVEL, MEDIUM_LEVEL and HARD_LEVEL must stay
// consecutive, because readDifficulty computes an array index from them.
enum ConfigCode : int32_t
{
    // Ends every keyword loop, so no real keyword may use 0.
    END = 0,
    CLOSE_BRACE = 1,
    OPEN_BRACE = 2,
    PROCESSOR_SPEED = 3,
    D3D_DRIVER_NAME = 4,
    FORCE_FEEDBACK_GAIN = 5,
    CB_WAVE_DIRECTORY = 6,
    MASTER_VOLUME = 7,
    SPEECH_VOLUME = 8,
    SFX_VOLUME = 9,
    MUSIC_VOLUME = 10,
    PROFANITY = 11,
    WATER_REFLECTIONS = 12,
    ENVIRONMENT_MAPS = 13,
    LIGHT_MAPS = 14,
    REAR_VIEW_MIRROR = 15,
    LENS_FLARES = 16,
    SKID_MARKS = 17,
    SHADOW_DETAIL = 18,
    BUMP_MAPS = 19,
    TRILINEAR_FILTERING = 20,
    MIP_MAPPING = 21,
    ANTI_ALIASING = 22,
    VEHICLE_DETAIL = 23,
    EFFECTS_DETAIL = 24,
    CAR_DETAIL_SLIDER = 25,
    SPECIAL_EFFECTS_SLIDER = 26,
    FAR_CLIPPING_PLANE = 27,
    DETAILED_LIGHTING = 28,
    COLLISION = 29,
    GEAR_GEAR = 30,
    BULLET_GEAR = 31,
    BULLET_BUILDING = 32,
    FRAME_RATE = 33,
    VALIDATE = 34,
    TEXTURE_LOG = 35,
    FULL_SCREEN_MODE = 36,
    BLIT_FILL = 37,
    PATH = 38,
    OBJECTS = 39,
    TERRAINS = 40,
    MISSIONS = 41,
    AUDIO = 42,
    VOICEOVER = 43,
    TEXTURES = 44,
    ASCII = 45,
    SCRIPT = 46,
    INTERPOLATION_LOOPBACK = 47,
    DISPLAY_DEVICE_INDEX = 48,
    SCREEN_WIDTH = 49,
    SCREEN_HEIGHT = 50,
    SCREEN_DEPTH = 51,
    DIFFICULTY_LEVEL = 54,
    SUBTITLES = 55,
    AUDIO_QUALITY = 56,
    GRAVITY_SCALE = 63,
    EASY_LEVEL = 64,
    MEDIUM_LEVEL = 65,
    HARD_LEVEL = 66,
    USER_DEFINE = 67,
    AI_DEFINE = 68,
};

// Entries with a bare number have no case of their own: readSetting sends them to its default
// branch, and saving leaves their lines out. The performance keywords are listed here as well so
// that writeTemplateLine can recognise them; in the settings file they change nothing.
const KeywordEntry CONFIG_KEYWORDS[] = {
    {"}", CLOSE_BRACE},
    {"{", OPEN_BRACE},
    {"Processor_Speed", PROCESSOR_SPEED},
    {"D3D_Driver_Name", D3D_DRIVER_NAME},
    {"ForceFeedback_Gain", FORCE_FEEDBACK_GAIN},
    {"Cb_Wave_Directory", CB_WAVE_DIRECTORY},
    {"Master_Volume", MASTER_VOLUME},
    {"Speech_Volume", SPEECH_VOLUME},
    {"SFX_Volume", SFX_VOLUME},
    {"Music_Volume", MUSIC_VOLUME},
    {"Profanity", PROFANITY},
    {"WaterReflections", WATER_REFLECTIONS},
    {"EnvironmentMaps", ENVIRONMENT_MAPS},
    {"LightMaps", LIGHT_MAPS},
    {"RearViewMirror", REAR_VIEW_MIRROR},
    {"LensFlares", LENS_FLARES},
    {"SkidMarks", SKID_MARKS},
    {"Shadow_Detail", SHADOW_DETAIL},
    {"BumpMaps", BUMP_MAPS},
    {"TriLinearFiltering", TRILINEAR_FILTERING},
    {"MIPMapping", MIP_MAPPING},
    {"AntiAliasing", ANTI_ALIASING},
    {"VehicleDetail", VEHICLE_DETAIL},
    {"EffectsDetail", EFFECTS_DETAIL},
    {"CarDetailSliderLevel", CAR_DETAIL_SLIDER},
    {"SpecialEffectsSliderLevel", SPECIAL_EFFECTS_SLIDER},
    {"Far_Clipping_Plane", FAR_CLIPPING_PLANE},
    {"Detailed_Lighting_Effect", DETAILED_LIGHTING},
    {"Collision", COLLISION},
    {"Gear-Gear", GEAR_GEAR},
    {"Bullet-Gear", BULLET_GEAR},
    {"Bullet-Building", BULLET_BUILDING},
    {"FrameRate", FRAME_RATE},
    {"Validate", VALIDATE},
    {"TextureLog", TEXTURE_LOG},
    {"FullScreen-Mode", FULL_SCREEN_MODE},
    {"BlitFill", BLIT_FILL},
    {"Path", PATH},
    {"Objects", OBJECTS},
    {"Terrains", TERRAINS},
    {"Missions", MISSIONS},
    {"Audio", AUDIO},
    {"Voiceover", VOICEOVER},
    {"Textures", TEXTURES},
    {"Ascii", ASCII},
    {"Script", SCRIPT},
    {"InterpolationLoopback", INTERPOLATION_LOOPBACK},
    {"Display_Device_Index", DISPLAY_DEVICE_INDEX},
    {"Screen_Width", SCREEN_WIDTH},
    {"Screen_Height", SCREEN_HEIGHT},
    {"Screen_Depth", SCREEN_DEPTH},
    {"Traffic", 52},
    {"Vegetation", 53},
    {"Difficulty_Level", DIFFICULTY_LEVEL},
    {"Subtitles", SUBTITLES},
    {"Audio_Quality", AUDIO_QUALITY},
    {"Special_Effects", 57},
    {"Cars", 58},
    {"World", 59},
    {"Lighting", 60},
    {"Physics", 61},
    {"Custom_Settings", 62},
    {"Easy_Level", EASY_LEVEL},
    {"Medium_Level", MEDIUM_LEVEL},
    {"Hard_Level", HARD_LEVEL},
    {"User_Define", USER_DEFINE},
    {"AI_Define", AI_DEFINE},
    {"Gravity_Scale", GRAVITY_SCALE},
    {nullptr, END},
};
const KeywordTable gConfigTable(CONFIG_KEYWORDS);

// The subset that readPerformance acts on, plus braces. A keyword added here needs a case there
// too.
const KeywordEntry PERFORMANCE_KEYWORDS[] = {
    {"}", CLOSE_BRACE},
    {"{", OPEN_BRACE},
    {"Far_Clipping_Plane", FAR_CLIPPING_PLANE},
    {"SpecialEffectsSliderLevel", SPECIAL_EFFECTS_SLIDER},
    {"CarDetailSliderLevel", CAR_DETAIL_SLIDER},
    {"Detailed_Lighting_Effect", DETAILED_LIGHTING},
    {"WaterReflections", WATER_REFLECTIONS},
    {"EnvironmentMaps", ENVIRONMENT_MAPS},
    {"LightMaps", LIGHT_MAPS},
    {"LensFlares", LENS_FLARES},
    {"SkidMarks", SKID_MARKS},
    {"TriLinearFiltering", TRILINEAR_FILTERING},
    {"AntiAliasing", ANTI_ALIASING},
    {nullptr, END},
};
const KeywordTable gPerformanceTable(PERFORMANCE_KEYWORDS);

// Reads an integer value; the target keeps its value when there is none.
void readInt(CRecordCursor& cursor, int32_t& value)
{
    int read = 0;
    if (recScanf(cursor, "%i", &read) == 1)
    {
        value = read;
    }
}

// Any non-zero number sets the flag, so 2 counts as true; without a number the flag keeps its
// value.
void readFlag(CRecordCursor& cursor, bool& flag)
{
    int read = 0;
    if (recScanf(cursor, "%i", &read) == 1)
    {
        flag = read != 0;
    }
}

// The format must hold exactly one float conversion, since success is a count of 1. The
// performance file passes "%f", the difficulty file " = %f" for its equals sign.
void readFloat(CRecordCursor& cursor, const char* format, float& value)
{
    float read = 0.0f;
    if (recScanf(cursor, format, &read) == 1)
    {
        value = read;
    }
}

void reportLongValue(const char* fileName, const char* keyword)
{
    // snprintf cuts the text to this size, so a long file name shortens the message instead of
    // overrunning it.
    char message[160];
    std::snprintf(message, sizeof message,
                  "%s: the value of %s is longer than %zu characters and is ignored", fileName,
                  keyword, CGameConfig::MAX_TEXT_VALUE);
    showMessageBox(message, "");
}

// A "%s" value: one white-space-free word. A recScanf line holds at most 1023 characters, so
// the word always fits the buffer; words too long for the record's texts are refused.
void readWord(const char* fileName, const char* keyword, CRecordCursor& cursor, std::string& value)
{
    char word[1024];
    if (recScanf(cursor, "%1023s", word) != 1)
    {
        return;
    }
    // A word of exactly MAX_TEXT_VALUE characters is still accepted. A refused word has already
    // been consumed, so parsing goes on behind it and the old value stays.
    if (std::strlen(word) > CGameConfig::MAX_TEXT_VALUE)
    {
        reportLongValue(fileName, keyword);
        return;
    }
    value = word;
}

// The rest of the line: bytes below 32 (as signed bytes, so 0x80..0xFF too) are skipped, then
// everything from 32 up is taken.
void readRestOfLine(const char* fileName, CRecordCursor& cursor, std::string& value)
{
    // Reads the byte under the cursor, which is why both loops below ask atEnd first.
    const auto below32 = [&cursor] { return static_cast<signed char>(*cursor.position) < 32; };
    // A space is 32 and so belongs to the value: a tab before "Card A" is dropped, a space before
    // it is kept. A zero byte stops the skipping, and the value then comes out empty.
    while (!cursor.atEnd() && *cursor.position != 0 && below32())
    {
        ++cursor.position;
    }
    const uint8_t* start = cursor.position;
    // Ends at the first byte below 32, which takes in tabs, carriage returns and line feeds, so a
    // CR LF line end never gets into the value.
    while (!cursor.atEnd() && !below32())
    {
        ++cursor.position;
    }
    const auto length = static_cast<size_t>(cursor.position - start);
    if (length > CGameConfig::MAX_TEXT_VALUE)
    {
        reportLongValue(fileName, "D3D_Driver_Name");
        return;
    }
    // Copies the bytes out, as start points into the record. Unlike a missing word in readWord, an
    // empty result does overwrite the old value.
    value.assign(reinterpret_cast<const char*>(start), length);
}

} // namespace

CGameConfig::CGameConfig() : CNamedObject(nullptr) {}

// Fails only when a record can't be had; values that are missing or can't be parsed don't make it
// return false. The settings are already applied when a missing performance file makes it fail.
bool CGameConfig::loadFile()
{
    {
        // The inner scope lets go of the settings record before the performance record is opened.
        const CRecord settings(configFileName);
        if (!settings)
        {
            showMessageBox("I can't find the config file " + configFileName, "");
            return false;
        }
        CRecordCursor cursor = settings.cursor();
        readSettings(configFileName.c_str(), cursor);
    }
    CRecord performance(PERFORMANCE_FILE);
    if (!performance)
    {
        // Opening for writing creates the empty file and closing it at once leaves it ready for
        // the second attempt. If creation fails, the message still appears and that attempt
        // decides the result.
        if (FILE* created = openFile(PERFORMANCE_FILE, "w"))
        {
            std::fclose(created);
        }
        showMessageBox(std::string("I can't find the performance settings file ") +
                           PERFORMANCE_FILE + ".  Creating an empty one...",
                       "");
        // With no keywords to read, the performance fields simply keep the values they had.
        performance = CRecord(PERFORMANCE_FILE);
        if (!performance)
        {
            return false;
        }
    }
    CRecordCursor cursor = performance.cursor();
    readPerformance(cursor);
    return true;
}

// Each case has to take its own value off the cursor, because the next search starts wherever that
// case stopped.
void CGameConfig::readSettings(const char* fileName, CRecordCursor& cursor)
{
    for (int32_t code = gConfigTable.nextKeyword(cursor); code != END;
         code = gConfigTable.nextKeyword(cursor))
    {
        readSetting(code, fileName, cursor);
    }
}

void CGameConfig::readSetting(int32_t code, const char* fileName, CRecordCursor& cursor)
{
    // Scratch for numbers that are discarded or need converting before they reach a field.
    int value = 0;
    switch (code)
    {
    case D3D_DRIVER_NAME:
        // Taken as the rest of the line, since a driver name may contain spaces that readWord
        // would stop at.
        readRestOfLine(fileName, cursor, displayDriverName);
        break;
    case FORCE_FEEDBACK_GAIN:
        readFlag(cursor, forceFeedback);
        break;
    case CB_WAVE_DIRECTORY:
        readWord(fileName, "Cb_Wave_Directory", cursor, soundBankDirectory);
        break;
    case MASTER_VOLUME:
        readInt(cursor, masterVolume);
        break;
    case SPEECH_VOLUME:
        readInt(cursor, speechVolume);
        break;
    case SFX_VOLUME:
        readInt(cursor, effectsVolume);
        break;
    case MUSIC_VOLUME:
        readInt(cursor, musicVolume);
        break;
    case PROFANITY:
        readFlag(cursor, profanity);
        break;
    case REAR_VIEW_MIRROR:
    case BUMP_MAPS:
    case INTERPOLATION_LOOPBACK:
        readInt(cursor, value); // read and discarded
        break;
    case SHADOW_DETAIL:
        readInt(cursor, shadowDetail);
        break;
    case MIP_MAPPING:
        readFlag(cursor, mipMapping);
        break;
    case VEHICLE_DETAIL:
        readInt(cursor, vehicleDetail);
        // Clamped after reading, so 5 becomes 2 and -1 becomes 0. With no number on the line, the
        // old value is clamped instead.
        vehicleDetail = std::clamp(vehicleDetail, 0, 2);
        break;
    case EFFECTS_DETAIL:
        readInt(cursor, effectsDetail);
        effectsDetail = std::clamp(effectsDetail, 0, 2);
        break;
    case COLLISION:
        readCollisionBlock(cursor);
        break;
    case FRAME_RATE:
        readFlag(cursor, frameRateDisplay);
        break;
    case VALIDATE:
        readFlag(cursor, validate);
        break;
    case TEXTURE_LOG:
        readFlag(cursor, textureLog);
        break;
    case FULL_SCREEN_MODE:
        if (recScanf(cursor, "%i", &value) == 1)
        {
            // The file states full screen while the field states the opposite: 1 gives false, 0
            // gives true.
            windowed = value == 0;
        }
        break;
    case BLIT_FILL:
        readFlag(cursor, blitFill);
        break;
    case PATH:
        readPathBlock(fileName, cursor);
        break;
    case DISPLAY_DEVICE_INDEX:
        readInt(cursor, displayDeviceIndex);
        break;
    case SCREEN_WIDTH:
        readInt(cursor, screenWidth);
        break;
    case SCREEN_HEIGHT:
        readInt(cursor, screenHeight);
        break;
    case SCREEN_DEPTH:
        readInt(cursor, screenDepth);
        break;
    case DIFFICULTY_LEVEL:
        readInt(cursor, difficultyLevel);
        // Runs for each such keyword, even when its number is missing. The file fills the factors
        // of all three levels, so it doesn't depend on the level just read.
        readDifficultyFile();
        break;
    case SUBTITLES:
        readInt(cursor, value);
        // The number is consumed, but subtitles stay off whatever it says.
        subtitles = false;
        break;
    case AUDIO_QUALITY:
        readInt(cursor, audioQuality);
        break;
    case GRAVITY_SCALE:
    {
        float scale = 0.0f;
        if (recScanf(cursor, "%f", &scale) == 1)
        {
            // A scale of 1.5 gives 14.7, and -14.7 in the vector's y. saveFile divides by the same
            // unit to get the scale back.
            gGravity = GRAVITY_UNIT * scale;
            gGravityVector[1] = -gGravity;
        }
        break;
    }
    default: // the performance file's keywords, the other files' blocks, braces
        break;
    }
}

// block -> "{" (("Gear-Gear" | "Bullet-Gear" | "Bullet-Building") int | other)* "}"
void CGameConfig::readCollisionBlock(CRecordCursor& cursor)
{
    // Takes the opening brace. Its code isn't checked, so whatever keyword comes first in the
    // block is used up here.
    gConfigTable.nextKeyword(cursor);
    // Stopping at END as well lets a block without a closing brace finish at the end of the
    // record.
    for (int32_t code = gConfigTable.nextKeyword(cursor); code != END && code != CLOSE_BRACE;
         code = gConfigTable.nextKeyword(cursor))
    {
        if (code == GEAR_GEAR)
        {
            readFlag(cursor, vehicleCollisions);
        }
        else if (code == BULLET_GEAR)
        {
            readFlag(cursor, bulletVehicleCollisions);
        }
        else if (code == BULLET_BUILDING)
        {
            readFlag(cursor, bulletBuildingCollisions);
        }
    }
}

// Maps a path keyword to the member it fills, so that readPathBlock needs one branch for all of
// them. The pointer leads into this object and is valid only as long as it lives; null means the
// keyword names no directory.
std::string* CGameConfig::directoryOf(int32_t code)
{
    switch (code)
    {
    case OBJECTS:
        return &objectsDirectory;
    case TERRAINS:
        return &terrainsDirectory;
    case MISSIONS:
        return &missionsDirectory;
    case AUDIO:
        return &audioDirectory;
    case VOICEOVER:
        return &voiceoverDirectory;
    case TEXTURES:
        return &texturesDirectory;
    case ASCII:
        return &asciiDirectory;
    case SCRIPT:
        return &scriptDirectory;
    default:
        return nullptr;
    }
}

// block -> "{" (("Objects" | "Terrains" | ... | "Script") word | other)* "}"
void CGameConfig::readPathBlock(const char* fileName, CRecordCursor& cursor)
{
    gConfigTable.nextKeyword(cursor);
    for (int32_t code = gConfigTable.nextKeyword(cursor); code != END && code != CLOSE_BRACE;
         code = gConfigTable.nextKeyword(cursor))
    {
        if (std::string* directory = directoryOf(code))
        {
            // keywordOf supplies the spelling for the message about an overlong value.
            readWord(fileName, gConfigTable.keywordOf(code), cursor, *directory);
        }
    }
}

void CGameConfig::readPerformance(CRecordCursor& cursor)
{
    for (int32_t code = gPerformanceTable.nextKeyword(cursor); code != END;
         code = gPerformanceTable.nextKeyword(cursor))
    {
        int32_t value = 0;
        switch (code)
        {
        case WATER_REFLECTIONS:
        case ENVIRONMENT_MAPS:
        case LIGHT_MAPS:
            // Read, but these effects stay off.
            readInt(cursor, value);
            // Any one of the three keywords clears all three flags.
            waterReflections = environmentMaps = lightMaps = false;
            break;
        case LENS_FLARES:
            readFlag(cursor, lensFlares);
            break;
        case SKID_MARKS:
            readFlag(cursor, skidMarks);
            break;
        case TRILINEAR_FILTERING:
            readFlag(cursor, trilinearFiltering);
            break;
        case ANTI_ALIASING:
            readFlag(cursor, antialiasing);
            break;
        case CAR_DETAIL_SLIDER:
            readFloat(cursor, "%f", carDetailSlider);
            break;
        case SPECIAL_EFFECTS_SLIDER:
            readFloat(cursor, "%f", specialEffectsSlider);
            break;
        case FAR_CLIPPING_PLANE:
            // Starting from the current value keeps it when the line has no number. The cast below
            // keeps the low 16 bits, so 70000 would be stored as 4464.
            value = farClippingPlane;
            readInt(cursor, value);
            farClippingPlane = static_cast<uint16_t>(value);
            break;
        case DETAILED_LIGHTING:
            readFlag(cursor, detailedLighting);
            break;
        default: // braces
            break;
        }
    }
}

// A missing difficulty file is no error and gives no message: the damage factors stay as they are.
void CGameConfig::readDifficultyFile()
{
    const CRecord difficulty(difficultyFileName);
    if (difficulty)
    {
        CRecordCursor cursor = difficulty.cursor();
        readDifficulty(cursor);
    }
}

// The factors lie in pairs per level, user first and AI second. An opponent takes the user factor
// and the player the AI one: at level 1 that is index 2 for an opponent and 3 otherwise. A level
// outside 0 to 2 gives index 2 to both sides.
float CGameConfig::getDamageScale(bool opponent) const
{
    if (difficultyLevel < 0 || difficultyLevel > 2)
    {
        return damageFactors[2];
    }
    return damageFactors[2 * difficultyLevel + (opponent ? 0 : 1)];
}

// file -> (("Easy_Level" | "Medium_Level" | "Hard_Level") "{" (("User_Define" | "AI_Define")
//          "=" float | other)* "}" | other)*
void CGameConfig::readDifficulty(CRecordCursor& cursor)
{
    for (int32_t code = gConfigTable.nextKeyword(cursor); code != END;
         code = gConfigTable.nextKeyword(cursor))
    {
        // Keywords outside a level block are passed over.
        if (code != EASY_LEVEL && code != MEDIUM_LEVEL && code != HARD_LEVEL)
        {
            continue;
        }
        // Hard_Level is 66, so its pair starts at 2 * (66 - 64) = 4 and fills indices 4 and 5.
        float* factors = &damageFactors[2 * (code - EASY_LEVEL)]; // user, then AI
        gConfigTable.nextKeyword(cursor);
        for (int32_t inner = gConfigTable.nextKeyword(cursor); inner != END && inner != CLOSE_BRACE;
             inner = gConfigTable.nextKeyword(cursor))
        {
            if (inner == USER_DEFINE)
            {
                // Without the equals sign or the number, the factor keeps its earlier value.
                readFloat(cursor, " = %f", factors[0]);
            }
            else if (inner == AI_DEFINE)
            {
                readFloat(cursor, " = %f", factors[1]);
            }
        }
    }
}

// The template decides which lines are written and in what order, so a setting it doesn't mention
// isn't saved.
bool CGameConfig::saveFile()
{
    CRecord settingsTemplate(TEMPLATE_FILE);
    if (!settingsTemplate)
    {
        // Without a template there is nothing to rebuild, which counts as success.
        return true;
    }
    // The text is built in memory and replaces the template whole: a failed save keeps the old
    // file, and nothing is written through a name already on the disk.
    char* buffer = nullptr;
    size_t size = 0;
    // The stream sets buffer and size reliably only on a flush or close, so they are used after
    // fclose and not before.
    FILE* out = open_memstream(&buffer, &size);
    if (out == nullptr)
    {
        showMessageBox("no memory for the settings text", "CGameConfig::saveFile");
        return false;
    }
    CRecordCursor cursor = settingsTemplate.cursor();
    for (int32_t code = gConfigTable.nextKeyword(cursor); code != END;
         code = gConfigTable.nextKeyword(cursor))
    {
        writeTemplateLine(out, code, cursor);
    }
    // Leaves a blank line at the end. Blank lines of the template aren't copied, so repeated saves
    // don't pile them up.
    std::fputc('\n', out);
    // Asked before fclose, after which the stream can't be used. Kept apart from the close result
    // so that the stream is closed even after a write error.
    const bool written = std::ferror(out) == 0;
    const bool closed = std::fclose(out) == 0;
    // The cursor walks this record's bytes, so the release has to wait until the loop is done.
    settingsTemplate.release();
    purgeRecord(TEMPLATE_FILE); // the next load reads the new file
    // Filled in advance because a failed write or close skips replaceFile, and the message box
    // still needs a text.
    std::string error = "cannot write \"" + std::string(TEMPLATE_FILE) + "\"";
    const bool replaced = written && closed && replaceFile(TEMPLATE_FILE, buffer, size, error);
    // The memory stream's buffer belongs to the caller, on failure too, and may go only after
    // replaceFile has used it.
    std::free(buffer);
    if (!replaced)
    {
        showMessageBox(error, "CGameConfig::saveFile");
        return false;
    }
    return true;
}

// Gives the current value of a setting that saving takes from this object, with flags as 0 or 1.
// For other codes it returns false and leaves value untouched.
bool CGameConfig::liveValue(int32_t code, int32_t& value) const
{
    switch (code)
    {
    case MASTER_VOLUME:
        value = masterVolume;
        return true;
    case SPEECH_VOLUME:
        value = speechVolume;
        return true;
    case SFX_VOLUME:
        value = effectsVolume;
        return true;
    case MUSIC_VOLUME:
        value = musicVolume;
        return true;
    case WATER_REFLECTIONS:
        value = waterReflections;
        return true;
    case ENVIRONMENT_MAPS:
        value = environmentMaps;
        return true;
    case LIGHT_MAPS:
        value = lightMaps;
        return true;
    case LENS_FLARES:
        value = lensFlares;
        return true;
    case SKID_MARKS:
        value = skidMarks;
        return true;
    case TRILINEAR_FILTERING:
        value = trilinearFiltering;
        return true;
    case MIP_MAPPING:
        value = mipMapping;
        return true;
    case ANTI_ALIASING:
        value = antialiasing;
        return true;
    case SHADOW_DETAIL:
        value = shadowDetail;
        return true;
    case VEHICLE_DETAIL:
        value = vehicleDetail;
        return true;
    case EFFECTS_DETAIL:
        value = effectsDetail;
        return true;
    default:
        return false;
    }
}

namespace
{

// Keywords whose line is written back with the template's own integer value.
bool keepsTemplateValue(int32_t code)
{
    switch (code)
    {
    case PROCESSOR_SPEED:
    case FORCE_FEEDBACK_GAIN:
    case PROFANITY:
    case DISPLAY_DEVICE_INDEX:
    case REAR_VIEW_MIRROR:
    case BUMP_MAPS:
    case FAR_CLIPPING_PLANE:
    case DETAILED_LIGHTING:
    case FULL_SCREEN_MODE:
    case BLIT_FILL:
    case SCREEN_WIDTH:
    case SCREEN_HEIGHT:
    case SCREEN_DEPTH:
    case DIFFICULTY_LEVEL:
    case SUBTITLES:
        return true;
    default:
        return false;
    }
}

// The keyword, two tabs, the value and what followed it on the template's line (its comment),
// without the carriage return of a CR LF line end.
void writeLine(FILE* out, int32_t code, const char* value, std::string rest)
{
    // The text after the value keeps its own leading blanks, so nothing is put between them: with
    // a live volume of 65, a template line "Master_Volume 80 ; loud" becomes the keyword, two tabs
    // and "65 ; loud".
    if (!rest.empty() && rest.back() == '\r')
    {
        rest.pop_back();
    }
    std::fprintf(out, "%s\t\t%s%s\n", gConfigTable.keywordOf(code), value, rest.c_str());
}

} // namespace

// line -> keyword value rest-of-line; each written keyword's line is rebuilt, the rest dropped
void CGameConfig::writeTemplateLine(FILE* out, int32_t code, CRecordCursor& cursor) const
{
    // Both start empty because they are written even when the scan finds nothing. The width 1023
    // in the formats leaves room for the terminator.
    char value[1024] = "";
    char rest[1024] = "";
    if (code == CB_WAVE_DIRECTORY)
    {
        // The bracket conversion skips no blanks, so the spacing before a comment survives, and it
        // stops before the line feed. The word is the template's own, not soundBankDirectory.
        recScanf2(cursor, "%1023s%1023[^\n]", value, rest);
        writeLine(out, code, value, rest);
        return;
    }
    if (code == GRAVITY_SCALE)
    {
        float scale = 0.0f;
        // The scanned number only moves the cursor past the old value; what gets written comes
        // from gGravity.
        recScanf2(cursor, "%f%1023[^\n]", &scale, rest);
        // The default gravity of 19.6 is written as "2.00"; anything finer than two decimals is
        // rounded away.
        std::snprintf(value, sizeof value, "%.2f", gGravity / GRAVITY_UNIT);
        writeLine(out, code, value, rest);
        return;
    }
    int32_t live = 0;
    // Asked first, so a live value would win over the template's for a code in both lists.
    const bool fromRecord = liveValue(code, live);
    if (!fromRecord && !keepsTemplateValue(code))
    {
        return;
    }
    int templateValue = 0;
    // The old number is scanned even when a live value replaces it, since otherwise it would end
    // up in rest and be written a second time.
    recScanf2(cursor, "%i%1023[^\n]", &templateValue, rest);
    std::snprintf(value, sizeof value, "%d", fromRecord ? live : templateValue);
    writeLine(out, code, value, rest);
}

// Overwrites gGameConfig without looking at it, so an existing configuration has to be destroyed
// first.
bool createGameConfig()
{
    gGameConfig = new CGameConfig;
    if (!gGameConfig->loadFile())
    {
        // Clears the pointer as well, so after a failed load gGameConfig is null and not half
        // filled.
        destroyGameConfig();
        return false;
    }
    return true;
}

// Does nothing when there is no configuration, so a second call is harmless.
void destroyGameConfig()
{
    if (gGameConfig != nullptr)
    {
        gGameConfig->release();
        gGameConfig = nullptr;
    }
}
