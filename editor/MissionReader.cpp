#include "core/CEntity.h"
#include "core/CObjectHeader.h"
#include "editor/CEditorView.h"
#include "editor/EditorGlobals.h"
#include "editor/MissionFile.h"
#include "editor/WindowChrome.h"
#include "platform/CPlatform.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace
{

constexpr size_t KEYWORD_LIMIT = 199; // characters of a token compared with a keyword

// The mission text as white-space-separated tokens and scanned numbers, with a position that
// readers remember and restore.
class CMissionCursor
{
  public:
    explicit CMissionCursor(const std::string& text) : m_text(text) {}

    size_t position() const { return m_position; }
    void restore(size_t position) { m_position = position; }

    // A token of at most maxLength characters; a longer one is refused and left unread.
    bool readToken(std::string& token, size_t maxLength)
    {
        const size_t start = m_position;
        skipSpace();
        size_t end = m_position;
        while (end < m_text.size() && !isSpace(m_text[end]))
        {
            ++end;
        }
        if (end == m_position || end - m_position > maxLength)
        {
            m_position = start;
            return false;
        }
        token.assign(m_text, m_position, end - m_position);
        m_position = end;
        return true;
    }

    // The next token equals the keyword, case ignored; the position stays after it on a match.
    bool match(const char* keyword)
    {
        const size_t start = m_position;
        std::string token;
        if (readToken(token, KEYWORD_LIMIT) && strcasecmp(token.c_str(), keyword) == 0)
        {
            return true;
        }
        m_position = start;
        return false;
    }

    bool readFloat(float& value)
    {
        return scan(value, [](const char* s, char** e) { return std::strtof(s, e); });
    }
    bool readDouble(double& value)
    {
        return scan(value, [](const char* s, char** e) { return std::strtod(s, e); });
    }
    // "%d": decimal; "%i": with a base prefix. Out-of-range numbers are held at the int limits.
    bool readDecimal(int32_t& value) { return readInteger(value, 10); }
    bool readAnyBase(int32_t& value) { return readInteger(value, 0); }

    // The character right at the position, as a literal of a scanf format matches it.
    bool readChar(char c)
    {
        if (m_position < m_text.size() && m_text[m_position] == c)
        {
            ++m_position;
            return true;
        }
        return false;
    }

    bool keyFloat(const char* keyword, float& value) { return match(keyword) && readFloat(value); }
    bool keyDecimal(const char* keyword, int32_t& value)
    {
        return match(keyword) && readDecimal(value);
    }
    bool keyAnyBase(const char* keyword, int32_t& value)
    {
        return match(keyword) && readAnyBase(value);
    }

    // "Mission_Description:" then blanks, and the text between double quotes on one line.
    bool readQuoted(std::string& text, size_t maxLength)
    {
        size_t at = m_position;
        const size_t blanks = at;
        while (at < m_text.size() && (m_text[at] == ' ' || m_text[at] == '\t'))
        {
            ++at;
        }
        if (at == blanks || at >= m_text.size() || m_text[at] != '"')
        {
            return false;
        }
        const size_t begin = ++at;
        while (at < m_text.size() && m_text[at] != '"' && m_text[at] != '\n')
        {
            ++at;
        }
        if (at == begin || at - begin > maxLength || at >= m_text.size() || m_text[at] != '"')
        {
            return false;
        }
        text.assign(m_text, begin, at - begin);
        m_position = at + 1;
        return true;
    }

  private:
    static bool isSpace(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }

    void skipSpace()
    {
        while (m_position < m_text.size() && isSpace(m_text[m_position]))
        {
            ++m_position;
        }
    }

    template <typename T, typename Convert> bool scan(T& value, Convert convert)
    {
        const size_t start = m_position;
        skipSpace();
        const char* begin = m_text.c_str() + m_position;
        char* end = nullptr;
        const T number = convert(begin, &end);
        if (end == begin)
        {
            m_position = start;
            return false;
        }
        value = number;
        m_position += static_cast<size_t>(end - begin);
        return true;
    }

    bool readInteger(int32_t& value, int base)
    {
        long number = 0;
        const bool read =
            scan(number, [base](const char* s, char** e) { return std::strtol(s, e, base); });
        if (read)
        {
            value = static_cast<int32_t>(std::clamp<long>(number, INT32_MIN, INT32_MAX));
        }
        return read;
    }

    const std::string& m_text;
    size_t m_position = 0;
};

// The World_Data values of every layout; which of them a layout has depends on its level.
struct WorldValues
{
    FogRecord fog;
    FogRecord undergroundFog;
    SunLight sun;
    double undergroundAmbient = 0.0;
    double undergroundDiffuse = 0.0;
    uint8_t undergroundColour[3] = {};
};

bool readFogColour(CMissionCursor& in, const char* prefix, FogRecord& fog)
{
    int32_t colour[4] = {};
    static const char* const NAMES[] = {"Fog_Red:", "Fog_Green:", "Fog_Blue:", "Fog_Alpha:"};
    for (int i = 0; i < 4; ++i)
    {
        if (!in.keyAnyBase((std::string(prefix) + NAMES[i]).c_str(), colour[i]))
        {
            return false;
        }
    }
    fog.red = static_cast<uint8_t>(colour[0]);
    fog.green = static_cast<uint8_t>(colour[1]);
    fog.blue = static_cast<uint8_t>(colour[2]);
    fog.alpha = static_cast<uint8_t>(colour[3]);
    return true;
}

bool readFog(CMissionCursor& in, const char* prefix, FogRecord& fog, bool withAltitude)
{
    const std::string p = prefix;
    return in.keyFloat((p + "Fog_Min:").c_str(), fog.minimum) &&
           in.keyFloat((p + "Fog_Max:").c_str(), fog.maximum) &&
           in.keyFloat((p + "Fog_Intensity:").c_str(), fog.intensity) &&
           readFogColour(in, prefix, fog) &&
           (!withAltitude || in.keyFloat((p + "Fog_Altitude:").c_str(), fog.altitude));
}

bool readColour3(CMissionCursor& in, const char* prefix, uint8_t colour[3])
{
    static const char* const NAMES[] = {"Red:", "Green:", "Blue:"};
    for (int i = 0; i < 3; ++i)
    {
        int32_t value = 0;
        if (!in.keyDecimal((std::string(prefix) + NAMES[i]).c_str(), value))
        {
            return false;
        }
        colour[i] = static_cast<uint8_t>(value);
    }
    return true;
}

// The fog and light fields of layouts 1 to 3 (level 1 to 3), without the closing brace.
bool readLightFields(CMissionCursor& in, int level, WorldValues& values)
{
    if (!readFog(in, "", values.fog, level >= 2))
    {
        return false;
    }
    if (level >= 2 && !readFog(in, "Underground_", values.undergroundFog, true))
    {
        return false;
    }
    SunLight& sun = values.sun;
    if (!in.keyFloat("Light_Ambiant:", sun.ambient) ||
        !in.keyFloat("Light_Diffuse:", sun.diffuse) || !in.keyFloat("Light_X:", sun.direction.x) ||
        !in.keyFloat("Light_Y:", sun.direction.y) || !in.keyFloat("Light_Z:", sun.direction.z) ||
        !readColour3(in, "Light_", sun.colour))
    {
        return false;
    }
    if (level < 3)
    {
        return true;
    }
    return in.match("Underground_Light_Ambiant:") && in.readDouble(values.undergroundAmbient) &&
           in.match("Underground_Light_Diffuse:") && in.readDouble(values.undergroundDiffuse) &&
           readColour3(in, "Underground_Light_", values.undergroundColour);
}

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
    view.sun = values.sun;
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

void copyName(char* field, size_t size, const std::string& text)
{
    std::snprintf(field, size, "%s", text.c_str());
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
        in.restore(start);
        description = "Untitled Mission";
    }
    copyName(world.description, sizeof world.description, description);

    start = in.position();
    int32_t instantAction = 0;
    int32_t underground = 0;
    if (!in.keyDecimal("Instant_Action:", instantAction) ||
        !in.keyDecimal("Underground:", underground))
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
    const bool complete =
        readLightFields(in, 3, values) && in.keyDecimal("Clipping_Plane:", clipping) &&
        in.keyDecimal("Underground_Clipping_Plane:", undergroundClipping) &&
        in.keyDecimal("Reflections:", reflections) && in.match("Reflection_Map:") &&
        in.readToken(reflectionMap, TEXTURE_NAME_SIZE - 1) &&
        in.match("Underground_Reflection_Map:") &&
        in.readToken(undergroundReflectionMap, TEXTURE_NAME_SIZE - 1);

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
    for (const auto& weather : WEATHER)
    {
        if (in.match(weather.keyword))
        {
            world.weather = weather.code;
        }
    }
    in.match("}");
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
    if (in.match("}"))
    {
        return true;
    }
    const size_t body = in.position();
    for (int level = 1; level <= 3; ++level)
    {
        in.restore(body);
        WorldValues values;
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
        in.restore(start);
        return true;
    }
    int32_t alpha = 0;
    float tidalFlowRate = 0.0f;
    float animationSpeed = 0.0f;
    float activationLevel = 0.0f;
    if (!in.keyDecimal("Water_Alpha:", alpha) || !in.keyFloat("Water_Tidal_Rate:", tidalFlowRate) ||
        !in.keyFloat("Water_Anim_Rate:", animationSpeed) ||
        !in.keyFloat("Water_Level:", activationLevel) || !in.match("}"))
    {
        return false;
    }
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
    in.restore(start);
    if (in.match("Sky") && in.match("{") && in.match("Sky_Texture:") &&
        in.readToken(token, TEXTURE_NAME_SIZE - 1))
    {
        copyName(view.skyTexture, sizeof view.skyTexture, token);
        if (in.match("Horizon_Texture:") && in.readToken(token, TEXTURE_NAME_SIZE - 1))
        {
            copyName(view.horizonTexture, sizeof view.horizonTexture, token);
            if (in.match("Horizon_Height:") && in.readToken(token, KEYWORD_LIMIT) && in.match("}"))
            {
                view.horizonHeight = std::strtof(token.c_str(), nullptr);
                return true;
            }
        }
    }
    in.restore(start);
    return false;
}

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

// The surface entries up to the block's closing brace.
void readSurfacesBody(CMissionCursor& in)
{
    std::string token;
    while (in.readToken(token, SIZE_MAX) && token != "}")
    {
    }
}

bool readTerrainFileBlock(CMissionCursor& in, std::string& terrainFile)
{
    const size_t start = in.position();
    std::string name;
    if (in.match("Terrain_File") && in.match("{") && in.match("File:") && in.readToken(name, 255) &&
        in.match("}"))
    {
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
    for (;;)
    {
        std::string name;
        float first = 0.0f;
        float second = 0.0f;
        if (in.match("}"))
        {
            return true;
        }
        if (in.match("Music_Track:") && in.readDecimal(gMusicTrack))
        {
            continue;
        }
        if (in.match("Global_Env_Sound:") && in.readToken(name, 63) && in.readFloat(first) &&
            in.readFloat(second))
        {
            if (gEnvSoundCount < MAX_ENV_SOUNDS &&
                gEnvSounds[gEnvSoundCount].set(name.c_str(), first, second))
            {
                ++gEnvSoundCount;
            }
            continue;
        }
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
        in.restore(start);
        const size_t slash = missionPath.find_last_of('/');
        const size_t dot = missionPath.find_last_of('.');
        const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        gAIMeshFileName = (hasDot ? missionPath.substr(0, dot) : missionPath) + ".aim";
    }
    gMissionHasAIMesh = read ? 1 : 0;
    setMenuChecks3D();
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
    showMessageBox(
        "Warning:  this mission uses a Large Mesh.  Large Meshes are no longer supported "
        "and will not be loaded or saved.",
        "", MessageButtons::OK, MessageIcon::EXCLAMATION);
    std::string token;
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
    float rows[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    std::string file;
    std::string name;
    std::string driver;
    std::string driverId;
    float cash = -1.0f;
    float driverCash = -1.0f;
    int32_t team = 0;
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
            if (!in.readFloat(rows[row][column]) || !in.readChar(';'))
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
    for (;;)
    {
        std::string soundName;
        float sound[3] = {};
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
            read = in.readFloat(values.cash);
        }
        else if (in.match("Driver_Cash:"))
        {
            read = in.readFloat(values.driverCash);
        }
        else if (in.match("Team:"))
        {
            read = in.readDecimal(values.team);
        }
        else if (in.match("Sticky_Sound:"))
        {
            read = in.readToken(soundName, 63) && in.readFloat(sound[0]) &&
                   in.readFloat(sound[1]) && in.readFloat(sound[2]);
        }
        else
        {
            return true;
        }
        if (!read)
        {
            return false;
        }
    }
}

CObjectHeader* readObjectBlock(CMissionCursor& in, const char* keyword, MissionLoad& load)
{
    const size_t start = in.position();
    ObjectValues values;
    CObjectHeader* object = nullptr;
    if (in.match(keyword) && in.match("{") && readObjectValues(in, values))
    {
        in.match("}");
        object = load.loadObject(values.file.c_str());
    }
    if (object == nullptr)
    {
        in.restore(start);
        return nullptr;
    }
    std::memcpy(&object->transform, values.rows, sizeof values.rows);
    object->setPosition(CVector3{values.rows[3][0], values.rows[3][1], values.rows[3][2]});
    if (object->isKindOf(CEntity::TAG))
    {
        CEntity* entity = static_cast<CEntity*>(object);
        entity->setMissionName(values.name.c_str());
        entity->team = values.team;
        entity->cash = values.cash;
        entity->driverCash = values.driverCash;
    }
    return object;
}

// The compiled script the block names, kept as the name of its source: "NAME.FSM".
bool readScriptBlock(CMissionCursor& in, char* path, size_t size)
{
    const size_t start = in.position();
    if (!in.match("Finite_State_Machine") || !in.match("{"))
    {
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
    const size_t slash = token.find_last_of("/\\:");
    std::string name = slash == std::string::npos ? token : token.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
    {
        name.erase(dot);
    }
    std::snprintf(path, size, "%s.FSM", name.c_str());
    return true;
}

void addToWorld(CMissionWorld& world, CObjectHeader* object)
{
    CMissionWorld::appendCounted(world.drawList, object);
    CMissionWorld::appendCounted(world.objectList, object);
    object->release(); // the lists hold their own references
}

} // namespace

void readMissionText(const std::string& path, const std::string& text, MissionLoad& load)
{
    CMissionCursor in(text);
    CTerrainEditorView& view = *load.view;
    if (!readWorldDataBlock(in, view) || !readWaterBlock(in) || !readSkyBlock(in, view) ||
        !readSurfacesHeader(in))
    {
        return;
    }
    readSurfacesBody(in);
    if (!readTerrainFileBlock(in, load.terrainFile))
    {
        return;
    }
    if (load.loadTerrain && view.terrain() != nullptr)
    {
        view.terrain()->setName(load.terrainFile.c_str());
        view.terrain()->loadFile();
    }
    readAudioBlock(in);
    readAIMeshBlock(in, path);
    skipLargeMeshBlock(in);
    CMissionWorld& world = *view.world();
    if (CObjectHeader* user = readObjectBlock(in, "User_Header", load))
    {
        addToWorld(world, user);
    }
    while (CObjectHeader* object = readObjectBlock(in, "Object_Header", load))
    {
        addToWorld(world, object);
    }
    readScriptBlock(in, view.scriptPath, sizeof view.scriptPath);
}

bool readMissionFile(const std::string& path, MissionLoad& load)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        return false;
    }
    std::string text;
    char buffer[65536];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    {
        text.append(buffer, count);
    }
    std::fclose(file);
    readMissionText(path, text, load);
    return true;
}
