#include "core/CEntity.h"
#include "core/CObjectHeader.h"
#include "core/ResourceFiles.h"
#include "editor/CEditorView.h"
#include "editor/CLightObject.h"
#include "editor/CSurfaceQualityEditor.h"
#include "editor/EditorGlobals.h"
#include "editor/MissionFile.h"
#include "editor/MissionSet.h"
#include "platform/Files.h"
#include "terrain/CTerrain.h"

#include <array>
#include <cstring>
#include <optional>
#include <set>
#include <vector>

namespace
{

// Everything a mission load changes, taken before it: the mission's placed objects, lights, roads
// and paths are taken out, so the load starts from an empty mission, and a load that stops in a
// damaged block can put the editor's mission back as it was.
class CMissionSnapshot
{
  public:
    explicit CMissionSnapshot(const MissionLoad& load)
        : m_view(*load.view), m_world(*load.view->world()), m_load(load)
    {
        m_view.getFog(&m_fog);
        m_view.getUndergroundFog(&m_undergroundFog);
        m_settings = Settings{m_view};
        std::memcpy(m_description, m_world.description, sizeof m_description);
        m_worldFlags = {m_world.instantAction, m_world.underground, m_world.weather};
        m_water = {float(CTerrain::getWaterAlpha()), CTerrain::getTidalFlowRate(),
                   CTerrain::getWaterAnimationSpeed(), CTerrain::getWaterActivationLevel()};
        std::copy(std::begin(gEnvSounds), std::end(gEnvSounds), m_envSounds);
        m_envSoundCount = gEnvSoundCount;
        m_musicTrack = gMusicTrack;
        m_aiMeshFileName = gAIMeshFileName;
        m_missionHasAIMesh = gMissionHasAIMesh;
        if (load.surfaces != nullptr)
        {
            m_surfaces = load.surfaces->table;
        }
        if (const CTerrain* terrain = m_view.terrain())
        {
            m_terrainName = terrain->name();
        }
        takePlacedObjects();
        m_unloaded = std::move(m_world.unloadedObjects);
        m_world.unloadedObjects.clear();
        m_view.scriptPath[0] = '\0'; // a mission without a script block has none
        m_lights = std::move(gLightObjects);
        gLightObjects.clear();
        if (load.paths != nullptr)
        {
            m_paths = std::move(*load.paths);
            load.paths->clear();
        }
        if (load.roads != nullptr)
        {
            m_roads = std::move(*load.roads);
            load.roads->clear();
        }
    }

    // A load that read to the end: the mission taken out goes for good, out of the world's
    // entity list too (the 2D map draws that list, the road ends snap to it).
    ~CMissionSnapshot()
    {
        for (CObjectHeader* object : m_placed)
        {
            if (gWorldObjects != nullptr && object->isKindOf(CEntity::TAG))
            {
                gWorldObjects->remove(static_cast<CEntity*>(object));
            }
            object->release(); // the object list's reference
        }
        for (size_t i = 0; i < m_draw.size(); ++i)
        {
            if (m_drawPlaced[i])
            {
                m_draw[i]->release(); // the draw list's reference
            }
        }
    }

    CMissionSnapshot(const CMissionSnapshot&) = delete;
    CMissionSnapshot& operator=(const CMissionSnapshot&) = delete;

    void restore()
    {
        m_view.setFog(&m_fog);
        m_view.setUndergroundFog(&m_undergroundFog);
        m_settings.applyTo(m_view);
        std::memcpy(m_world.description, m_description, sizeof m_description);
        m_world.instantAction = m_worldFlags[0];
        m_world.underground = m_worldFlags[1];
        m_world.weather = m_worldFlags[2];
        CTerrain::setWaterAlpha(static_cast<uint8_t>(m_water[0]));
        CTerrain::setTidalFlowRate(m_water[1]);
        CTerrain::setWaterAnimationSpeed(m_water[2]);
        CTerrain::setWaterActivationLevel(m_water[3]);
        std::copy(std::begin(m_envSounds), std::end(m_envSounds), gEnvSounds);
        gEnvSoundCount = m_envSoundCount;
        gMusicTrack = m_musicTrack;
        gAIMeshFileName = m_aiMeshFileName;
        gMissionHasAIMesh = m_missionHasAIMesh;
        if (m_load.surfaces != nullptr)
        {
            m_load.surfaces->table = *m_surfaces;
        }
        if (CTerrain* terrain = m_view.terrain())
        {
            terrain->setName(m_terrainName.c_str()); // a terrain file that did not load named it
        }
        putBackPlacedObjects();
        m_world.unloadedObjects = std::move(m_unloaded);
        gLightObjects = std::move(m_lights);
        if (m_load.paths != nullptr)
        {
            *m_load.paths = std::move(m_paths);
        }
        if (m_load.roads != nullptr)
        {
            *m_load.roads = std::move(m_roads);
        }
    }

  private:
    // The view's settings that the World_Data, Sky and script blocks set.
    struct Settings
    {
        Settings() = default;
        explicit Settings(const CTerrainEditorView& view)
            : sun(view.sun), horizonHeight(view.horizonHeight),
              undergroundAmbient(view.undergroundAmbient),
              undergroundDiffuse(view.undergroundDiffuse), clippingPlane(view.clippingPlane),
              undergroundClippingPlane(view.undergroundClippingPlane), reflections(view.reflections)
        {
            std::memcpy(horizonTexture, view.horizonTexture, sizeof horizonTexture);
            std::memcpy(skyTexture, view.skyTexture, sizeof skyTexture);
            std::memcpy(undergroundColour, view.undergroundColour, sizeof undergroundColour);
            std::memcpy(reflectionMap, view.reflectionMap, sizeof reflectionMap);
            std::memcpy(undergroundReflectionMap, view.undergroundReflectionMap,
                        sizeof undergroundReflectionMap);
            std::memcpy(scriptPath, view.scriptPath, sizeof scriptPath);
        }

        void applyTo(CTerrainEditorView& view) const
        {
            view.sun = sun;
            view.horizonHeight = horizonHeight;
            view.undergroundAmbient = undergroundAmbient;
            view.undergroundDiffuse = undergroundDiffuse;
            view.clippingPlane = clippingPlane;
            view.undergroundClippingPlane = undergroundClippingPlane;
            view.reflections = reflections;
            std::memcpy(view.horizonTexture, horizonTexture, sizeof horizonTexture);
            std::memcpy(view.skyTexture, skyTexture, sizeof skyTexture);
            std::memcpy(view.undergroundColour, undergroundColour, sizeof undergroundColour);
            std::memcpy(view.reflectionMap, reflectionMap, sizeof reflectionMap);
            std::memcpy(view.undergroundReflectionMap, undergroundReflectionMap,
                        sizeof undergroundReflectionMap);
            std::memcpy(view.scriptPath, scriptPath, sizeof scriptPath);
        }

        SunLight sun;
        float horizonHeight = 0.0f;
        double undergroundAmbient = 0.0;
        double undergroundDiffuse = 0.0;
        int32_t clippingPlane = 0;
        int32_t undergroundClippingPlane = 0;
        int32_t reflections = 0;
        char horizonTexture[TEXTURE_NAME_SIZE] = {};
        char skyTexture[TEXTURE_NAME_SIZE] = {};
        uint8_t undergroundColour[3] = {};
        char reflectionMap[TEXTURE_NAME_SIZE] = {};
        char undergroundReflectionMap[TEXTURE_NAME_SIZE] = {};
        char scriptPath[sizeof CTerrainEditorView::scriptPath] = {};
    };

    template <typename List> static std::vector<CObjectHeader*> itemsOf(List& list)
    {
        std::vector<CObjectHeader*> items;
        for (CObjectHeader* item = list.first(); item != nullptr; item = list.next())
        {
            items.push_back(item);
        }
        return items;
    }

    // A load starts from an empty mission: the placed objects leave the object list and the draw
    // list, each entry's reference kept here; the terrain and whatever else the draw list holds
    // stay.
    void takePlacedObjects()
    {
        m_placed = itemsOf(m_world.objectList);
        m_world.objectList.removeAll();
        m_draw = itemsOf(m_world.drawList);
        m_world.drawList.removeAll();
        const std::set<CObjectHeader*> placed(m_placed.begin(), m_placed.end());
        for (CObjectHeader* item : m_draw)
        {
            m_drawPlaced.push_back(placed.count(item) != 0);
            if (!m_drawPlaced.back())
            {
                m_world.drawList.append(item);
            }
        }
    }

    // Gives back the references of the objects the stopped load placed and puts the mission's own
    // back in their order; what else joined the draw list meanwhile stays, after them, and what
    // left it stays out.
    void putBackPlacedObjects()
    {
        const std::vector<CObjectHeader*> read = itemsOf(m_world.objectList);
        const std::set<CObjectHeader*> readSet(read.begin(), read.end());
        const std::set<CObjectHeader*> before(m_draw.begin(), m_draw.end());
        std::set<CObjectHeader*> stayed;
        std::vector<CObjectHeader*> joined;
        for (CObjectHeader* item : itemsOf(m_world.drawList))
        {
            if (readSet.count(item) != 0)
            {
                item->release();
            }
            else if (before.count(item) == 0)
            {
                joined.push_back(item);
            }
            else
            {
                stayed.insert(item);
            }
        }
        for (CObjectHeader* item : read)
        {
            item->release();
        }
        m_world.objectList.removeAll();
        m_world.drawList.removeAll();
        for (CObjectHeader* item : m_placed)
        {
            m_world.objectList.append(item);
        }
        for (size_t i = 0; i < m_draw.size(); ++i)
        {
            if (m_drawPlaced[i] || stayed.count(m_draw[i]) != 0)
            {
                m_world.drawList.append(m_draw[i]);
            }
        }
        for (CObjectHeader* item : joined)
        {
            m_world.drawList.append(item);
        }
        m_placed.clear();
        m_draw.clear();
        m_drawPlaced.clear();
    }

    CTerrainEditorView& m_view;
    CMissionWorld& m_world;
    const MissionLoad& m_load;
    FogRecord m_fog;
    FogRecord m_undergroundFog;
    Settings m_settings;
    char m_description[MISSION_DESCRIPTION_SIZE] = {};
    std::array<int32_t, 3> m_worldFlags{};
    std::array<float, 4> m_water{};
    CEnvSoundRecord m_envSounds[MAX_ENV_SOUNDS];
    int32_t m_envSoundCount = 0;
    int32_t m_musicTrack = 0;
    std::string m_aiMeshFileName;
    int32_t m_missionHasAIMesh = 0;
    std::string m_terrainName;
    std::optional<CSurfaceQualityEditor::Table> m_surfaces; // the load's table, when it has one
    std::vector<CObjectHeader*> m_placed; // the object list as it was, each holding a reference
    std::vector<CObjectHeader*> m_draw;   // the draw list as it was
    std::vector<bool> m_drawPlaced;       // which entries of m_draw are placed objects (held here)
    std::vector<CUnloadedObject> m_unloaded;
    std::vector<std::unique_ptr<CLightObject>> m_lights;
    CurveList m_paths;
    CurveList m_roads;
};

// The whole file, or false with the reason in the mission's own words.
bool readMissionBytes(const std::string& path, std::string& text, std::string& error)
{
    std::string reason;
    switch (readWholeFile(path, text, reason))
    {
    case FileRead::READ:
        return true;
    case FileRead::MISSING:
        error.clear(); // a file that is not there needs no more words
        return false;
    case FileRead::FOLDER:
        error = path + ": is a folder, not a mission file";
        return false;
    case FileRead::SPECIAL:
        error = reason;
        return false;
    case FileRead::FAILED:
        break;
    }
    error = path + ": cannot be read";
    return false;
}

} // namespace

bool readMissionFile(const std::string& path, MissionLoad& load)
{
    // What a killed save of the mission left is finished first, holding the lock a save holds;
    // a folder where no lock can be made has no save to finish.
    {
        CFileLock lock;
        const MissionSetLock locked = lockMissionSet(path, lock, load.error);
        if (locked == MissionSetLock::BUSY || locked == MissionSetLock::UNFINISHED)
        {
            return false;
        }
    }
    std::string text;
    if (!readMissionBytes(path, text, load.error))
    {
        return false;
    }
    CMissionSnapshot before(load);
    const CRecordLookupStep step; // the objects' files as they were at its first lookup
    if (!readMissionText(path, text, load))
    {
        before.restore();
        return false;
    }
    return true;
}
