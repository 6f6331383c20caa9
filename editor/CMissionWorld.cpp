/*
 * Builds and tears down the state behind one editor view: its counted object lists, spawn points,
 * camera manager and share of the main camera view. Construction publishes the new world's lists
 * through the globals, and destruction withdraws the globals that still point at this world. The
 * first world with a display creates the camera view; later ones add a reference to it. Objects
 * enter the counted lists through appendCounted, and the destructor gives those references back.
 */
#include "editor/CMissionWorld.h"

#include "core/CGameConfig.h"
#include "core/CObjectHeader.h"
#include "core/WorldGlobals.h"
#include "display/CCameraManager.h"
#include "display/CCameraView.h"
#include "display/CDisplayManager.h"
#include "display/CPlayerFeedback.h"
#include "editor/EditorGlobals.h"
#include "objects/CRegen.h"
#include "objects/CSpawnPointList.h"
#include "platform/CPlatform.h"

CMissionWorld* gCurrentWorld = nullptr;
CCameraView* gMainCameraView = nullptr;

namespace
{

// Gives back the reference each entry holds, then empties the list. It fits only lists filled with
// counted entries; on a borrowing list such as extraList it would release references the list
// never took.
template <typename List> void releaseAll(List& list)
{
    for (CObjectHeader* object = list.first(); object != nullptr; object = list.next())
    {
        object->release();
    }
    list.removeAll();
}

} // namespace

CMissionWorld::CMissionWorld(CDisplayManager* displayManager) : CNamedObject(nullptr)
{
    // A constructor returns no result, so a failed init shows only as the object being marked not
    // alive. The destructor copes with that state, as mainCameraView is then still null.
    if (!init(displayManager))
    {
        setAlive(false);
    }
}

// Each world makes its spawn-point list and publishes it and its lists at once; the view that
// owns the world publishes them again whenever it becomes current.
bool CMissionWorld::init(CDisplayManager* displayManager)
{
    spawnPoints = std::make_unique<CSpawnPointList>();
    gSpawnPointList = spawnPoints.get();
    gDrawList = &drawList;
    gUpdateList = &updateList;
    gMissionObjects = &objectList;
    if (!gPlayerFeedback)
    {
        gPlayerFeedback = std::make_unique<CPlayerFeedback>(); // shared by both views' worlds
    }
    // The tests run left to right, so a view is made only when none exists and there is a display.
    // Without a display manager, or with a display count of 0, init goes on and succeeds with no
    // camera view.
    if (gMainCameraView == nullptr && displayManager != nullptr &&
        displayManager->displayCount != 0 && !createMainCameraView(*displayManager))
    {
        return false;
    }
    if (gMainCameraView != nullptr)
    {
        mainCameraView = gMainCameraView;
        mainCameraView->addRef();
        gCameraView = mainCameraView;
    }
    if (gPlayerFeedback == nullptr)
    {
        gPlayerFeedback = std::make_unique<CPlayerFeedback>(); // one for every world
    }
    cameraManager = CRef<CCameraManager>::adopt(new CCameraManager());
    return true;
}

// Opens the first 640 x 480 x 16 mode of the first display (windowed unless the configuration
// asks for the full screen) and makes the camera view over it.
bool CMissionWorld::createMainCameraView(CDisplayManager& displayManager)
{
    CDisplay& display = *displayManager.displays[0];
    for (uint32_t index = 0; const DisplayMode* mode = display.getFullScreenMode(index); ++index)
    {
        if (mode->width == 640 && mode->height == 480 && mode->bitDepth == 16)
        {
            const bool fullScreen = gGameConfig != nullptr && !gGameConfig->windowed;
            display.create(index, fullScreen ? DISPLAY_3D | DISPLAY_FULL_SCREEN : DISPLAY_3D);
            break;
        }
    }
    // Still false when no listed mode matched or the chosen one could not be created; the null
    // test on gMainCameraView below then reports both cases.
    if (display.isCreated)
    {
        auto* view = new CCameraView(&display, nullptr, 64000);
        const float farPlane = gGameConfig != nullptr ? gGameConfig->farClippingPlane : 300.0f;
        view->setViewport(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, farPlane, 90.0f);
        // The display's view tree holds the view; the global borrows it.
        view->release();
        gMainCameraView = view;
    }
    if (gMainCameraView == nullptr)
    {
        showMessageBox("Init Camera: Unable to create main camera", EDITOR_TITLE,
                       MessageButtons::OK_CANCEL);
        return false;
    }
    return true;
}

CMissionWorld::~CMissionWorld()
{
    // Another world may have published its own manager since, so the global is cleared only while
    // it still names this one.
    if (gCameraManager == cameraManager.get())
    {
        gCameraManager = nullptr;
    }
    cameraManager.reset();
    // Emptied without a release because its entries are borrowed.
    extraList.removeAll();
    releaseAll(objectList);
    releaseAll(drawList);
    releaseAll(updateList);
    if (gSpawnPointList == spawnPoints.get())
    {
        gSpawnPointList = nullptr;
    }
    if (gCurrentWorld == this)
    {
        gCurrentWorld = nullptr;
        gDrawList = nullptr;
        gUpdateList = nullptr;
        gMissionObjects = nullptr;
        gWorldUnderground = nullptr;
    }
    if (gRegenList == &extraList)
    {
        gRegenList = nullptr;
    }
    if (mainCameraView != nullptr)
    {
        mainCameraView->release();
    }
}

// The object must not be null. The reference taken here is the one releaseAll returns.
void CMissionWorld::appendCounted(CList<CObjectHeader>& list, CObjectHeader* object)
{
    object->addRef();
    list.append(object);
}

void CMissionWorld::appendCounted(CPtrList<CObjectHeader>& list, CObjectHeader* object)
{
    object->addRef();
    list.append(object);
}
