#pragma once

#include "core/CList.h"
#include "editor/LinkFileWriter.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CObjectHeader;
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

// The curves of the 2D editor as the mission files carry them.
struct MissionCurves
{
    std::vector<LinkCurve> paths;
    std::vector<LinkCurve> roads;
};

// What a mission save writes from.
struct MissionSave
{
    std::string missionPath;
    std::string scriptPath; // the state-machine script source, empty when none
    std::string linkPath;
    std::string terrainFile; // base name and ".MRM"
    std::string aiMeshName;  // empty when the mission has none
    CTerrainEditorView* view = nullptr;
    const MissionCurves* curves = nullptr;
    CList<CObjectHeader>* drawList = nullptr;
};

// Writes the link file (skipped when it cannot be written) and then the mission text, each
// replacing its file only once complete. 0 when the mission text was written, 1 when not.
int writeMissionFile(const MissionSave& save);

// The mission text alone, as it is written.
bool writeMissionText(FILE* file, const MissionSave& save);

// What a mission load reads into. Objects are made by the loader (the object loader unless a
// caller gives its own).
struct MissionLoad
{
    CTerrainEditorView* view = nullptr;
    std::string terrainFile; // receives the terrain file's name
    std::function<CObjectHeader*(const char*)> loadObject;
    bool loadTerrain = true; // the terrain reads the terrain file the mission names
};

// Reads a mission text file; false only when it cannot be opened. Blocks are read in their
// order; a block that does not read ends the load there, keeping what was read so far.
bool readMissionFile(const std::string& path, MissionLoad& load);
// The same over the file's text.
void readMissionText(const std::string& path, const std::string& text, MissionLoad& load);
