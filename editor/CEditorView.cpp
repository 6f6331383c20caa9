#include "editor/CEditorView.h"

#include "ai/CAIMesh.h"
#include "core/CEntity.h"
#include "core/CObjectBuilder.h"
#include "core/CObjectHeader.h"
#include "core/CRandom.h"
#include "core/ResourceFiles.h"
#include "core/WorldGlobals.h"
#include "display/CCameraManager.h"
#include "display/CCameraView.h"
#include "display/CDisplayManager.h"
#include "display/COrbitCamera.h"
#include "display/DebugDrawing.h"
#include "editor/CLightObject.h"
#include "editor/EditorGlobals.h"
#include "editor/FileDialogs.h"
#include "editor/SkyDrawing.h"
#include "editor/WindowChrome.h"
#include "editor/map2d/MapState2D.h"
#include "editor/tools/CBrushSet.h"
#include "editor/tools/CurveLists.h"
#include "editor/tools/Curves3D.h"
#include "editor/tools/RoadPolygons.h"
#include "editor/tools/RoadTypes.h"
#include "input/CInputSystem.h"
#include "objects/CRegen.h"
#include "objects/CSpawnPointList.h"
#include "objects/CTreeManager.h"
#include "platform/CPlatform.h"
#include "terrain/CCluster.h"
#include "terrain/CTerrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int32_t ABOVE_GROUND_FOG_LEVEL = 0;
constexpr int32_t UNDERGROUND_FOG_LEVEL = 2;
} // namespace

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
    m_world = new CMissionWorld(gDisplayManager);
    if (!m_world->isAlive())
    {
        m_world->release();
        m_world = nullptr;
        return false;
    }
    publishGlobals(false);
    loadRoadTypes();
    // Each initialisation makes the manager afresh: the last view initialised owns it.
    delete gTreeManager;
    gTreeManager = new CTreeManager("TreeManager");
    m_surfaceQualities = new CSurfaceQualityEditor(nullptr);
    loadSurfacesFile(*m_surfaceQualities);
    return appInit();
}

bool CEditorView::appInit()
{
    CCameraManager& cameras = *m_world->cameraManager;
    cameras.setMode(CAMERA_MODE_ORBIT);
    COrbitCamera& orbit = cameras.orbitCamera();
    orbit.yawStep = 0.0436332f; // 2.5 degrees
    orbit.distanceMax = 200.0f;
    orbit.subView = (orbit.subView + 1) % orbit.subViewCount();
    orbit.selectNextSubView();
    return true;
}

void CEditorView::updateCamera(CObjectHeader* object)
{
    CCameraManager& cameras = *m_world->cameraManager;
    cameras.setTarget(object);
    if (m_world->mainCameraView != nullptr)
    {
        cameras.update(*m_world->mainCameraView, gTerrain);
    }
}

void CEditorView::present()
{
    if (gDisplayManager != nullptr)
    {
        gDisplayManager->uploadDirtyTextures();
        gDisplayManager->presentAll();
    }
}

// Objects that end themselves (effects clear their alive flag) leave the list as they are met.
bool CEditorView::frame(float seconds)
{
    CList<CObjectHeader>& list = m_world->updateList;
    CObjectHeader* object = list.first();
    while (object != nullptr)
    {
        if (object->isAlive())
        {
            object->update(seconds);
        }
        if (!object->isAlive())
        {
            list.remove(object);
            object->release();
            object = list.current();
            continue;
        }
        object = list.next();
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
    gCameraManager = m_world->cameraManager.get();
    gWorldUnderground = &m_world->underground;
    gRegenList = &m_world->extraList;
    if (m_world->mainCameraView != nullptr)
    {
        gCameraView = m_world->mainCameraView;
    }
}

void CTerrainEditorView::activate()
{
    gPlatform->userInterface().setMenu(MENU_TERRAIN_3D);
    if (gInputSystem != nullptr)
    {
        gInputSystem->setup();
    }
    setWindowTitleForMode(gCurrentView != nullptr && gCurrentView == gObjectView);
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
    addFogKey(m_fog, ABOVE_GROUND_FOG_LEVEL);
    m_terrain = new CTerrain();
    CMissionWorld::appendCounted(m_world->updateList, m_terrain);
    CMissionWorld::appendCounted(m_world->drawList, m_terrain);
    m_terrain->reset();
    gTerrain = m_terrain;
    // A new terrain view starts without the lights and curves of an earlier one.
    gLightObjects.clear();
    getPathList().clear();
    getRoadList().clear();
    m_brushSet = std::make_unique<CBrushSet>(m_terrain, &m_world->drawList, &m_world->updateList);
    m_brushSet->selectBrush(BRUSH_ELEVATION);
    m_brushSet->current()->setPosition({10.0f, 10.0f, 10.0f});
    return true;
}

bool CTerrainEditorView::frame(float seconds)
{
    drawPass(seconds);
    present();
    const CTerrainBrush* brush = currentBrush();
    const CVector3 at = brush != nullptr ? brush->position() : CVector3{};
    char brushText[128] = "";
    if (brush != nullptr)
    {
        brush->getStatusText(brushText, sizeof brushText);
    }
    setStatusText("%s - %s       X: %f  Z: %f, Height = %f",
                  brush != nullptr ? brushKindName(brush->type()) : "", brushText, at.x, at.z,
                  at.y);
    return true;
}

CTerrainBrush* CTerrainEditorView::currentBrush() const
{
    return m_brushSet != nullptr ? m_brushSet->current() : nullptr;
}

CObjectHeader* CTerrainEditorView::cursor() const
{
    const CTerrainBrush* brush = currentBrush();
    return brush != nullptr ? brush->model() : nullptr;
}

// The brush runs only while the editor's window has the focus, as keys and the pointer then
// belong to it; the camera follows the brush.
void CTerrainEditorView::drawPass(float seconds)
{
    CEditorView::frame(seconds);
    if (gInputSystem != nullptr)
    {
        gInputSystem->update();
    }
    CTerrainBrush* brush = currentBrush();
    CCameraView* view = m_world->mainCameraView;
    if (brush != nullptr && gAppActive != 0)
    {
        gViewedObject = brush->model();
        brush->frame(view != nullptr ? view->cameraTransform : CMatrix43(),
                     m_world->cameraManager->orbitCamera().distance);
        brush = currentBrush(); // a brush's input may have chosen another
    }
    updateCamera(brush != nullptr ? brush->model() : nullptr);
    if (view != nullptr)
    {
        drawSkyBehind(*view);
        drawWorld(*view);
        if (gShowPaths != 0 || (brush != nullptr && brush->type() == BRUSH_PATH_POINT))
        {
            drawCurves3D(*m_terrain, *view, brush != nullptr ? brush->position() : CVector3{});
        }
    }
}

void CTerrainEditorView::refreshAtCursor()
{
    const CTerrainBrush* brush = currentBrush();
    if (brush == nullptr || m_terrain == nullptr)
    {
        return;
    }
    // The cluster under the brush lights its objects again; the refresh rebuilds the seams,
    // normals and drawing data of every cluster.
    const CVector3 at = brush->position();
    if (!CTerrain::isOutside(at.x, at.z))
    {
        if (CCluster* cluster = m_terrain->getCluster(m_terrain->clusterIndexAt(at.x, at.z)))
        {
            cluster->relightObjects();
        }
    }
    m_terrain->refreshRect(-2147483647, -2147483647, 2147483647, 2147483647);
}

void CTerrainEditorView::drawSkyBehind(CCameraView& view) const
{
    const uint32_t flags = TEXTURE_LOAD | TEXTURE_MIPMAPPED;
    auto find = [&](const char* name)
    {
        return gDisplayManager != nullptr && std::strcmp(name, "none") != 0
                   ? gDisplayManager->findTexture(name, flags, 0)
                   : -1;
    };
    const uint32_t fogColour =
        0xFF000000u | uint32_t(m_fog.red) << 16 | uint32_t(m_fog.green) << 8 | m_fog.blue;
    drawSky(view, find(skyTexture), find(horizonTexture), horizonHeight, fogColour);
}

// Dead objects leave the list as they are met; the brush shows only on request and every object
// but the terrain and the AI mesh only while objects are shown. Each object's origin is marked
// while the origins are shown or the Select brush is current, and each spawn point shows its box.
void CTerrainEditorView::drawWorld(CCameraView& view)
{
    CList<CObjectHeader>& list = m_world->drawList;
    CObjectHeader* object = list.first();
    const CTerrainBrush* brush = currentBrush();
    const CObjectHeader* brushModel = brush != nullptr ? brush->model() : nullptr;
    if (object != nullptr &&
        (gShowLightSources != 0 || (brush != nullptr && brush->type() == BRUSH_LIGHT_POINT)))
    {
        drawLightObjects(object->transform, view);
    }
    const bool origins =
        gShowObjectOrigins != 0 || (brush != nullptr && brush->type() == BRUSH_SELECT);
    while (object != nullptr)
    {
        if (!object->isAlive())
        {
            list.remove(object);
            object->release();
            object = list.current();
            continue;
        }
        const bool visible = object == brushModel                       ? gShowCursorObject != 0
                             : object == m_terrain || object == gAIMesh ? true
                                                                        : gShowObjects != 0;
        if (visible)
        {
            object->draw(object->transform, &view);
        }
        const CVector3 at = object->transform.row(3);
        if (origins)
        {
            const uint32_t first = uint32_t(crtRand()) | uint32_t(crtRand()) << 16;
            drawDebugMarker(view, false, at, 0.2f, first);
            const uint32_t second = uint32_t(crtRand()) | uint32_t(crtRand()) << 16;
            drawDebugMarker(view, true, at, 0.08f, second);
        }
        if (gShowSpawnPoints != 0 && std::strcmp(object->name(), "a_spawn.stf") == 0)
        {
            const CVector3 p{std::trunc(at.x), std::trunc(at.y), std::trunc(at.z)};
            drawDebugBox(CMatrix43(), view, vectorAdd(p, {-5.0f, -5.0f, -5.0f}),
                         vectorAdd(p, {5.0f, 5.0f, 5.0f}), 0xFFFFFFFFu);
        }
        object = list.next();
    }
}

CTerrainEditorView::CTerrainEditorView() = default;

void CTerrainEditorView::placeObjectAtCursor(CObjectHeader* object)
{
    editFlags = 3;
    CMissionWorld::appendCounted(m_world->drawList, object);
    CMissionWorld::appendCounted(m_world->objectList, object);
    const CTerrainBrush* brush = currentBrush();
    CVector3 at = brush != nullptr ? brush->position() : CVector3{10.0f, 0.0f, 10.0f};
    CVector3 normal;
    // Probed from far above, as the cursor itself is, so ground raised above the cursor counts.
    at.y = m_terrain->groundAt(at.x, 1.0e16f, at.z, &normal, nullptr, true);
    object->setPosition(at);
}

CTerrainEditorView::~CTerrainEditorView() { shutdown(); }

bool CTerrainEditorView::shutdown()
{
    // The placed road objects hold references of their own beside the world's.
    if (m_terrain != nullptr)
    {
        removeRoadPolygons(m_terrain);
    }
    CEditorView::shutdown();
    if (gViewedObject != nullptr && gViewedObject == cursor())
    {
        gViewedObject = nullptr;
    }
    m_brushSet.reset();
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

// The controller applies its keys in level order, so the newest key of the highest level is the
// one that shows; the older keys of its level are replaced, or every mission load and fog change
// would leave one more key for the controller to fold each frame.
void CTerrainEditorView::addFogKey(const FogRecord& fog, int32_t level)
{
    CCameraView* view = m_world->mainCameraView;
    if (view == nullptr || view->fogController.get() == nullptr)
    {
        return;
    }
    auto key = CRef<CFogKey>::adopt(new CFogKey());
    key->setColour(float(fog.red) / 255.0f, float(fog.green) / 255.0f, float(fog.blue) / 255.0f);
    key->setRange(fog.minimum, fog.maximum, fog.intensity);
    view->fogController->replaceKeys(key.get(), level);
}

void CTerrainEditorView::setFog(const FogRecord* record)
{
    if (record != nullptr)
    {
        m_fog = *record;
        addFogKey(m_fog, ABOVE_GROUND_FOG_LEVEL);
    }
}

void CTerrainEditorView::setUndergroundFog(const FogRecord* record)
{
    if (record != nullptr)
    {
        m_undergroundFog = *record;
        applyUndergroundFog();
    }
}

// Its key outranks the above-ground one, so it is there only for an underground world: otherwise
// an open-air mission would show the underground fog.
void CTerrainEditorView::applyUndergroundFog()
{
    if (m_world->underground != 0)
    {
        addFogKey(m_undergroundFog, UNDERGROUND_FOG_LEVEL);
        return;
    }
    CCameraView* view = m_world->mainCameraView;
    if (view != nullptr && view->fogController.get() != nullptr)
    {
        std::erase_if(view->fogController->keys,
                      [](const CRef<CFogKey>& key) { return key->level == UNDERGROUND_FOG_LEVEL; });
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
    if (gInputSystem != nullptr)
    {
        gInputSystem->setup();
    }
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
        present();
        setStatusText("%s", "Load Object - ");
        return true;
    }
    CEditorView::frame(seconds);
    if (gInputSystem != nullptr)
    {
        gInputSystem->update();
    }
    updateCamera(m_currentObject);
    if (m_currentObject != nullptr && m_world->mainCameraView != nullptr)
    {
        m_currentObject->draw(m_currentObject->transform, m_world->mainCameraView);
    }
    present();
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
        if (getChosenObject2D() == object)
        {
            setChosenObject2D(nullptr);
        }
        removeCounted(m_world->drawList, object);
        removeCounted(m_world->updateList, object);
        m_world->objectList.removeCurrent();
        object->release();
    }
}

bool CObjectEditorView::loadObject(const char* path)
{
    // A file chosen in another folder is read from there, with the meshes and textures beside it;
    // the object is known by its file name, as missions name it.
    const ChosenFile chosen = splitChosenFile(path);
    if (!canOpenChosenFile(path, "object"))
    {
        return false;
    }
    CObjectHeader* object = nullptr;
    {
        const CChosenFolder folder(chosen.folder);
        object = ::loadObject(chosen.name.c_str());
    }
    if (object == nullptr)
    {
        return false;
    }
    m_currentFolder = chosen.folder;
    clearObjects();
    addToTreeManager(object);
    object->setPosition(CVector3{0.0f, 0.0f, 0.0f});
    if (object->isKindOf(CEntity::TAG)) // shown as placed: a car gets its wheels' suspension
    {
        CEntity* entity = static_cast<CEntity*>(object);
        entity->setOrientationAngles(0.0f, 0.0f, 0.0f);
        entity->activate();
    }
    CMissionWorld::appendCounted(m_world->objectList, object);
    CMissionWorld::appendCounted(m_world->drawList, object);
    if (m_currentObject != nullptr)
    {
        m_currentObject->release();
    }
    m_currentObject = object; // the reference it was built with
    // The orbit starts at its new distance, so the object is framed whole from the first frame
    // rather than seen from inside while the zoom ramp runs out from 0.
    COrbitCamera& orbit = m_world->cameraManager->orbitCamera();
    orbit.distance = 2.5f;
    orbit.distanceRamp.value = orbit.distance;
    return true;
}
