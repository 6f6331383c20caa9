#pragma once

#include "core/CList.h"
#include "editor/LinkFileWriter.h"
#include "editor/tools/CurveLists.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CObjectHeader;
class CPendingFile;
class CSurfaceQualityEditor;
class CTerrainEditorView;

// A mission-wide environment sound of the "Audio_Data" block.
struct CEnvSoundRecord
{
    static constexpr size_t MAX_NAME = 12; // characters

    // False, changing nothing, for a name longer than 12 characters.
    bool set(const char* soundName, double firstValue, double secondValue);

    char name[16] = {};
    double first = 0.0;
    double second = 0.0;
};

constexpr int32_t MAX_ENV_SOUNDS = 4;
// They keep their values for the whole run: loads add to them, every save writes them.
extern CEnvSoundRecord gEnvSounds[MAX_ENV_SOUNDS];
extern int32_t gEnvSoundCount;
extern int32_t gMusicTrack;

// What a mission save writes from.
struct MissionSave
{
    std::string missionPath;
    std::string scriptPath; // the state-machine script source, empty when none
    std::string linkPath;
    std::string terrainFile; // base name and ".MRM"
    std::string aiMeshName;  // empty when the mission has none
    CTerrainEditorView* view = nullptr;
    const CurveList* paths = nullptr;
    const CurveList* roads = nullptr;
    CList<CObjectHeader>* drawList = nullptr;
    const CSurfaceQualityEditor* surfaces = nullptr; // null writes an empty table
};

// What writeMissionFile answers.
enum class MissionWrite
{
    WRITTEN,        // the link file, then the mission text
    MISSION_FAILED, // the mission text was not written; the previous file is whole
    LINK_FAILED,    // the link file was not written (the mission text was not tried)
};

// Writes the link file and then the mission text, each replacing its file only once complete;
// error says why a file was not written.
MissionWrite writeMissionFile(const MissionSave& save, std::string& error);

// The same files written whole beside theirs and not yet put in place, so that they take their
// places together with the terrain file (CPendingFile::commit): nothing is replaced yet.
MissionWrite writeMissionFiles(const MissionSave& save,
                               CPendingFile& link,
                               CPendingFile& mission,
                               std::string& error);

// The mission text alone, as it is written.
bool writeMissionText(FILE* file, const MissionSave& save);

// What a mission load reads into. Objects are made by the loader (the object loader unless a
// caller gives its own).
struct MissionLoad
{
    CTerrainEditorView* view = nullptr;
    std::string terrainFile; // receives the terrain file's name
    std::function<CObjectHeader*(const char*)> loadObject;
    bool loadTerrain = true;    // the terrain reads the terrain file the mission names
    CurveList* paths = nullptr; // the curves read are appended; null drops them
    CurveList* roads = nullptr;
    CSurfaceQualityEditor* surfaces = nullptr; // null reads the Surfaces block over a scratch table
    std::string error; // where and why reading stopped, empty when the whole text read
};

// Reads a mission text file. False when the file cannot be read, when a block does not read (the
// error then names the line) or when its terrain file does not load: everything the mission had
// before the call is then put back. First it finishes what a killed save of the mission left,
// holding the lock a save holds (MissionSet.h); false when another program is saving the
// mission, or what a killed save left cannot be finished.
bool readMissionFile(const std::string& path, MissionLoad& load);
// The blocks of a mission text in their order, applying each as it reads; the terrain file is
// loaded only when the whole text read. False, with the line in the error, when reading stopped
// before the end, or when the terrain file did not load; what was read stays.
bool readMissionText(const std::string& path, const std::string& text, MissionLoad& load);
