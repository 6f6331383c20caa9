/*
 * Prints the state of the editor as mission text and saves it together with the script link file.
 * writeMissionFile drives the save: writeMissionFiles builds both files and leaves them pending,
 * and only when both have been written are they committed, the link file first. writeMissionText
 * sends one block after another to a stream, with a helper for the longer ones. Most of the data
 * comes in through MissionSave, but the sounds, the music track, the lights and the water settings
 * are read from globals and from CTerrain's statics, so these must be up to date before a save.
 */
#include "core/CObjectHeader.h"
#include "editor/CEditorView.h"
#include "editor/CLightObject.h"
#include "editor/CSurfaceQualityEditor.h"
#include "editor/MissionFile.h"
#include "editor/tools/CEditRoad.h"
#include "editor/tools/RoadTypes.h"
#include "platform/Files.h"
#include "terrain/CTerrain.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <unordered_set>
#include <vector>

// The first gEnvSoundCount entries are the ones in use; writeAudio prints those and ignores the
// rest.
CEnvSoundRecord gEnvSounds[MAX_ENV_SOUNDS];
int32_t gEnvSoundCount = 0;
int32_t gMusicTrack = 0;

// Refuses a name that is too long before touching the record, so a false result leaves the old
// values whole. The length leaves out the terminator: a name of exactly MAX_NAME characters is
// accepted and takes MAX_NAME + 1 bytes.
bool CEnvSoundRecord::set(const char* soundName, double firstValue, double secondValue)
{
    if (std::strlen(soundName) > MAX_NAME)
    {
        return false;
    }
    std::strcpy(name, soundName);
    first = firstValue;
    second = secondValue;
    return true;
}

namespace
{

// Serves both fogs, which differ only in their keys: an empty prefix gives "Fog_Min:", and
// "Underground_" gives "Underground_Fog_Min:". Distances and intensity are rounded to two
// decimals, so 0.126 is saved as 0.13, while the altitude keeps six.
void writeFog(FILE* file, const char* prefix, const FogRecord& fog)
{
    std::fprintf(file, "\t%sFog_Min:\t%3.2f\n", prefix, static_cast<double>(fog.minimum));
    std::fprintf(file, "\t%sFog_Max:\t%3.2f\n", prefix, static_cast<double>(fog.maximum));
    std::fprintf(file, "\t%sFog_Intensity:\t%3.2f\n", prefix, static_cast<double>(fog.intensity));
    std::fprintf(file, "\t%sFog_Red:\t%d\n", prefix, fog.red);
    std::fprintf(file, "\t%sFog_Green:\t%d\n", prefix, fog.green);
    std::fprintf(file, "\t%sFog_Blue:\t%d\n", prefix, fog.blue);
    std::fprintf(file, "\t%sFog_Alpha:\t%d\n", prefix, fog.alpha);
    std::fprintf(file, "\t%sFog_Altitude:\t%f\n", prefix, static_cast<double>(fog.altitude));
}

// Needs a view whose world() is not null, since it is dereferenced at once.
void writeWorldData(FILE* file, const CTerrainEditorView& view)
{
    const CMissionWorld& world = *view.world();
    const SunLight& sun = view.sun;
    FogRecord fog;
    FogRecord undergroundFog;
    view.getFog(&fog);
    view.getUndergroundFog(&undergroundFog);
    std::fprintf(file, "World_Data {\n");
    // The description goes between the quotes without any escaping, so it must hold neither a
    // quote nor a line break, which is the rule of MissionText::DESCRIPTION.
    std::fprintf(file, "\tMission_Description:\t\"%s\"\n", world.description);
    std::fprintf(file, "\tInstant_Action:\t%d\n", world.instantAction);
    std::fprintf(file, "\tUnderground:\t%d\n", world.underground);
    writeFog(file, "", fog);
    writeFog(file, "Underground_", undergroundFog);
    std::fprintf(file, "\tLight_Ambiant:\t%3.2f\n", static_cast<double>(sun.ambient));
    std::fprintf(file, "\tLight_Diffuse:\t%3.2f\n", static_cast<double>(sun.diffuse));
    std::fprintf(file, "\tLight_X:\t%3.2f\n", static_cast<double>(sun.direction.x));
    std::fprintf(file, "\tLight_Y:\t%3.2f\n", static_cast<double>(sun.direction.y));
    std::fprintf(file, "\tLight_Z:\t%3.2f\n", static_cast<double>(sun.direction.z));
    std::fprintf(file, "\tLight_Red:\t%d   \n", sun.colour[0]);
    std::fprintf(file, "\tLight_Green:\t%d   \n", sun.colour[1]);
    std::fprintf(file, "\tLight_Blue:\t%d   \n", sun.colour[2]);
    std::fprintf(file, "\tUnderground_Light_Ambiant:\t%3.2f\n", view.undergroundAmbient);
    std::fprintf(file, "\tUnderground_Light_Diffuse:\t%3.2f\n", view.undergroundDiffuse);
    std::fprintf(file, "\tUnderground_Light_Red:\t%d   \n", view.undergroundColour[0]);
    std::fprintf(file, "\tUnderground_Light_Green:\t%d   \n", view.undergroundColour[1]);
    std::fprintf(file, "\tUnderground_Light_Blue:\t%d   \n", view.undergroundColour[2]);
    std::fprintf(file, "\tClipping_Plane:\t%d    \n", view.clippingPlane);
    std::fprintf(file, "\tUnderground_Clipping_Plane:\t%d    \n", view.undergroundClippingPlane);
    std::fprintf(file, "\tReflections:\t%d     \n", view.reflections);
    // An empty map name is replaced by a default, so that the key is always followed by a word.
    // The underground map below gets the same default.
    std::fprintf(file, "\tReflection_Map:\t%s     \n",
                 view.reflectionMap[0] != '\0' ? view.reflectionMap : "envtest1.tga");
    if (view.undergroundReflectionMap[0] != '\0')
    {
        std::fprintf(file, "\tUnderground_Reflection_Map:\t%s     \n",
                     view.undergroundReflectionMap);
    }
    else
    {
        std::fprintf(file, "\tUnderground_Reflection_Map:\tenvtest1.tga    \n");
    }
    static const char* const WEATHER_LINES[] = {"Weather_Raining", "Weather_Thunderstorm",
                                                "Weather_Snowing", "Weather_Windy", "Weather_Bugs"};
    // The weather is saved as a bare key with no value: 2 writes "Weather_Snowing". Outside 0 to 4
    // no line is written, and the test also keeps the index inside the table.
    if (world.weather >= 0 && world.weather < 5)
    {
        std::fprintf(file, "\t%s\n", WEATHER_LINES[world.weather]);
    }
    std::fprintf(file, "}\n");
}

void writeWater(FILE* file)
{
    std::fprintf(file, "Water_File {\n");
    std::fprintf(file, "\tWater_Alpha:\t%d\n", CTerrain::getWaterAlpha());
    std::fprintf(file, "\tWater_Tidal_Rate:\t%3.2f\n",
                 static_cast<double>(CTerrain::getTidalFlowRate()));
    std::fprintf(file, "\tWater_Anim_Rate:\t%3.2f\n",
                 static_cast<double>(CTerrain::getWaterAnimationSpeed()));
    std::fprintf(file, "\tWater_Level:\t%3.2f\n",
                 static_cast<double>(CTerrain::getWaterActivationLevel()));
    std::fprintf(file, "}\n");
}

// The texture names are printed without quotes, so each has to be a single word, as
// MissionText::FILE_NAME demands.
void writeSky(FILE* file, const CTerrainEditorView& view)
{
    std::fprintf(file, "Sky {\n");
    std::fprintf(file, "\tSky_Texture:\t%s\n", view.skyTexture);
    std::fprintf(file, "\tHorizon_Texture:\t%s\n", view.horizonTexture);
    std::fprintf(file, "\tHorizon_Height:\t%f\n", static_cast<double>(view.horizonHeight));
    std::fprintf(file, "}\n");
}

void writeAudio(FILE* file)
{
    std::fprintf(file, "Audio_Data {\n");
    std::fprintf(file, "\tMusic_Track:\t%d\n", gMusicTrack);
    // The second bound keeps the loop inside the table even if the count is larger than it.
    for (int32_t i = 0; i < gEnvSoundCount && i < MAX_ENV_SOUNDS; ++i)
    {
        std::fprintf(file, "\tGlobal_Env_Sound: %s \t %3.2f \t %3.2f \n", gEnvSounds[i].name,
                     gEnvSounds[i].first, gEnvSounds[i].second);
    }
    std::fprintf(file, "}\n");
}

// Which objects a later object of the same name and transform makes duplicates: of identical
// copies only the last is written. One pass from the end, each object's name and transform bytes
// looked up among those of the objects after it.
std::vector<bool> laterTwins(const std::vector<CObjectHeader*>& objects)
{
    std::vector<bool> twins(objects.size(), false);
    std::unordered_set<std::string> later;
    later.reserve(objects.size());
    // The index is tested before it is lowered, so the unsigned counter visits size - 1 down to 0
    // and an empty list never enters the loop.
    for (size_t i = objects.size(); i-- > 0;)
    {
        const CObjectHeader& object = *objects[i];
        std::string key(object.name());
        // The zero byte keeps the end of the name apart from the raw transform bytes that follow
        // it.
        key.push_back('\0');
        // Bytes are compared, not numbers: positions that differ in the last bit are no twins, and
        // neither are 0.0 and -0.0.
        key.append(reinterpret_cast<const char*>(&object.transform), sizeof object.transform);
        // insert reports false when the key is already there, which means that an object further
        // on has it. For A, B and a copy of A the result is true, false, false, so the first A is
        // dropped.
        twins[i] = !later.insert(std::move(key)).second;
    }
    return twins;
}

// The file name of a path: drive, folders and extension dropped.
std::string baseNameOf(const std::string& path)
{
    // The folders are cut off before the dot is looked for, so a dot in a folder name does no
    // harm: "maps.old/run.c" gives "run.c" and then "run". Only the last extension goes: "a.b.c"
    // gives "a.b".
    const size_t slash = path.find_last_of("/\\:");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Adds no header or braces, so the kept text has to bring its own.
void writeUnloaded(FILE* file, const CUnloadedObject& object)
{
    std::fprintf(file, "%s\n", object.text.c_str());
}

// The objects' blocks; the blocks kept unloaded go back in their places among them (after as
// many placed objects as the file held before each).
void writeObjects(FILE* file,
                  CList<CObjectHeader>& drawList,
                  const std::vector<CUnloadedObject>& unloaded)
{
    // The list keeps the position of its walk itself, as next() takes no argument. Copying the
    // pointers first lets the passes below index and repeat the objects without walking the list
    // again.
    std::vector<CObjectHeader*> objects;
    for (CObjectHeader* object = drawList.first(); object != nullptr; object = drawList.next())
    {
        objects.push_back(object);
    }
    // User_Header blocks come before every Object_Header block, those of loaded objects first and
    // the unloaded ones after them. The twin test is not applied to them.
    for (CObjectHeader* object : objects)
    {
        if (object->isHeaderType("User_Header"))
        {
            std::fprintf(file, "User_Header {\n");
            object->writeText(file);
            std::fprintf(file, "}\n");
        }
    }
    // Holds pointers into unloaded, in its order, so that vector must not change while the blocks
    // are written.
    std::vector<const CUnloadedObject*> kept;
    for (const CUnloadedObject& object : unloaded)
    {
        if (object.header == "User_Header")
        {
            writeUnloaded(file, object);
        }
        else
        {
            kept.push_back(&object);
        }
    }
    size_t next = 0;
    // next carries over from call to call, so each kept block is written once. The loop stops at
    // the first block that belongs further on, which relies on the blocks being in rising order of
    // their after counts.
    const auto writeKeptUpTo = [&](size_t placed)
    {
        for (; next < kept.size() && kept[next]->after <= placed; ++next)
        {
            writeUnloaded(file, *kept[next]);
        }
    };
    const std::vector<bool> twins = laterTwins(objects);
    size_t placed = 0;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        // The call gets the count before this object, so a block with after = 2 is written just
        // ahead of the third counted object. Twins are counted too, although they are not written,
        // because the counts refer to the objects as the file held them.
        if (hasObjectFileExtension(*objects[i]))
        {
            writeKeptUpTo(placed++);
        }
        if (!twins[i] && objects[i]->isHeaderType("Object_Header"))
        {
            std::fprintf(file, "Object_Header {\n");
            objects[i]->writeText(file);
            std::fprintf(file, "}\n");
        }
    }
    // Writes what is left: blocks that stood after the last object, or whose count is higher than
    // the number of objects there are now.
    writeKeptUpTo(SIZE_MAX);
}

// A road of fewer than two knots writes no segment block and would not read back; a path of one
// point writes a segment from it to itself.
bool hasSegments(const CEditCurve& curve)
{
    // The kind is what makes the static_cast to CEditRoad valid, so it has to be tested first.
    if (curve.kind == CEditCurve::KIND_ROAD)
    {
        const std::vector<RoadKnot>* knots = static_cast<const CEditRoad&>(curve).getKnots();
        return knots != nullptr && knots->size() >= 2;
    }
    return curve.getPointList() != nullptr && !curve.getPointList()->empty();
}

void writeCurves(FILE* file, const CurveList* roads, const CurveList* paths)
{
    for (size_t i = 0; roads != nullptr && i < roads->size(); ++i)
    {
        const CEditCurve& road = *(*roads)[i];
        if (!hasSegments(road))
        {
            continue;
        }
        std::fprintf(file, "Road {\n\tName: %s\n",
                     road.getName()[0] != '\0' ? road.getName() : "Untitled");
        // A type the road-type list does not hold writes "none", which reads back as no type.
        const bool listed = road.roadType >= 0 && road.roadType < gRoadTypeCount;
        std::fprintf(file, "\tFilename: %s\n",
                     listed ? gRoadTypeTextures[size_t(road.roadType)].c_str() : "none");
        // The tables are read only when the type is listed; otherwise the lane count is 0, to go
        // with "none".
        std::fprintf(file, "\tLanes: %d\n", listed ? gRoadTypeLanes[size_t(road.roadType)] : 0);
        road.writeText(file);
        std::fprintf(file, "}\n");
    }
    for (size_t i = 0; paths != nullptr && i < paths->size(); ++i)
    {
        const CEditCurve& path = *(*paths)[i];
        // Map walls are kept in the same list as the paths but get no Path block.
        if (path.isMapWall() || !hasSegments(path))
        {
            continue;
        }
        // An empty name would take the next word as the name when read: it is written as a road's.
        std::fprintf(file, "Path {\n\tName: %s\n",
                     path.getName()[0] != '\0' ? path.getName() : "Untitled");
        path.writeText(file);
        std::fprintf(file, "}\n");
    }
}

} // namespace

// Needs save.view and its world; the surfaces, roads, paths and draw list may be null, and an
// empty mesh name or script path leaves its block out.
bool writeMissionText(FILE* file, const MissionSave& save)
{
    writeWorldData(file, *save.view);
    writeWater(file);
    writeSky(file, *save.view);
    // Stands in when there is no surface editor, so that writeText is called either way.
    const CSurfaceQualityEditor empty(nullptr);
    (save.surfaces != nullptr ? *save.surfaces : empty).writeText(file);
    std::fprintf(file, "Terrain_File {\n\tFile:\t%s\n}\n", save.terrainFile.c_str());
    writeAudio(file);
    if (!save.aiMeshName.empty())
    {
        std::fprintf(file, "AI_Mesh {\n\tfile: \"%s\"\n}\n", save.aiMeshName.c_str());
    }
    writeCurves(file, save.roads, save.paths);
    if (save.drawList != nullptr)
    {
        writeObjects(file, *save.drawList, save.view->world()->unloadedObjects);
    }
    for (const std::unique_ptr<CLightObject>& light : gLightObjects)
    {
        light->writeText(file);
    }
    // Only the base name is kept and the extension replaced: "scripts/level1.c" is saved as
    // "level1.SLC".
    if (!save.scriptPath.empty())
    {
        std::fprintf(file, "Finite_State_Machine {\n\t%s.SLC\n}\n",
                     baseNameOf(save.scriptPath).c_str());
    }
    // A stream's error flag stays set once a write has failed, so this one test covers every print
    // above.
    return std::ferror(file) == 0;
}

// Prepares both files but commits neither; that is left to the caller, who owns link and mission.
// A failure is reported through error, and the result tells which of the two files it concerns.
MissionWrite writeMissionFiles(const MissionSave& save,
                               CPendingFile& link,
                               CPendingFile& mission,
                               std::string& error)
{
    std::vector<std::string> labels;
    if (save.drawList != nullptr)
    {
        labels = collectLinkLabels(*save.drawList, save.view->world()->unloadedObjects);
    }
    // An empty list to stand for null paths or roads. Paths are passed before roads, the reverse
    // of writeCurves, and as both have the same type the compiler would not notice a swap.
    const CurveList none;
    const std::vector<uint8_t> linkBytes =
        buildLinkFile(labels, linkCurvesOf(save.paths != nullptr ? *save.paths : none),
                      linkCurvesOf(save.roads != nullptr ? *save.roads : none));
    if (!link.write(save.linkPath, linkBytes.data(), linkBytes.size(), error))
    {
        return MissionWrite::LINK_FAILED;
    }
    char* buffer = nullptr;
    size_t size = 0;
    // The text is built in memory, so the mission file is written in one go and only from complete
    // text. The stream allocates the buffer, which has to be released with free.
    FILE* text = open_memstream(&buffer, &size);
    if (text == nullptr)
    {
        error = "no memory for the mission text";
        return MissionWrite::MISSION_FAILED;
    }
    const bool written = writeMissionText(text, save);
    // Closing brings buffer and size up to date, so neither may be used earlier. It is a separate
    // step so that the stream is closed even when the printing failed.
    const bool closed = std::fclose(text) == 0;
    if (!written || !closed)
    {
        error = "no memory for the mission text";
    }
    // The write is tried only with complete text. It has to be done with the buffer when it
    // returns, since the buffer is freed next.
    const bool pending = written && closed && mission.write(save.missionPath, buffer, size, error);
    std::free(buffer);
    return pending ? MissionWrite::WRITTEN : MissionWrite::MISSION_FAILED;
}

MissionWrite writeMissionFile(const MissionSave& save, std::string& error)
{
    CPendingFile link;
    CPendingFile mission;
    const MissionWrite written = writeMissionFiles(save, link, mission, error);
    if (written != MissionWrite::WRITTEN)
    {
        return written;
    }
    // Nothing is committed until both files are pending, so a failure while building either one
    // commits neither. If this commit fails, the mission is not committed; if the mission's fails,
    // the link file has already been committed.
    if (!link.commit(error))
    {
        return MissionWrite::LINK_FAILED;
    }
    return mission.commit(error) ? MissionWrite::WRITTEN : MissionWrite::MISSION_FAILED;
}
