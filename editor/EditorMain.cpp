#include "editor/EditorMain.h"

#include "ai/CAIMesh.h"
#include "core/CEntity.h"
#include "core/CGameClock.h"
#include "core/CGameConfig.h"
#include "core/CNameRegistry.h"
#include "core/CRandom.h"
#include "core/PathPrefix.h"
#include "core/ProximityList.h"
#include "core/ResourceFiles.h"
#include "core/TextTable.h"
#include "display/CCameraManager.h"
#include "display/CDisplayManager.h"
#include "display/CFont.h"
#include "display/CPlayerFeedback.h"
#include "editor/CEditorView.h"
#include "editor/EditorGlobals.h"
#include "editor/EditorWindow.h"
#include "editor/MissionChanges.h"
#include "editor/WindowChrome.h"
#include "editor/dialogs/CObjectPropertiesDialog.h"
#include "editor/map2d/MapView2D.h"
#include "editor/tools/CTerrainBrush.h"
#include "input/CInputSystem.h"
#include "objects/CTreeManager.h"
#include "platform/CPlatform.h"
#include "terrain/CSurfaceQualityTable.h"
#include "terrain/CTerrain.h"

#include <ctime>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace
{

constexpr uint32_t IDLE_CHECK_MILLISECONDS = 1000; // the longest an idle window waits

// The data files are found relative to the folder "data" beside the program file; without that
// folder the current directory stays as it was.
void enterDataFolder(const std::string& programPath)
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::absolute(programPath, error);
    if (error || !program.has_filename())
    {
        return;
    }
    gProgramFolder = program.parent_path().string();
    std::filesystem::current_path(program.parent_path() / "data", error);
}

bool createViews()
{
    if (gDisplayManager == nullptr)
    {
        new CDisplayManager(gPlatform->graphics()); // publishes itself as gDisplayManager
    }
    gTerrainView = new CTerrainEditorView();
    gObjectView = new CObjectEditorView();
    if (!gTerrainView->init())
    {
        gTerrainView->release();
        gTerrainView = nullptr;
        return false;
    }
    if (!gObjectView->init())
    {
        gObjectView->release();
        gObjectView = nullptr;
        return false;
    }
    return true;
}

bool startUp(const EditorOptions& options)
{
    enterDataFolder(options.programPath);
    gTerrainViewMode = TERRAIN_MODE_3D;
    showProgressBox("One Moment, System Initializing");
    gCrtRandom.seed(static_cast<uint32_t>(std::time(nullptr)));
    initFileSystem("cache.ini");
    if (!createGameConfig())
    {
        showMessageBox(CONFIG_MISSING_TEXT, "Groundsmith Error", MessageButtons::OK);
        return false;
    }
    setPathPrefix("");
    gWorldObjects = new CEntityList();
    gProximityList = new CList<CAttachedEffect>();
    gNameRegistry = new CNameRegistry();
    gDebugOverlays = new DebugOverlayList();
    createSurfaceQualityTables();
    gInputSystem = new CInputSystem();
    if (!createViews())
    {
        return false;
    }
    gFont = new CFont("font.tga", 16, 16, 256);
    loadSimText("simtext.txt");
    gCurrentView = gTerrainView;
    gCurrentView->publishGlobals(true);
    gMouseX = -1;
    gMouseY = -1;
    defineEditorMenus();
    editorWindowProc({WindowEventKind::CREATE});
    gTerrainView->activate();
    setMenuChecks3D(gTerrainView->world());
    gGameClock.reset();
    closeProgressBox();
    createStatusBar();
    init2DView(gTerrainView, MAP_SCALE_FACTOR);
    markMissionUnchanged(); // the empty mission of a new start
    return true;
}

// One frame of the current mode while the application is active.
void runFrame()
{
    if (gAppActive == 0)
    {
        return;
    }
    if (gInputSystem != nullptr)
    {
        gInputSystem->cacheKeyboardState();
    }
    if ((gTerrainViewMode & TERRAIN_MODE_3D) != 0)
    {
        const double step = gGameClock.fixedStep != 0.0 ? gGameClock.fixedStep : gGameClock.delta;
        gCurrentView->frame(static_cast<float>(step));
        return;
    }
    if (gInputSystem != nullptr)
    {
        gInputSystem->cacheKeyboardState();
    }
    frame2DView();
    present2DView();
}

// Each pass ticks the paused clock, runs one frame while the application is active and then
// handles every pending event; the quit event ends the loop before another frame. An open menu
// holds the frames (the brush stays where it is) while the window goes on drawing it. A window
// whose picture cannot change (nothing moved, no event came) leaves its frames out and waits for
// an event; a wait that runs out draws one frame, to see whether the world changed the picture
// after all. The headless window never waits. A batch run ends at the first event after which
// something failed.
void mainLoop(const EditorOptions& options)
{
    const int frameLimit = options.frameLimit;
    const auto failed = [&options] { return options.failed && options.failed(); };
    CUserInterface& ui = gPlatform->userInterface();
    for (int pass = 1;; ++pass)
    {
        // The clock ticks after the wait: the frame after the event that ended it does not take
        // the wait for a long step.
        const bool skipFrame = ui.mayIdle() && ui.waitForEvent(IDLE_CHECK_MILLISECONDS);
        gGameClock.tick(true);
        if (!skipFrame && !ui.holdsFrames())
        {
            runFrame();
        }
        if (pass == frameLimit)
        {
            ui.postEvent({WindowEventKind::DESTROY});
        }
        WindowEvent event;
        while (ui.peekEvent(event))
        {
            if (event.kind == WindowEventKind::QUIT || failed())
            {
                return;
            }
            editorWindowProc(event);
            if (failed())
            {
                return;
            }
        }
    }
}

void releaseView(CEditorView*& view)
{
    if (view != nullptr)
    {
        view->shutdown();
        view->release();
        view = nullptr;
    }
}

void shutdownEditor()
{
    forgetMissionFingerprint();
    forgetUnreadMissions();
    unloadAIMesh(); // before the world whose draw list holds it
    closePlaceObjectDialog(); // it holds one of the world's objects
    if (gDebugOverlays != nullptr)
    {
        gDebugOverlays->release();
        gDebugOverlays = nullptr;
    }
    delete gNameRegistry;
    gNameRegistry = nullptr;
    gPlayerFeedback.reset();
    delete gProximityList;
    gProximityList = nullptr;
    gCurrentView = nullptr;
    CEditorView* terrain = gTerrainView;
    CEditorView* object = gObjectView;
    releaseView(terrain);
    releaseView(object);
    gTerrainView = nullptr;
    gObjectView = nullptr;
    gDrawList = nullptr;
    shutdown2DView();
    if (gWorldObjects != nullptr)
    {
        gWorldObjects->release();
        gWorldObjects = nullptr;
    }
    shutdownFileSystem();
    gPlayerFeedback.reset();
    if (gFont != nullptr)
    {
        gFont->release();
        gFont = nullptr;
    }
    delete gDisplayManager; // clears the global
    gMainCameraView = nullptr;
    gCameraView = nullptr;
    gCameraManager = nullptr;
    delete gInputSystem;
    gInputSystem = nullptr;
    freeSimText();
    gClusterClipboard.reset();
    delete gTreeManager;
    gTreeManager = nullptr;
    // A run can end with a button held (a drag cut short by quit): the next run starts released.
    gMouseButtons = 0;
    gMouseButtonsLatched = 0;
    gMouseButtonsLastFrame = 0;
}

} // namespace

int runEditor(const EditorOptions& options)
{
    gFailedCommands = 0;
    const bool started = startUp(options);
    if (started)
    {
        mainLoop(options);
    }
    closeProgressBox();
    shutdownEditor();
    destroyGameConfig(); // the record lives as long as a run: a second run reads its own
    return started ? 1 : 0;
}
