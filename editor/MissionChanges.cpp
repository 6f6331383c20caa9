#include "editor/MissionChanges.h"

#include "editor/CEditorView.h"
#include "editor/EditorGlobals.h"
#include "editor/MissionFile.h"
#include "editor/WindowChrome.h"
#include "platform/CPlatform.h"
#include "terrain/CByteStream.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string_view>

namespace
{

// Taken by the editor's start; none outside a run of the editor, where nothing is tracked.
std::optional<size_t> gSavedFingerprint;

void mix(size_t& hash, std::string_view bytes)
{
    hash = (hash ^ std::hash<std::string_view>()(bytes)) * 1099511628211u;
}

// The mission text as a save would write it; the file names it holds are left out, as a save
// under another name changes nothing of the mission.
void mixMissionText(size_t& hash, CTerrainEditorView& view)
{
    MissionSave save;
    save.scriptPath = view.scriptPath;
    save.view = &view;
    save.paths = &getPathList();
    save.roads = &getRoadList();
    save.drawList = &view.world()->drawList;
    save.surfaces = view.surfaceQualities();
    save.aiMeshName = gMissionHasAIMesh != 0 ? "AI_MESH" : "";
    char* buffer = nullptr;
    size_t size = 0;
    FILE* text = open_memstream(&buffer, &size);
    if (text == nullptr)
    {
        return;
    }
    writeMissionText(text, save);
    std::fclose(text);
    mix(hash, std::string_view(buffer, size));
    std::free(buffer);
}

// Every cluster's chunk of the terrain file and the zones its quadrants are painted with.
void mixTerrain(size_t& hash, const CTerrain& terrain)
{
    CByteWriter chunk;
    for (int32_t i = 0; i < OUTSIDE_INDEX; ++i)
    {
        const CCluster* cluster = terrain.getCluster(i);
        if (cluster == nullptr)
        {
            continue;
        }
        chunk.bytes.clear();
        cluster->writeChunk(chunk);
        for (const CMaterial* zone : cluster->quadrantZone)
        {
            chunk.writeBytes(&zone, sizeof zone);
        }
        mix(hash, std::string_view(reinterpret_cast<const char*>(chunk.bytes.data()),
                                   chunk.bytes.size()));
    }
    if (terrain.zones)
    {
        for (CMaterial* zone = terrain.zones->materials.first(); zone != nullptr;
             zone = terrain.zones->materials.next())
        {
            mix(hash, terrain.zones->textureNameOf(zone));
        }
    }
}

size_t missionFingerprint()
{
    size_t hash = 14695981039346656037u;
    if (gTerrainView == nullptr || gTerrainView->world() == nullptr)
    {
        return hash;
    }
    mixMissionText(hash, *gTerrainView);
    if (const CTerrain* terrain = gTerrainView->terrain())
    {
        mixTerrain(hash, *terrain);
    }
    return hash;
}

} // namespace

void markMissionUnchanged() { gSavedFingerprint = missionFingerprint(); }

void forgetMissionFingerprint() { gSavedFingerprint.reset(); }

bool hasMissionChanged() { return gSavedFingerprint && missionFingerprint() != *gSavedFingerprint; }

bool offerToSaveChanges(const CommandSink& send)
{
    if (!hasMissionChanged())
    {
        return true;
    }
    const MessageAnswer answer = gPlatform->userInterface().messageBoxOr(
        "The mission has changed since it was loaded or saved.\n\nSave it first?", EDITOR_TITLE,
        MessageButtons::YES_NO_CANCEL, MessageIcon::QUESTION, MessageAnswer::NO);
    if (answer == MessageAnswer::NO)
    {
        return true;
    }
    if (answer != MessageAnswer::YES)
    {
        return false;
    }
    send(CMD_SAVE_MISSION);
    return !hasMissionChanged();
}
