#pragma once

#include "core/CList.h"
#include "core/CNamedObject.h"
#include "core/WorldGlobals.h"
#include "editor/CUnloadedObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCameraManager;
class CCameraView;
class CDisplayManager;
class CObjectHeader;
class CSpawnPointList;

constexpr int32_t WEATHER_NONE = 5; // 0 raining, 1 thunderstorm, 2 snowing, 3 windy, 4 bugs
constexpr size_t MISSION_DESCRIPTION_SIZE = 256;

// The mission-level state of one editor view: its placed objects, the objects it updates and
// draws every 3D frame, and the mission's description, flags and weather. Every list entry holds
// a reference to its object.
class CMissionWorld : public CNamedObject
{
  public:
    // Without a display manager, or one without a display, the world has no camera view and
    // draws nothing.
    explicit CMissionWorld(CDisplayManager* displayManager = nullptr);
    ~CMissionWorld() override;

    // Adds an object to a list, taking a reference for the list.
    static void appendCounted(CList<CObjectHeader>& list, CObjectHeader* object);
    static void appendCounted(CPtrList<CObjectHeader>& list, CObjectHeader* object);

    CPtrList<CObjectHeader> objectList;
    CList<CObjectHeader> drawList;
    CList<CObjectHeader> updateList;
    CList<CObjectHeader> extraList; // regeneration pads; borrowed, not counted
    std::unique_ptr<CSpawnPointList> spawnPoints;
    CRef<CCameraManager> cameraManager;
    CCameraView* mainCameraView = nullptr; // a reference to gMainCameraView, shared
    float direction[3] = {-1.0f, 1.0f, 1.0f};
    float levels[2] = {0.3f, 0.5f};
    uint8_t colour[3] = {128, 128, 128};
    int32_t indices[2] = {-1, -1};
    float thresholds[2] = {0.0f, 0.0f};
    char description[MISSION_DESCRIPTION_SIZE] = "Untitled Mission";
    int32_t instantAction = 0;
    int32_t weather = WEATHER_NONE;
    int32_t underground = 0;
    std::vector<CUnloadedObject> unloadedObjects; // in the order the file held them

  private:
    bool init(CDisplayManager* displayManager);
    bool createMainCameraView(CDisplayManager& displayManager);
};

// The one camera view every mission world draws through, made by the first world that has a
// display; its pointer stays after the last world gives its reference back.
extern CCameraView* gMainCameraView;

// The current view's world, published by CEditorView::publishGlobals with its lists.
extern CMissionWorld* gCurrentWorld;
