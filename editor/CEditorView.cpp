#include "editor/CEditorView.h"

#include "core/CObjectBuilder.h"
#include "core/CObjectHeader.h"
#include "core/WorldGlobals.h"
#include "editor/CLightObject.h"
#include "editor/EditorGlobals.h"
#include "editor/EditorWindow.h"
#include "editor/WindowChrome.h"
#include "editor/tools/CurveLists.h"
#include "editor/tools/RoadTypes.h"
#include "objects/CSpawnPointList.h"
#include "platform/CPlatform.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

void SunLight::set(float ambientLevel,
                   float diffuseLevel,
                   const CVector3& towards,
                   uint8_t red,
                   uint8_t green,
                   uint8_t blue)
{
    diffuse = std::clamp(diffuseLevel, 0.0f, 1.0f);
    ambient = std::clamp(ambientLevel, 0.0f, 1.0f);
    colour[0] = red;
    colour[1] = green;
    colour[2] = blue;
    const float length = towards.length();
    if (length > 0.0f)
    {
        direction = towards;
        direction.scale(0.9999999f / length);
    }
}

CEditorView::~CEditorView()
{
    if (m_world != nullptr)
    {
        m_world->release();
    }
    if (m_surfaceQualities != nullptr)
    {
        m_surfaceQualities->release();
    }
}

bool CEditorView::init()
{
    m_world = new CMissionWorld();
    if (!m_world->isAlive())
    {
        m_world->release();
        m_world = nullptr;
        return false;
    }
    publishGlobals(false);
    loadRoadTypes();
    m_surfaceQualities = new CSurfaceQualityEditor(nullptr);
    loadSurfacesFile(*m_surfaceQualities);
    return true;
}

bool CEditorView::frame(float seconds)
{
    for (CObjectHeader* object = m_world->updateList.first(); object != nullptr;
         object = m_world->updateList.next())
    {
        object->update(seconds);
    }
    return true;
}

bool CEditorView::shutdown() { return true; }

void CEditorView::publishGlobals(bool publish)
{
    if (!publish || m_world == nullptr)
    {
        return;
    }
    gCurrentWorld = m_world;
    gDrawList = &m_world->drawList;
    gUpdateList = &m_world->updateList;
    gMissionObjects = &m_world->objectList;
    gSpawnPointList = m_world->spawnPoints.get();
}

void CTerrainEditorView::activate()
{
    gPlatform->userInterface().setMenu(MENU_TERRAIN_3D);
    setWindowTitleForMode();
}

bool CTerrainEditorView::init()
{
    if (!CEditorView::init())
    {
        return false;
    }
    editFlags = 3;
    m_fog = FogRecord();
    m_undergroundFog = FogRecord{0.0f, 300.0f, 1.0f, 0, 0, 0, 128, 0.0f};
    std::snprintf(skyTexture, sizeof skyTexture, "none");
    std::snprintf(horizonTexture, sizeof horizonTexture, "none");
    horizonHeight = 0.5f;
    CTerrain::setTidalFlowRate(0.0f);
    m_terrain = new CTerrain();
    CMissionWorld::appendCounted(m_world->updateList, m_terrain);
    CMissionWorld::appendCounted(m_world->drawList, m_terrain);
    m_terrain->reset();
    gTerrain = m_terrain;
    // A new terrain view starts without the lights and curves of an earlier one.
    gLightObjects.clear();
    getPathList().clear();
    getRoadList().clear();
    return true;
}

CTerrainEditorView::~CTerrainEditorView() { shutdown(); }

bool CTerrainEditorView::shutdown()
{
    CEditorView::shutdown();
    if (m_terrain != nullptr)
    {
        if (gTerrain == m_terrain)
        {
            gTerrain = nullptr;
        }
        m_terrain->release();
        m_terrain = nullptr;
    }
    return true;
}

void CTerrainEditorView::getFog(FogRecord* record) const
{
    if (record != nullptr)
    {
        *record = m_fog;
    }
}

void CTerrainEditorView::getUndergroundFog(FogRecord* record) const
{
    if (record != nullptr)
    {
        *record = m_undergroundFog;
    }
}

void CTerrainEditorView::setFog(const FogRecord* record)
{
    if (record != nullptr)
    {
        m_fog = *record;
    }
}

void CTerrainEditorView::setUndergroundFog(const FogRecord* record)
{
    if (record != nullptr)
    {
        m_undergroundFog = *record;
    }
}

CObjectEditorView::~CObjectEditorView()
{
    if (m_currentObject != nullptr)
    {
        m_currentObject->release();
    }
}

void CObjectEditorView::activate()
{
    gPlatform->userInterface().setMenu(MENU_OBJECT);
    gPlatform->userInterface().setWindowTitle(std::string(EDITOR_TITLE) + " - Object Mode");
}

bool CObjectEditorView::shutdown()
{
    if (m_currentObject != nullptr)
    {
        m_currentObject->release();
        m_currentObject = nullptr;
    }
    return true;
}

bool CObjectEditorView::frame(float seconds)
{
    if (m_world->updateList.isEmpty() && m_currentObject == nullptr)
    {
        setStatusText("%s", "Load Object - ");
        return true;
    }
    CEditorView::frame(seconds);
    setStatusText("Load Object - %s", m_currentObject != nullptr ? m_currentObject->name() : "");
    return true;
}

namespace
{

// Unlinks the object from a list and gives back the list's reference, when the list holds it.
void removeCounted(CList<CObjectHeader>& list, CObjectHeader* object)
{
    std::vector<CObjectHeader*> kept;
    bool found = false;
    for (CObjectHeader* item = list.first(); item != nullptr; item = list.next())
    {
        if (item == object && !found)
        {
            found = true;
        }
        else
        {
            kept.push_back(item);
        }
    }
    if (!found)
    {
        return;
    }
    list.removeAll();
    for (CObjectHeader* item : kept)
    {
        list.append(item);
    }
    object->release();
}

} // namespace

void CObjectEditorView::clearObjects()
{
    while (CObjectHeader* object = m_world->objectList.first())
    {
        removeCounted(m_world->drawList, object);
        removeCounted(m_world->updateList, object);
        m_world->objectList.removeCurrent();
        object->release();
    }
}

bool CObjectEditorView::loadObject(const char* path)
{
    CObjectHeader* object = ::loadObject(path);
    if (object == nullptr)
    {
        return false;
    }
    clearObjects();
    object->setPosition(CVector3{0.0f, 0.0f, 0.0f});
    CMissionWorld::appendCounted(m_world->objectList, object);
    CMissionWorld::appendCounted(m_world->drawList, object);
    if (m_currentObject != nullptr)
    {
        m_currentObject->release();
    }
    m_currentObject = object; // the reference it was built with
    if ((gTerrainViewMode & TERRAIN_MODE_3D) == 0 && (gLayers2D & LAYER_OBJECT) == 0)
    {
        setLayerChecks2D(toggleLayer2D(LAYER_OBJECT));
    }
    return true;
}
