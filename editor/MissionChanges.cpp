/*
 * Tells whether the mission was edited by hashing what a save would write and comparing it with
 * the hash kept at the last mark; without a mark nothing counts as changed. The mission text is
 * written into memory by the code that writes the file, then the terrain's clusters and zone names
 * are mixed in. A second, separate state lists the files a failed load left unread, so that a save
 * over one of them is confirmed first.
 */
#include "editor/MissionChanges.h"

#include "editor/CEditorView.h"
#include "editor/EditorGlobals.h"
#include "editor/MissionFile.h"
#include "editor/WindowChrome.h"
#include "platform/CPlatform.h"
#include "platform/Files.h"
#include "terrain/CByteStream.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace
{

// Taken by the editor's start; none outside a run of the editor, where nothing is tracked.
std::optional<size_t> gSavedFingerprint;

// A file that a failed load left unread: its device and inode, and its name for the question.
struct UnreadFile
{
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;
};
// Entries of several failed loads add up here until forgetUnreadMissions empties the list.
std::vector<UnreadFile> gUnreadFiles;

// None when the path does not resolve or stat fails, so a file that is not there can never match
// an unread one.
std::optional<UnreadFile> fileOnDisk(const std::string& path)
{
    std::string actual;
    struct stat info;
    if (!resolvePath(path, actual) || stat(actual.c_str(), &info) != 0)
    {
        return std::nullopt;
    }
    return UnreadFile{info.st_dev, info.st_ino, path};
}

// The multiplication after each exclusive-or makes the order of the pieces count. std::hash need
// not agree between runs of a program, so the result may be compared only within one run.
void mix(size_t& hash, std::string_view bytes)
{
    hash = (hash ^ std::hash<std::string_view>()(bytes)) * 1099511628211u;
}

// The mission text as a save would write it; the file names it holds are left out, as a save
// under another name changes nothing of the mission.
void mixMissionText(size_t& hash, CTerrainEditorView& view)
{
    // missionPath, linkPath and terrainFile stay empty on purpose: Save As must not look like an
    // edit.
    MissionSave save;
    save.scriptPath = view.scriptPath;
    save.view = &view;
    save.paths = &getPathList();
    save.roads = &getRoadList();
    save.drawList = &view.world()->drawList;
    save.surfaces = view.surfaceQualities();
    // A fixed word stands for the mesh's file name, so only having or not having a mesh counts.
    save.aiMeshName = gMissionHasAIMesh != 0 ? "AI_MESH" : "";
    char* buffer = nullptr;
    size_t size = 0;
    FILE* text = open_memstream(&buffer, &size);
    if (text == nullptr)
    {
        return;
    }
    writeMissionText(text, save);
    // The stream must be closed before buffer and size are read: open_memstream sets them at a
    // flush or close. The buffer is then ours to free.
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
            // The pointer itself is hashed, not what it points to: painting a quadrant with
            // another zone changes the bytes, and the value means something only within this run.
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
    // Without a view or world the bare starting value is returned, the same at the mark and at the
    // question, so nothing counts as changed.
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
    // The command's outcome is not reported here, so the fingerprint is compared again: a save
    // that was cancelled or failed leaves the mission changed and the caller must not go on.
    return !hasMissionChanged();
}

void rememberUnreadMission(const std::vector<std::string>& files)
{
    for (const std::string& file : files)
    {
        if (const std::optional<UnreadFile> unread = fileOnDisk(file))
        {
            gUnreadFiles.push_back(*unread);
        }
    }
}

void forgetUnreadMissions() { gUnreadFiles.clear(); }

bool confirmReplacingUnread(const std::vector<std::string>& files)
{
    std::vector<UnreadFile> targets;
    for (const std::string& file : files)
    {
        if (const std::optional<UnreadFile> target = fileOnDisk(file))
        {
            targets.push_back(*target);
        }
    }
    std::string names;
    for (const UnreadFile& unread : gUnreadFiles)
    {
        // Device and inode together identify a file, so another spelling of the path or a link to
        // it still matches.
        const bool replaced =
            std::any_of(targets.begin(), targets.end(),
                        [&](const UnreadFile& target)
                        { return target.device == unread.device && target.inode == unread.inode; });
        if (replaced)
        {
            names += (names.empty() ? "" : ", ") + unread.name;
        }
    }
    if (names.empty())
    {
        return true;
    }
    const MessageAnswer answer = gPlatform->userInterface().messageBoxOr(
        "Loading " + names +
            " failed, so the editor does not hold what is there: this save writes the mission "
            "shown now over it.\n\nSave anyway?",
        EDITOR_TITLE, MessageButtons::YES_NO, MessageIcon::QUESTION, MessageAnswer::NO);
    if (answer != MessageAnswer::YES)
    {
        return false;
    }
    // After a yes the question is not put again for later saves, until another load fails.
    forgetUnreadMissions();
    return true;
}
