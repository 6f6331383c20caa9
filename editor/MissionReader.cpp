/*
 * Reads a mission text block by block through one cursor and applies the values to the view, the
 * world, the terrain's water settings and the editor's globals. Most readers note the cursor's
 * position and go back to it when their block does not match, which lets blocks be optional and
 * lets one block be tried in several layouts. readMissionText fixes the order: a missing required
 * block stops at once, while an optional block that does not read is left in place and found by
 * the check for the end of the text. Blocks are applied as they read, so undoing a stopped load is
 * the caller's work, and the terrain file comes last.
 */
#include "ai/CAIMesh.h"
#include "core/CEntity.h"
#include "core/CObjectHeader.h"
#include "editor/CEditorView.h"
#include "editor/CLightObject.h"
#include "editor/CMissionCursor.h"
#include "editor/CSurfaceQualityEditor.h"
#include "editor/EditorGlobals.h"
#include "editor/MissionFile.h"
#include "editor/WindowChrome.h"
#include "editor/tools/CEditPath.h"
#include "editor/tools/CEditRoad.h"
#include "editor/tools/RoadTypes.h"
#include "objects/CActor.h"
#include "objects/CTree.h"
#include "objects/CTreeManager.h"
#include "platform/CPlatform.h"
#include "platform/Files.h"
#include "terrain/CTerrain.h"
#include "vehicles/CCombatVehicle.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <strings.h>

namespace
{

// The World_Data values of every layout; which of them a layout has depends on its level.
struct WorldValues
{
    // Values are gathered here first and reach the view only through applyLightFields, so a layout
    // that fails halfway changes nothing in the editor.
    FogRecord fog;
    FogRecord undergroundFog;
    SunLight sun;
    double undergroundAmbient = 0.0;
    double undergroundDiffuse = 0.0;
    uint8_t undergroundColour[3] = {};
};

// The keywords of a fog: the fog above ground, or underground with its prefix.
struct FogKeywords
{
    std::string_view minimum, maximum, intensity;
    std::string_view colour[4]; // red, green, blue, alpha
    std::string_view altitude;
};

constexpr FogKeywords FOG = {"Fog_Min:",
                             "Fog_Max:",
                             "Fog_Intensity:",
                             {"Fog_Red:", "Fog_Green:", "Fog_Blue:", "Fog_Alpha:"},
                             "Fog_Altitude:"};
constexpr FogKeywords UNDERGROUND_FOG = {"Underground_Fog_Min:",
                                         "Underground_Fog_Max:",
                                         "Underground_Fog_Intensity:",
                                         {"Underground_Fog_Red:", "Underground_Fog_Green:",
                                          "Underground_Fog_Blue:", "Underground_Fog_Alpha:"},
                                         "Underground_Fog_Altitude:"};

// The red, green and blue keywords of a light.
using ColourKeywords = std::string_view[3];
constexpr ColourKeywords LIGHT_COLOUR = {"Light_Red:", "Light_Green:", "Light_Blue:"};
constexpr ColourKeywords UNDERGROUND_LIGHT_COLOUR = {
    "Underground_Light_Red:", "Underground_Light_Green:", "Underground_Light_Blue:"};

// A colour is read as an integer and its low 8 bits are used.
bool readFogColour(CMissionCursor& in, const FogKeywords& keywords, FogRecord& fog)
{
    // The four values wait in this array until all have been read, so a failure leaves the fog's
    // colour as it was.
    int32_t colour[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        if (!in.keyAnyBase(keywords.colour[i], colour[i], ANY_INTEGER))
        {
            return false;
        }
    }
    // The cast keeps the value modulo 256: 300 becomes 44 and -1 becomes 255.
    fog.red = static_cast<uint8_t>(colour[0]);
    fog.green = static_cast<uint8_t>(colour[1]);
    fog.blue = static_cast<uint8_t>(colour[2]);
    fog.alpha = static_cast<uint8_t>(colour[3]);
    return true;
}

bool readFog(CMissionCursor& in, const FogKeywords& keywords, FogRecord& fog, bool withAltitude)
{
    // The && chain is the order of the lines in the file and stops at the first that does not
    // read. Without withAltitude the altitude line is not looked for and fog.altitude keeps the
    // value it came with.
    return in.keyFloat(keywords.minimum, fog.minimum, DISTANCE) &&
           in.keyFloat(keywords.maximum, fog.maximum, DISTANCE) &&
           in.keyFloat(keywords.intensity, fog.intensity, DISTANCE) &&
           readFogColour(in, keywords, fog) &&
           (!withAltitude || in.keyFloat(keywords.altitude, fog.altitude, COORDINATE));
}

bool readColour3(CMissionCursor& in, const ColourKeywords& keywords, uint8_t colour[3])
{
    for (int i = 0; i < 3; ++i)
    {
        int32_t value = 0;
        if (!in.keyDecimal(keywords[i], value, ANY_INTEGER))
        {
            return false;
        }
        // Stored one by one, so a missing blue leaves red and green already written; callers pass
        // scratch values that are dropped on failure.
        colour[i] = static_cast<uint8_t>(value);
    }
    return true;
}

// The fog and light fields of layouts 1 to 3 (level 1 to 3), without the closing brace.
bool readLightFields(CMissionCursor& in, int level, WorldValues& values)
{
    // Each level adds to the one below: level 1 has a fog without altitude and the sun, level 2
    // adds the altitude and the whole underground fog, level 3 adds the underground light after
    // the sun.
    if (!readFog(in, FOG, values.fog, level >= 2))
    {
        return false;
    }
    if (level >= 2 && !readFog(in, UNDERGROUND_FOG, values.undergroundFog, true))
    {
        return false;
    }
    // The sun takes its levels limited to 0 to 1.
    SunLight& sun = values.sun;
    // These are read as any number, since a level outside the sun's range is limited later and
    // need not stop the load.
    if (!in.keyFloat("Light_Ambiant:", sun.ambient, ANY_NUMBER) ||
        !in.keyFloat("Light_Diffuse:", sun.diffuse, ANY_NUMBER) ||
        !in.keyFloat("Light_X:", sun.direction.x, COORDINATE) ||
        !in.keyFloat("Light_Y:", sun.direction.y, COORDINATE) ||
        !in.keyFloat("Light_Z:", sun.direction.z, COORDINATE) ||
        !readColour3(in, LIGHT_COLOUR, sun.colour))
    {
        return false;
    }
    if (level < 3)
    {
        return true;
    }
    return in.keyDouble("Underground_Light_Ambiant:", values.undergroundAmbient, BYTE_VALUE) &&
           in.keyDouble("Underground_Light_Diffuse:", values.undergroundDiffuse, BYTE_VALUE) &&
           readColour3(in, UNDERGROUND_LIGHT_COLOUR, values.undergroundColour);
}

// Touches only what the level has: after a level 1 block the view keeps its underground fog and
// underground light, and after level 2 its underground light.
void applyLightFields(CTerrainEditorView& view, int level, const WorldValues& values)
{
    FogRecord fog = values.fog;
    if (level == 1)
    {
        FogRecord current;
        view.getFog(&current);
        fog.altitude = current.altitude; // that layout has no altitude
    }
    view.setFog(&fog);
    const SunLight& sun = values.sun;
    view.sun.set(sun.ambient, sun.diffuse, sun.direction, sun.colour[0], sun.colour[1],
                 sun.colour[2]);
    if (level >= 2)
    {
        view.setUndergroundFog(&values.undergroundFog);
    }
    if (level >= 3)
    {
        view.undergroundAmbient = values.undergroundAmbient;
        view.undergroundDiffuse = values.undergroundDiffuse;
        std::memcpy(view.undergroundColour, values.undergroundColour, 3);
    }
}

// As snprintf(field, size, "%s", text.c_str()): cut to size - 1 characters or at a zero byte.
void copyName(char* field, size_t size, const std::string& text)
{
    // The count stops at the first zero byte of the text, and size - 1 leaves room for the
    // terminator: with a field of 16, a text of 20 characters keeps 15 and the zero goes to
    // field[15]. A size of 0 would wrap round, so the field must hold at least one character.
    const size_t length = std::min(std::strlen(text.c_str()), size - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

// A file's name alone, as the records are named: no folder, no drive, and neither "." nor "..",
// which name folders.
bool isPlainFileName(const std::string& name)
{
    // Any "/", "\" or ":" is refused, and so is ".." anywhere in the name: "sky.tga" passes, while
    // "maps/sky.tga", "C:sky.tga" and "a..b" do not.
    return name != "." && name.find_first_of("/\\:") == std::string::npos &&
           name.find("..") == std::string::npos;
}

// A reflection map is a texture among the records, named by a plain file name; the reader stops
// at a name that is not one rather than keep a path it would hand to the file system.
bool readReflectionMap(CMissionCursor& in, std::string_view keyword, std::string& name)
{
    // The name may have at most TEXTURE_NAME_SIZE - 1 characters, so copyName later stores it
    // without cutting it.
    if (!in.match(keyword) || !in.readToken(name, TEXTURE_NAME_SIZE - 1))
    {
        return false;
    }
    if (isPlainFileName(name))
    {
        return true;
    }
    // The cursor stands just behind the name, so going back by its length makes the refusal point
    // at the name itself. The refusal stays with the cursor, and stopped prefers it to its general
    // message.
    return in.refuse(std::string(keyword) + " " + name +
                         " is not a plain file name: a reflection map is a texture of the data "
                         "files",
                     in.position() - name.size());
}

// The current layout: description, flags, the layout-3 fields, clipping and reflections, weather.
bool readCurrentLayout(CMissionCursor& in, CTerrainEditorView& view)
{
    CMissionWorld& world = *view.world();
    size_t start = in.position();
    std::string description;
    if (!in.match("Mission_Description:") ||
        !in.readQuoted(description, MISSION_DESCRIPTION_SIZE - 1))
    {
        // The description is optional: when it does not read, the cursor goes back so that the
        // flags are looked for from the same place.
        in.restore(start);
        description = "Untitled Mission";
    }
    if (description.find('\0') != std::string::npos)
    {
        // The description is kept as a C string: a zero byte would cut it short at the next save.
        return in.refuse("Mission_Description: holds a zero byte, which a description cannot hold",
                         in.position() - 1);
    }
    copyName(world.description, sizeof world.description, description);

    // The two flags count as a pair. If the second does not read, the cursor returns to before the
    // first and both are 0, even when the first had a value.
    start = in.position();
    int32_t instantAction = 0;
    int32_t underground = 0;
    if (!in.keyDecimal("Instant_Action:", instantAction, ANY_INTEGER) ||
        !in.keyDecimal("Underground:", underground, ANY_INTEGER))
    {
        in.restore(start);
        instantAction = 0;
        underground = 0;
    }
    world.instantAction = instantAction;
    world.underground = underground;

    WorldValues values;
    int32_t clipping = 0;
    int32_t undergroundClipping = 0;
    int32_t reflections = 0;
    std::string reflectionMap;
    std::string undergroundReflectionMap;
    // The fields must come in just this order, and the first one that does not read ends the
    // chain. The outcome is kept rather than returned, because the weather words are still looked
    // for and the view is changed only at the end.
    const bool complete =
        readLightFields(in, 3, values) &&
        in.keyDecimal("Clipping_Plane:", clipping, CLIPPING_DISTANCE) &&
        in.keyDecimal("Underground_Clipping_Plane:", undergroundClipping, CLIPPING_DISTANCE) &&
        in.keyDecimal("Reflections:", reflections, ANY_INTEGER) &&
        readReflectionMap(in, "Reflection_Map:", reflectionMap) &&
        readReflectionMap(in, "Underground_Reflection_Map:", undergroundReflectionMap);

    // The code stored in the world is given beside each word and is not its place in the table:
    // rain stands third here and has code 0.
    static const struct
    {
        const char* keyword;
        int32_t code;
    } WEATHER[] = {{"Weather_Thunderstorm", 1},
                   {"Weather_Snowing", 2},
                   {"Weather_Raining", 0},
                   {"Weather_Windy", 3},
                   {"Weather_Bugs", 4}};
    world.weather = WEATHER_NONE;
    // Each word is tried once, in table order, and a later match replaces an earlier one:
    // "Weather_Thunderstorm Weather_Windy" ends as 3. A mission with none of the words keeps
    // WEATHER_NONE.
    for (const auto& weather : WEATHER)
    {
        if (in.match(weather.keyword))
        {
            world.weather = weather.code;
        }
    }
    in.match("}");
    // Without the full set of fields the view keeps its light, clipping and reflection settings,
    // while the description, flags and weather above are already in the world. A refused
    // reflection map still stops the load, as readMissionText asks the cursor for refusals.
    if (complete)
    {
        applyLightFields(view, 3, values);
        view.clippingPlane = clipping;
        view.undergroundClippingPlane = undergroundClipping;
        view.reflections = reflections;
        copyName(view.reflectionMap, sizeof view.reflectionMap, reflectionMap);
        copyName(view.undergroundReflectionMap, sizeof view.undergroundReflectionMap,
                 undergroundReflectionMap);
    }
    return true;
}

// World_Data in the oldest layout first: each try starts again after "{".
bool readWorldDataBlock(CMissionCursor& in, CTerrainEditorView& view)
{
    const size_t start = in.position();
    if (!in.match("World_Data") || !in.match("{"))
    {
        in.restore(start);
        return false;
    }
    // An empty block is accepted and leaves the view and world as they are.
    if (in.match("}"))
    {
        return true;
    }
    const size_t body = in.position();
    for (int level = 1; level <= 3; ++level)
    {
        in.restore(body);
        WorldValues values;
        // The closing brace is part of the test and keeps the layouts apart. For a level 2 body,
        // the level 1 try meets "Fog_Altitude:" where it wants "Light_Ambiant:" and fails; the
        // level 2 try then reads to the brace. A body with more lines after the level 3 fields
        // fails all three and goes to the current layout.
        if (readLightFields(in, level, values) && in.match("}"))
        {
            applyLightFields(view, level, values);
            return true;
        }
    }
    in.restore(body);
    return readCurrentLayout(in, view);
}

// Optional: without its header it reads nothing and succeeds.
bool readWaterBlock(CMissionCursor& in)
{
    const size_t start = in.position();
    if (!in.match("Water_File") || !in.match("{"))
    {
        // Only a missing header counts as a mission without water. Once the header matched, a
        // damaged body returns false and readMissionText stops there.
        in.restore(start);
        return true;
    }
    // All four values and the brace are read before the first setter is called, so a damaged block
    // changes no water setting.
    int32_t alpha = 0;
    float tidalFlowRate = 0.0f;
    float animationSpeed = 0.0f;
    float activationLevel = 0.0f;
    // The terrain keeps the alpha's low 8 bits and takes a negative rate or level as 0.
    if (!in.keyDecimal("Water_Alpha:", alpha, ANY_INTEGER) ||
        !in.keyFloat("Water_Tidal_Rate:", tidalFlowRate, WATER_VALUE) ||
        !in.keyFloat("Water_Anim_Rate:", animationSpeed, WATER_VALUE) ||
        !in.keyFloat("Water_Level:", activationLevel, WATER_VALUE) || !in.match("}"))
    {
        return false;
    }
    // These setters are static, so they work before the terrain file is loaded and whether or not
    // the view has a terrain. An alpha of 256 would arrive as 0.
    CTerrain::setWaterAlpha(static_cast<uint8_t>(alpha));
    CTerrain::setTidalFlowRate(tidalFlowRate);
    CTerrain::setWaterAnimationSpeed(animationSpeed);
    CTerrain::setWaterActivationLevel(activationLevel);
    return true;
}

bool readSkyBlock(CMissionCursor& in, CTerrainEditorView& view)
{
    const size_t start = in.position();
    std::string token;
    // The first layout has "Texture:" and "Geometry:". The geometry's name is read only to get
    // past it, and the horizon becomes "none" at height 0.5.
    if (in.match("Sky") && in.match("{") && in.match("Texture:") &&
        in.readToken(token, TEXTURE_NAME_SIZE - 1))
    {
        copyName(view.skyTexture, sizeof view.skyTexture, token);
        if (in.match("Geometry:") && in.readToken(token, KEYWORD_LIMIT) && in.match("}"))
        {
            copyName(view.horizonTexture, sizeof view.horizonTexture, "none");
            view.horizonHeight = 0.5f;
            return true;
        }
    }
    // The second layout starts again from the block's header. The sky texture may have been stored
    // by then, before its block was complete; when neither layout reads, the load stops and the
    // snapshot of readMissionFile puts the old name back.
    in.restore(start);
    if (in.match("Sky") && in.match("{") && in.match("Sky_Texture:") &&
        in.readToken(token, TEXTURE_NAME_SIZE - 1))
    {
        copyName(view.skyTexture, sizeof view.skyTexture, token);
        if (in.match("Horizon_Texture:") && in.readToken(token, TEXTURE_NAME_SIZE - 1))
        {
            copyName(view.horizonTexture, sizeof view.horizonTexture, token);
            // The height is taken as a token and converted here, so check can name the text and
            // its place when the number is out of range. The same token is converted again below
            // to be stored.
            if (in.match("Horizon_Height:") && in.readToken(token, KEYWORD_LIMIT) &&
                in.check(std::strtof(token.c_str(), nullptr), "Horizon_Height:", COORDINATE, token,
                         in.position() - token.size()) &&
                in.match("}"))
            {
                view.horizonHeight = std::strtof(token.c_str(), nullptr);
                return true;
            }
        }
    }
    in.restore(start);
    return false;
}

// Takes only the opening of the block. The body belongs to CSurfaceQualityEditor, and
// readMissionText chooses whether it is stored or just passed over.
bool readSurfacesHeader(CMissionCursor& in)
{
    const size_t start = in.position();
    if (in.match("Surfaces") && in.match("{"))
    {
        return true;
    }
    in.restore(start);
    return false;
}

// The terrain lies beside the mission, or among the records: its name is a plain file name that
// the terrain's name field holds, as every record name is.
bool isTerrainFileName(CMissionCursor& in, const std::string& name)
{
    // Valid only straight after the name was read, while the cursor still stands at its end.
    const size_t at = in.position() - name.size();
    if (!isPlainFileName(name))
    {
        return in.refuse("File: " + name +
                             " is not a plain file name: the terrain file lies "
                             "beside the mission",
                         at);
    }
    // A longer name is refused here because the terrain is later given it by setName and looks for
    // its file under the name it holds.
    if (name.size() > CNamedObject::NAME_LENGTH)
    {
        return in.refuse("File: " + name + " is longer than the " +
                             std::to_string(CNamedObject::NAME_LENGTH) +
                             " characters a terrain file's name holds",
                         at);
    }
    return true;
}

bool readTerrainFileBlock(CMissionCursor& in, std::string& terrainFile)
{
    const size_t start = in.position();
    std::string name;
    if (in.match("Terrain_File") && in.match("{") && in.match("File:") && in.readToken(name, 255) &&
        isTerrainFileName(in, name) && in.match("}"))
    {
        // Handed to the caller only after the closing brace matched, so a damaged block leaves the
        // earlier name.
        terrainFile = name;
        return true;
    }
    in.restore(start);
    return false;
}

bool readAudioBlock(CMissionCursor& in)
{
    const size_t start = in.position();
    if (!in.match("Audio_Data") || !in.match("{"))
    {
        in.restore(start);
        return false;
    }
    // Entries may come in any order and number, and an empty block is fine. Each one is applied at
    // once, so the last "Music_Track:" wins.
    for (;;)
    {
        std::string name;
        float first = 0.0f;
        float second = 0.0f;
        if (in.match("}"))
        {
            return true;
        }
        if (in.keyDecimal("Music_Track:", gMusicTrack, ANY_INTEGER))
        {
            continue;
        }
        if (in.match("Global_Env_Sound:") && in.readToken(name, 63) &&
            in.readFloat(first, "Global_Env_Sound:", COORDINATE) &&
            in.readFloat(second, "Global_Env_Sound:", COORDINATE))
        {
            // A sound that finds the table full, or whose name set refuses, is passed over without
            // an error, and the block goes on. With four sounds held, a fifth fails 4 < 4 and
            // leaves the count at 4. The count grows only after set accepted the record, so the
            // entries below it are all filled.
            if (gEnvSoundCount < MAX_ENV_SOUNDS &&
                gEnvSounds[gEnvSoundCount].set(name.c_str(), first, second))
            {
                ++gEnvSoundCount;
            }
            continue;
        }
        // An entry that is none of these sends the cursor back to "Audio_Data". The caller ignores
        // the false, but no later block matches that word, so the check for the end of the text
        // reports it.
        in.restore(start);
        return false;
    }
}

bool readAIMeshBlock(CMissionCursor& in, const std::string& missionPath)
{
    const size_t start = in.position();
    std::string token;
    const bool read = in.match("AI_Mesh") && in.match("{") && in.match("file:") &&
                      in.readToken(token, 255) && in.match("}");
    if (read)
    {
        // Takes the quotes off the name: from "LEVEL.aim" in quotes the last quote and whatever
        // follows it go first, then the quotes at the front, leaving LEVEL.aim. A token of two
        // quotes alone becomes empty.
        const size_t lastQuote = token.find_last_of('"');
        if (lastQuote != std::string::npos)
        {
            token.erase(lastQuote);
        }
        token.erase(0, token.find_first_not_of('"') == std::string::npos
                           ? token.size()
                           : token.find_first_not_of('"'));
        gAIMeshFileName = token;
    }
    else
    {
        // Without the block the mesh's file is named after the mission: "maps/A.msn" gives
        // "maps/A.aim". A dot counts as the start of an extension only after the last slash, so
        // "maps.old/A" gives "maps.old/A.aim" and the folder's name is not cut.
        in.restore(start);
        const size_t slash = missionPath.find_last_of('/');
        const size_t dot = missionPath.find_last_of('.');
        const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        gAIMeshFileName = (hasDot ? missionPath.substr(0, dot) : missionPath) + ".aim";
    }
    // Records that the mission names a mesh, not that the mesh loaded. The change fingerprint in
    // MissionChanges.cpp depends on this flag.
    gMissionHasAIMesh = read ? 1 : 0;
    // The block follows the terrain file, which the mesh's cell index needs. A mesh that does not
    // load has said why; the mission still loads and keeps naming it, and a batch run ends failed.
    if (!read)
    {
        // Otherwise the mesh of the mission loaded before would stay in use for this one.
        unloadAIMesh();
    }
    else if (!loadAIMesh(gAIMeshFileName.c_str()))
    {
        ++gFailedCommands;
    }
    setMenuChecks3D(gTerrainView != nullptr ? gTerrainView->world() : nullptr);
    return read;
}

bool skipLargeMeshBlock(CMissionCursor& in)
{
    const size_t start = in.position();
    if (!in.match("Large_Mesh") || !in.match("{"))
    {
        in.restore(start);
        return false;
    }
    // Shown as soon as the header matches, before the block is passed over.
    showMessageBox(
        "Warning:  this mission uses a Large Mesh.  Large Meshes are no longer supported "
        "and will not be loaded or saved.",
        "", MessageButtons::OK, MessageIcon::EXCLAMATION);
    std::string token;
    // Passes over everything up to the first token that is a lone "}"; braces inside the block are
    // not counted. If the text runs out first, the cursor goes back to the header and the load
    // stops there.
    while (in.readToken(token, SIZE_MAX))
    {
        if (token == "}")
        {
            return true;
        }
    }
    in.restore(start);
    return false;
}

// The values of one object block.
struct ObjectValues
{
    // What an object gets when its block leaves a line out: no rotation, standing at the origin,
    // and -1 for both cash values. The first three rows are the axes and the fourth is the
    // position.
    float rows[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    std::string file;
    std::string name;
    std::string driver;
    std::string driverId;
    float cash = -1.0f;
    float driverCash = -1.0f;
    int32_t team = 0;
    std::string soundName;
    float sound[3] = {};
};

// transform -> "{" row row row row "}", each row "%f; %f; %f;"
bool readTransformBody(CMissionCursor& in, float rows[4][3])
{
    if (!in.match("{"))
    {
        return false;
    }
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            // Each of the twelve numbers needs its own semicolon, the last of a row too: "1; 0;
            // 0;". Rows are overwritten as they are read, and the caller drops them all when one
            // fails.
            if (!in.readFloat(rows[row][column], "Transform", COORDINATE) || !in.readChar(';'))
            {
                return false;
            }
        }
    }
    return in.match("}");
}

// Value lines until a token that is none of the keywords; false when a value does not read.
bool readObjectValues(CMissionCursor& in, ObjectValues& values)
{
    // Lines may come in any order or be absent, and a repeated line replaces the earlier value.
    for (;;)
    {
        bool read = true;
        if (in.match("Transform"))
        {
            read = readTransformBody(in, values.rows);
        }
        else if (in.match("File:"))
        {
            read = in.readToken(values.file, 199);
        }
        else if (in.match("Name:"))
        {
            read = in.readToken(values.name, 255);
        }
        else if (in.match("Driver:"))
        {
            read = in.readToken(values.driver, 31);
        }
        else if (in.match("Driver_ID:"))
        {
            read = in.readToken(values.driverId, 31);
        }
        else if (in.match("Cash:"))
        {
            read = in.readFloat(values.cash, "Cash:", ANY_NUMBER);
        }
        else if (in.match("Driver_Cash:"))
        {
            read = in.readFloat(values.driverCash, "Driver_Cash:", ANY_NUMBER);
        }
        else if (in.match("Team:"))
        {
            read = in.readDecimal(values.team, "Team:", ANY_INTEGER);
        }
        else if (in.match("Sticky_Sound:"))
        {
            read = in.readToken(values.soundName, 63) &&
                   in.readFloat(values.sound[0], "Sticky_Sound:", COORDINATE) &&
                   in.readFloat(values.sound[1], "Sticky_Sound:", COORDINATE) &&
                   in.readFloat(values.sound[2], "Sticky_Sound:", COORDINATE);
        }
        else
        {
            // An unknown word is no error here: the caller next asks for "}", and anything else
            // makes the block fail there.
            return true;
        }
        if (!read)
        {
            return false;
        }
    }
}

// A driver other than "None" names the vehicle's driver; without a Driver_ID the driver takes
// the vehicle's mission name as its label and the vehicle's name gains "car".
void applyDriver(CCombatVehicle& vehicle, const ObjectValues& values)
{
    // Only an empty driver or the exact word "None" clears the driver file and label. Other
    // spellings such as "NONE" go on below: the vehicle is still marked driverless, but it keeps
    // the word as its driver file and gets a label.
    if (values.driver.empty() || values.driver == "None")
    {
        vehicle.setDriverFile("");
        vehicle.setDriverLabel("");
        vehicle.stateFlags |= CCombatVehicle::DRIVERLESS;
        return;
    }
    vehicle.setDriverFile(values.driver.c_str());
    if (strcasecmp(values.driver.c_str(), "none") == 0)
    {
        vehicle.stateFlags |= CCombatVehicle::DRIVERLESS;
    }
    else
    {
        // Cleared explicitly, since the flag may already be set on the vehicle the loader made.
        vehicle.stateFlags &= ~CCombatVehicle::DRIVERLESS;
    }
    if (!values.driverId.empty())
    {
        vehicle.setDriverLabel(values.driverId.c_str());
        return;
    }
    // The label must be taken before the vehicle is renamed: "tank1" gives a driver "tank1" in a
    // vehicle "tank1car". The other way round both would be called "tank1car". The vehicle needs
    // its mission name by now, which readObjectBlock sets first.
    vehicle.setDriverLabel(vehicle.getMissionName());
    vehicle.setMissionName((std::string(vehicle.getMissionName()) + "car").c_str());
}

// An object block that reads but whose object cannot be made (the loader has said why) is kept
// as its text, to be written back unchanged, and the blocks after it still load: skipped is then
// set and the result is null. `placed` counts the objects placed before it.
CObjectHeader* readObjectBlock(
    CMissionCursor& in, const char* keyword, MissionLoad& load, size_t placed, bool& skipped)
{
    const size_t start = in.position();
    ObjectValues values;
    // Reset on each call, because a null result alone does not tell the end of the objects from an
    // object that could not be made. The caller goes on only when skipped is true.
    skipped = false;
    if (!in.match(keyword) || !in.match("{") || !readObjectValues(in, values) || !in.match("}"))
    {
        in.restore(start);
        return nullptr;
    }
    CObjectHeader* object = load.loadObject(values.file.c_str());
    if (object == nullptr)
    {
        skipped = true;
        // The kept text runs from the keyword to the closing brace, so it is a whole block. For
        // objects A, B and C where B cannot be made, B is kept with placed 1: it belongs after A
        // and before C.
        load.view->world()->unloadedObjects.push_back(CUnloadedObject{
            keyword, in.textFrom(start, in.position()), values.file, values.name, placed});
        return nullptr;
    }
    // Copies 48 bytes, four rows of three floats, over the start of the transform, so its layout
    // must stay the same as that of rows. The position is then set a second time through
    // setPosition.
    std::memcpy(&object->transform, values.rows, sizeof values.rows);
    object->setPosition(CVector3{values.rows[3][0], values.rows[3][1], values.rows[3][2]});
    // The kind is tested before each cast. Objects that are not entities have no place for name,
    // team and cash, so those values are dropped.
    if (object->isKindOf(CEntity::TAG))
    {
        CEntity* entity = static_cast<CEntity*>(object);
        entity->setMissionName(values.name.c_str());
        entity->team = values.team;
        entity->cash = values.cash;
        entity->driverCash = values.driverCash;
    }
    if (object->isKindOf(CCombatVehicle::TAG))
    {
        applyDriver(*static_cast<CCombatVehicle*>(object), values);
    }
    if (!values.soundName.empty())
    {
        object->soundRecord = std::make_unique<CStickySoundRecord>(
            values.soundName.c_str(), values.sound[0], values.sound[1], values.sound[2]);
    }
    return object;
}

// road -> "Road" "{" "Name:" name ["Filename:" texture "Lanes:" count] segment* "}"
// path -> "Path" "{" "Name:" name segment* "}"
// The body is offered to a straight path first, then to a road of curved segments.
std::unique_ptr<CEditCurve> readCurveBlock(CMissionCursor& in, bool isRoad)
{
    const size_t start = in.position();
    std::string name;
    if (!in.match(isRoad ? "Road" : "Path") || !in.match("{") || !in.match("Name:") ||
        !in.readToken(name, CURVE_NAME_SIZE - 1))
    {
        in.restore(start);
        return nullptr;
    }
    size_t body = in.position();
    bool typed = false;
    int32_t roadType = -1;
    std::string texture;
    int32_t lanes = 0;
    // The texture and lanes lines count only together: unless both read, body stays behind the
    // name and the segments are looked for there. The number of lanes is read just to get past it,
    // as the road type is found from the texture alone.
    if (isRoad && in.match("Filename:") && in.readToken(texture, KEYWORD_LIMIT) &&
        in.keyDecimal("Lanes:", lanes, ANY_INTEGER))
    {
        body = in.position();
        typed = true;
        roadType = findRoadType(texture.c_str());
    }
    in.restore(body);
    const uint32_t colour = isRoad ? 0xAAAAAA : 0xFFFFFF;
    std::unique_ptr<CEditCurve> curve = std::make_unique<CEditPath>(colour);
    curve->init();
    // The brace must follow directly, so a curve whose first segments look straight is not
    // accepted while others remain.
    if (!curve->readText(in) || !in.match("}"))
    {
        in.restore(body);
        // A new object is made for the second try, as the failed one may already hold some of the
        // points.
        curve = std::make_unique<CEditRoad>(colour, isRoad ? 0xFFFFFF : 0xAAAAAA);
        curve->init();
        if (!curve->readText(in) || !in.match("}"))
        {
            in.restore(start);
            return nullptr;
        }
    }
    // Set only when the block named a texture; otherwise the curve keeps the type it has after
    // reading.
    if (typed)
    {
        curve->roadType = roadType;
    }
    curve->setName(name.c_str());
    return curve;
}

// The compiled script the block names, kept as the name of its source: "NAME.FSM".
bool readScriptBlock(CMissionCursor& in, char* path, size_t size)
{
    const size_t start = in.position();
    if (!in.match("Finite_State_Machine") || !in.match("{"))
    {
        // Without the header the path stays as it was, while a damaged body below empties it.
        // readMissionFile has already emptied it through its snapshot, so there a mission without
        // this block ends with no script.
        in.restore(start);
        return false;
    }
    std::string token;
    if (!in.readToken(token, 255) || !in.match("}"))
    {
        path[0] = '\0';
        in.restore(start);
        return false;
    }
    // Folder and drive go first, then the last extension: "scripts\LEVEL.X" becomes "LEVEL.X",
    // then "LEVEL", then "LEVEL.FSM". Only the part after the last dot is cut, so "A.B.X" gives
    // "A.B.FSM".
    const size_t slash = token.find_last_of("/\\:");
    std::string name = slash == std::string::npos ? token : token.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
    {
        name.erase(dot);
    }
    name.resize(std::strlen(name.c_str())); // as "%s" takes it, to a zero byte
    name += ".FSM";
    copyName(path, size, name);
    return true;
}

void addToWorld(CMissionWorld& world, CObjectHeader* object)
{
    // Takes over the caller's reference. Both lists must have theirs before the release at the
    // end, which could otherwise destroy the object; the caller may not release it again.
    if (gTreeManager != nullptr && object->isKindOf(CTree::TAG))
    {
        gTreeManager->addTree(static_cast<CTree*>(object));
    }
    CMissionWorld::appendCounted(world.drawList, object);
    CMissionWorld::appendCounted(world.objectList, object);
    object->release(); // the lists hold their own references
}

void readObjects(CMissionCursor& in, MissionLoad& load)
{
    CMissionWorld& world = *load.view->world();
    bool skipped = false;
    size_t placed = 0;
    // The trees of an earlier mission are gone with its world: the new mission's start the chains.
    if (gTreeManager != nullptr)
    {
        gTreeManager->clear();
    }
    // The user's block is optional and is looked for only before the other objects. If its object
    // cannot be made, the block is kept like any other and reading goes on with the next.
    if (CObjectHeader* user = readObjectBlock(in, "User_Header", load, placed, skipped))
    {
        if (user->isKindOf(CActor::TAG))
        {
            static_cast<CActor*>(user)->setUserObject(1);
        }
        addToWorld(world, user);
        ++placed;
    }
    for (;;)
    {
        CObjectHeader* object = readObjectBlock(in, "Object_Header", load, placed, skipped);
        if (object != nullptr)
        {
            addToWorld(world, object);
            // Counts only objects that joined the world, which is what the place of a kept block
            // is measured by.
            ++placed;
        }
        else if (!skipped)
        {
            break;
        }
    }
}

void readCurves(CMissionCursor& in, bool isRoad, CurveList* list)
{
    // Ends at the first block that does not read as this kind of curve. With a null list the
    // curves are still read, so the cursor gets past them, and are then destroyed.
    while (std::unique_ptr<CEditCurve> curve = readCurveBlock(in, isRoad))
    {
        if (list != nullptr)
        {
            list->push_back(std::move(curve));
        }
    }
}

void readLights(CMissionCursor& in)
{
    for (;;)
    {
        // One light more than the text holds is always made; the last one finds nothing to read
        // and is destroyed on return.
        auto light = std::make_unique<CLightObject>();
        if (!light->readText(in))
        {
            return;
        }
        gLightObjects.push_back(std::move(light));
    }
}

// Where reading stopped: the line, and the block found there or what was expected.
bool stopped(const std::string& path,
             const CMissionCursor& in,
             const char* expected,
             MissionLoad& load)
{
    char text[512];
    const int line = in.lineOfNextToken();
    // A refusal comes first because it has its own line and reason. The cursor may have gone back
    // to the start of a block since, and its present place would mislead.
    if (!in.refusal().empty())
    {
        std::snprintf(text, sizeof text, "%s:%d: %s", path.c_str(), in.refusalLine(),
                      in.refusal().c_str());
    }
    else if (in.atEnd())
    {
        std::snprintf(text, sizeof text, "%s:%d: the file ends where %s was expected", path.c_str(),
                      line, expected);
    }
    else
    {
        std::string found = in.peekToken();
        for (char& c : found)
        {
            // Unprintable bytes of a damaged file become "?" so that the message stays readable.
            // The cast matters: isprint is undefined for a negative char.
            c = std::isprint(static_cast<unsigned char>(c)) ? c : '?';
        }
        std::snprintf(text, sizeof text, "%s:%d: reading stopped at \"%s\" (expected %s)",
                      path.c_str(), line, found.c_str(), expected);
    }
    load.error = text;
    // Always false, so that a caller can record the error and give up in one return statement.
    return false;
}

// Once for the whole mission: the labels of objects and curves that the script link file cannot
// hold whole, so that a script names them by what it holds.
void tellLongLabels(CMissionWorld& world, const MissionLoad& load)
{
    std::string names;
    const auto add = [&names](const char* label)
    {
        // The field also holds the terminating zero, so a label of exactly its size is already too
        // long: in a field of 16, 15 characters fit and 16 are listed.
        if (std::strlen(label) >= LINK_NAME_FIELD)
        {
            names += std::string(names.empty() ? "" : ", ") + label;
        }
    };
    // first and next keep the walk's place in the list itself, so nothing called in this loop may
    // walk the same list.
    for (CObjectHeader* object = world.objectList.first(); object != nullptr;
         object = world.objectList.next())
    {
        if (object->isKindOf(CEntity::TAG))
        {
            add(static_cast<CEntity*>(object)->getMissionName());
        }
    }
    for (const CurveList* curves : {load.roads, load.paths})
    {
        // The null test stands in the loop's condition because a load may come without a list of
        // roads or paths.
        for (size_t i = 0; curves != nullptr && i < curves->size(); ++i)
        {
            add((*curves)[i]->getName());
        }
    }
    if (!names.empty())
    {
        showMessageBox("These labels are longer than the " + std::to_string(LINK_NAME_FIELD - 1) +
                           " characters the script link file keeps of a label; scripts know "
                           "them by their first " +
                           std::to_string(LINK_NAME_FIELD - 1) + ": " + names,
                       EDITOR_TITLE, MessageButtons::OK, MessageIcon::EXCLAMATION);
    }
}

// Once for the whole mission: the objects kept as their blocks, by label and file.
void tellUnloadedObjects(const std::vector<CUnloadedObject>& unloaded)
{
    if (unloaded.empty())
    {
        return;
    }
    std::string names;
    for (const CUnloadedObject& object : unloaded)
    {
        // An object without a label is shown as "an object", with its file in brackets to tell it
        // from the others.
        names += (names.empty() ? "" : ", ") +
                 (object.label.empty() ? std::string("an object") : object.label) + " (" +
                 object.file + ")";
    }
    showMessageBox("These objects could not be loaded and are kept as the mission file holds "
                   "them; the next save writes them back unchanged: " +
                       names,
                   EDITOR_TITLE, MessageButtons::OK, MessageIcon::EXCLAMATION);
}

} // namespace

bool readMissionText(const std::string& path, const std::string& text, MissionLoad& load)
{
    CMissionCursor in(text);
    CTerrainEditorView& view = *load.view;
    load.error.clear();
    gEnvSoundCount = 0; // the sounds are the mission's own, not added to the last one's
    if (!readWorldDataBlock(in, view))
    {
        return stopped(path, in, "World_Data", load);
    }
    // Two blocks share one message, as the water block is optional: at this point either word
    // would have been right.
    if (!readWaterBlock(in) || !readSkyBlock(in, view))
    {
        return stopped(path, in, "Water_File or Sky", load);
    }
    if (!readSurfacesHeader(in))
    {
        return stopped(path, in, "Surfaces", load);
    }
    // Without a table the body is still read through, since the cursor has to reach the terrain
    // block behind it.
    if (load.surfaces != nullptr ? !load.surfaces->readTextStream(in)
                                 : !CSurfaceQualityEditor::passTextStream(in))
    {
        return stopped(path, in, "the end of the Surfaces block", load);
    }
    if (!readTerrainFileBlock(in, load.terrainFile))
    {
        return stopped(path, in, "Terrain_File", load);
    }
    // The results from here to the script block are ignored, because each of these blocks may be
    // absent. Their order is fixed: a block standing before its turn is not matched when its
    // reader runs, so it stays in the text and stops the load at the end.
    readAudioBlock(in);
    readAIMeshBlock(in, path);
    skipLargeMeshBlock(in);
    readCurves(in, true, load.roads);
    readCurves(in, false, load.paths);
    // The world may already hold kept blocks when this is called directly, so their number is
    // noted and only those added by this load are told below.
    const size_t keptBefore = view.world()->unloadedObjects.size();
    readObjects(in, load);
    readLights(in);
    readScriptBlock(in, view.scriptPath, sizeof view.scriptPath);
    // Both tests are needed: text left over shows a block that did not read or stands in the wrong
    // place, and a refusal can remain although the reading went on to the end.
    if (!in.atEnd() || !in.refusal().empty())
    {
        return stopped(path, in, "the end of the mission", load);
    }
    const std::vector<CUnloadedObject>& unloaded = view.world()->unloadedObjects;
    tellUnloadedObjects({unloaded.begin() + std::ptrdiff_t(keptBefore), unloaded.end()});
    tellLongLabels(*view.world(), load);
    // Done last because the snapshot of readMissionFile keeps the terrain's name but not its
    // contents: an error in the text has to be found while the old terrain is still whole.
    if (load.loadTerrain && view.terrain() != nullptr)
    {
        // The terrain file lies beside the mission.
        const size_t slash = path.find_last_of('/');
        // The name must be set before loading, as loadFileFrom is given only the folder. The slash
        // stays with it: "maps/A.msn" gives "maps/", and a path without a slash gives an empty
        // folder.
        view.terrain()->setName(load.terrainFile.c_str());
        if (!view.terrain()->loadFileFrom(slash == std::string::npos ? ""
                                                                     : path.substr(0, slash + 1)))
        {
            // A save would write the terrain held now over the file that did not read.
            load.error = path + ": its terrain file " + load.terrainFile + " did not load";
            return false;
        }
    }
    return true;
}
