#include "editor/CEditorView.h"

#include "ai/CAIMesh.h"
#include "core/CEntity.h"
#include "core/CObjectBuilder.h"
#include "core/CObjectHeader.h"
#include "core/WorldGlobals.h"
#include "display/CCameraManager.h"
#include "display/CCameraView.h"
#include "display/CDisplayManager.h"
#include "display/COrbitCamera.h"
#include "editor/CLightObject.h"
#include "editor/EditorGlobals.h"
#include "editor/EditorWindow.h"
#include "editor/SkyDrawing.h"
#include "editor/WindowChrome.h"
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
constexpr float CURSOR_LIMIT = 4063.0f; // the last unit inside the 4064-unit map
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
    m_cursor = CRef<CObjectHeader>::adopt(new CObjectHeader("cursor"));
    m_cursor->localRadius = 1.0f;
    m_cursor->setPosition({10.0f, 10.0f, 10.0f});
    m_brushSet = std::make_unique<CBrushSet>(m_terrain);
    m_brushSet->selectBrush(BRUSH_ELEVATION);
    return true;
}

bool CTerrainEditorView::frame(float seconds)
{
    drawPass(seconds);
    present();
    const CVector3 at = m_cursor->transform.row(3);
    const CTerrainBrush* brush = m_brushSet != nullptr ? m_brushSet->current() : nullptr;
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

void CTerrainEditorView::drawPass(float seconds)
{
    CEditorView::frame(seconds);
    if (gInputSystem != nullptr)
    {
        gInputSystem->update();
    }
    moveCursor();
    if (m_brushSet != nullptr && m_brushSet->current() != nullptr)
    {
        m_brushSet->current()->frame(m_cursor->transform.row(3));
    }
    gViewedObject = m_cursor.get();
    updateCamera(gViewedObject);
    if (CCameraView* view = m_world->mainCameraView)
    {
        drawSkyBehind(*view);
        drawWorld(*view);
        const CTerrainBrush* brush = m_brushSet != nullptr ? m_brushSet->current() : nullptr;
        if (gShowPaths != 0 || (brush != nullptr && brush->type() == BRUSH_PATH_POINT))
        {
            drawCurves3D(*m_terrain, *view,
                         brush != nullptr ? brush->position() : m_cursor->transform.row(3));
        }
    }
}

// While the left button is held the pointer steers the cursor over the ground in the camera's
// heading, faster the further the pointer is from the window's centre (up to 6 units a frame);
// the cursor stays on the map and keeps gCursorHeight above the ground.
void CTerrainEditorView::moveCursor()
{
    CVector3 at = m_cursor->transform.row(3);
    if ((gMouseButtons & MOUSE_BUTTON_LEFT) != 0 && m_world->mainCameraView != nullptr)
    {
        const CMatrix43& eye = m_world->mainCameraView->cameraTransform;
        const CVector3 right = eye.row(0);
        const float level = std::hypot(eye.m[2][0], eye.m[2][2]);
        const CVector3 ahead =
            level > 1e-3f ? CVector3{eye.m[2][0] / level, 0.0f, eye.m[2][2] / level} : eye.row(1);
        const float across = 6.0f * float(std::clamp(gMouseOffsetX, -320, 320)) / 320.0f;
        const float along = 6.0f * float(std::clamp(gMouseOffsetY, -240, 240)) / 240.0f;
        at = vectorAdd(at, vectorAdd(vectorScale(across, {right.x, 0.0f, right.z}),
                                     vectorScale(along, ahead)));
    }
    at.x = std::clamp(at.x, 0.0f, CURSOR_LIMIT);
    at.z = std::clamp(at.z, 0.0f, CURSOR_LIMIT);
    if (gSnapToGround != 0 && m_terrain != nullptr)
    {
        at.y = m_terrain->groundAt(at.x, 1.0e16f, at.z, nullptr, nullptr, true) + gCursorHeight;
    }
    m_cursor->setPosition(at);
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

// Dead objects leave the list as they are met; the cursor shows only on request and every
// object but the terrain only while objects are shown.
void CTerrainEditorView::drawWorld(CCameraView& view)
{
    CList<CObjectHeader>& list = m_world->drawList;
    CObjectHeader* object = list.first();
    const CTerrainBrush* brush = m_brushSet != nullptr ? m_brushSet->current() : nullptr;
    if (object != nullptr &&
        (gShowLightSources != 0 || (brush != nullptr && brush->type() == BRUSH_LIGHT_POINT)))
    {
        drawLightObjects(object->transform, view);
    }
    while (object != nullptr)
    {
        if (!object->isAlive())
        {
            list.remove(object);
            object->release();
            object = list.current();
            continue;
        }
        const bool visible = object == m_cursor.get()                   ? gShowCursorObject != 0
                             : object == m_terrain || object == gAIMesh ? true
                                                                        : gShowObjects != 0;
        if (visible)
        {
            object->draw(object->transform, &view);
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
    CVector3 at = m_cursor->transform.row(3);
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
    if (gViewedObject != nullptr && gViewedObject == m_cursor.get())
    {
        gViewedObject = nullptr;
    }
    m_cursor.reset();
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
        // Its key outranks the above-ground one, so it goes in only for an underground world:
        // otherwise an open-air mission would show the underground fog.
        if (m_world->underground != 0)
        {
            addFogKey(m_undergroundFog, UNDERGROUND_FOG_LEVEL);
        }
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
    if ((gTerrainViewMode & TERRAIN_MODE_3D) != 0)
    {
        sendCommand(40073); // the Select brush carries the new object onto the terrain
    }
    else if ((gLayers2D & LAYER_OBJECT) == 0)
    {
        setLayerChecks2D(toggleLayer2D(LAYER_OBJECT));
    }
    return true;
}
